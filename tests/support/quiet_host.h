// A run host that plays the two text boxes and shows nothing: for tests that
// look only at a run's result. Portable, for the Windows tests too.
#pragma once

#include <string>
#include <utility>

#include "compare/run.h"

namespace mirvel::test {

class QuietHost : public RunHost {
 public:
  QuietHost(std::string control, std::string controlled)
      : control_(std::move(control)), controlled_(std::move(controlled)) {}
  void SetWaitPointer(bool) override {}
  std::string ControlText() override { return control_; }
  std::string ControlledText() override { return controlled_; }
  void ShowMessage(const std::string&) override {}
  void SetCaption(const std::string&) override {}
  void RepaintNow() override {}
  void ServiceEvents() override {}

 private:
  std::string control_, controlled_;
};

}  // namespace mirvel::test
