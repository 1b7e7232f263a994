/*
 * Turns each call into one toolkit or platform call, holding nothing but two borrowed pointers.
 * Neither widget is deleted here, so both must outlive this object.
 */
#include "ui/frm_main_host.h"

#include <QLabel>

#include "startup/platform.h"

namespace mirvel {

FrmMainHost::FrmMainHost(QWidget* window, QLabel* label) : window_(window), label_(label) {}

void FrmMainHost::ShowCaption(const std::string& text) {
  label_->setText(platform::FromNative(text));
}

void FrmMainHost::PaintCaptionNow() { platform::RepaintNow(label_); }

void FrmMainHost::ShowWaitPointer(bool wait) { platform::SetWaitPointer(wait); }

void FrmMainHost::ShowMessage(const std::string& text) {
  platform::MsgBox(text, platform::kMsgExclamation, window_);
}

}  // namespace mirvel
