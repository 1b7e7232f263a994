// frmMain as the host of a comparison run.
#pragma once

#include "compare/run.h"
#include "compare/paint_throttle.h"

class QLabel;
class QLineEdit;
class QWidget;

namespace mirvel {

class FrmMainHost final : public RunHost {
 public:
  FrmMainHost(QWidget* window, QLineEdit* control, QLineEdit* controlled, QLabel* label);

  void SetWaitPointer(bool wait) override;
  std::string ControlText() override;
  std::string ControlledText() override;
  // Pays the label's owed paint first, so the box never hides a stale label.
  void ShowMessage(const std::string& text) override;
  void SetCaption(const std::string& text) override;
  // At most once per display frame; a paint asked for sooner is owed.
  void RepaintNow() override;
  void Pulse() override;
  void ServiceEvents() override;

  // Pays the label's owed paint now: the run's last text shows at once.
  void Settle();

 private:
  QWidget* window_;
  QLineEdit* control_;
  QLineEdit* controlled_;
  QLabel* label_;
  PaintThrottle throttle_;
};

}  // namespace mirvel
