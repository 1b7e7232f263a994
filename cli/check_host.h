// The check's stand-in for the main window.
#pragma once

#include <string>

#include "compare/paint_throttle.h"
#include "compare/run.h"

namespace mirvel {

// Plays the two text boxes with two arguments. Message boxes are left to the
// caller, which prints the run's last word. When progress is on, the label is
// one line on standard error, redrawn at most ten times a second.
class CheckHost final : public RunHost {
 public:
  CheckHost(std::string control, std::string controlled, bool progress);

  void SetWaitPointer(bool) override {}
  std::string ControlText() override { return control_; }
  std::string ControlledText() override { return controlled_; }
  void ShowMessage(const std::string&) override {}
  void SetCaption(const std::string& text) override;
  void RepaintNow() override { throttle_.Request(); }
  void Pulse() override { throttle_.Pulse(); }
  // The listing's text shows too, though the run asks for no repaint of it.
  void ServiceEvents() override { throttle_.Request(); }

  // Clears the progress line, so that what follows starts on a clean line.
  void ClearProgress();

 private:
  void Draw();

  std::string control_;
  std::string controlled_;
  bool progress_;
  std::string caption_;
  PaintThrottle throttle_;
};

}  // namespace mirvel
