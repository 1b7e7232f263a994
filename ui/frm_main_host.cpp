#include "ui/frm_main_host.h"

#include <QLabel>
#include <QLineEdit>

#include "startup/platform.h"

namespace mirvel {
namespace {

// One display frame: the label is painted no more often.
constexpr std::chrono::milliseconds kFrame{16};

}  // namespace

FrmMainHost::FrmMainHost(QWidget* window, QLineEdit* control, QLineEdit* controlled,
                         QLabel* label)
    : window_(window),
      control_(control),
      controlled_(controlled),
      label_(label),
      throttle_([label] { platform::RepaintNow(label); }, kFrame) {}

void FrmMainHost::SetWaitPointer(bool wait) { platform::SetWaitPointer(wait); }

std::string FrmMainHost::ControlText() { return platform::ToNative(control_->text()); }

std::string FrmMainHost::ControlledText() { return platform::ToNative(controlled_->text()); }

void FrmMainHost::ShowMessage(const std::string& text) {
  throttle_.Settle();
  platform::MsgBox(text, platform::kMsgExclamation, window_);
}

void FrmMainHost::SetCaption(const std::string& text) {
  label_->setText(platform::FromNative(text));
}

void FrmMainHost::RepaintNow() { throttle_.Request(); }

void FrmMainHost::Pulse() { throttle_.Pulse(); }

void FrmMainHost::ServiceEvents() { platform::ServiceEvents(); }

void FrmMainHost::Settle() { throttle_.Settle(); }

}  // namespace mirvel
