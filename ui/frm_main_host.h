// frmMain as the host of a comparison run: what the run's session hands the
// window's thread goes into the label, the pointer and the message box.
#pragma once

#include "ui/common/run_session.h"

class QLabel;
class QWidget;

namespace mirvel {

class FrmMainHost final : public RunView {
 public:
  FrmMainHost(QWidget* window, QLabel* label);

  void ShowCaption(const std::string& text) override;
  void PaintCaptionNow() override;
  void ShowWaitPointer(bool wait) override;
  void ShowMessage(const std::string& text) override;

 private:
  QWidget* window_;
  QLabel* label_;
};

}  // namespace mirvel
