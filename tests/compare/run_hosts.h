// The hosts the run's tests stand in for a window or the check with.
#pragma once

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compare/run.h"

namespace mirvel::test {

// The texts a run shows.
namespace run_texts {
inline constexpr char kOk[] = "Сравнение закончено. ОК!";
inline constexpr char kBuilding[] = "Производится построение дерева подкаталогов";
inline constexpr char kBuilt[] = "Закончено построение дерева подкаталогов";
inline constexpr char kMismatch[] = "Несовпадение файлов";
inline constexpr char kMissing[] = "Файл отсутствует в контролируемом каталоге";
inline constexpr char kNotCompared[] = "Сравнение не выполнено.";
}  // namespace run_texts

// Stands in for the main window and records every call, in order.
class RecordingHost final : public RunHost {
 public:
  void SetWaitPointer(bool wait) override { calls.push_back(wait ? "wait" : "default pointer"); }
  void ShowMessage(const std::string& text) override { calls.push_back("box: " + text); }
  void SetCaption(const std::string& text) override {
    calls.push_back("caption: " + text);
    caption = text;
  }
  void RepaintNow() override { calls.push_back("repaint"); }
  void Pulse() override { calls.push_back("pulse"); }
  void ServiceEvents() override { calls.push_back("events"); }

  long Count(const std::string& call) const { return std::count(calls.begin(), calls.end(), call); }
  std::vector<std::string> Boxes() const {
    std::vector<std::string> boxes;
    for (const std::string& call : calls) {
      if (call.rfind("box: ", 0) == 0) boxes.push_back(call.substr(5));
    }
    return boxes;
  }
  // The pointer calls: the hourglass first, the default pointer last.
  void ExpectPointerRestored() const {
    std::vector<std::string> pointer;
    for (const std::string& call : calls) {
      if (call == "wait" || call == "default pointer") pointer.push_back(call);
    }
    ASSERT_FALSE(pointer.empty());
    EXPECT_EQ(pointer.front(), "wait");
    EXPECT_EQ(pointer.back(), "default pointer");
  }

  std::vector<std::string> calls;
  std::string caption;
};

// The host's calls but the pulses, whose number depends on timing.
inline std::vector<std::string> WithoutPulses(const RecordingHost& host) {
  std::vector<std::string> calls;
  std::copy_if(host.calls.begin(), host.calls.end(), std::back_inserter(calls),
               [](const std::string& call) { return call != "pulse"; });
  return calls;
}

// Keeps going and records what a run reports of findings and progress.
class KeepGoingHost final : public RunHost {
 public:
  bool KeepGoing() override { return true; }
  void Finding(const RunFinding& finding) override {
    const char* kind = finding.outcome == RunOutcome::kMismatch        ? "differs"
                       : finding.outcome == RunOutcome::kMissingInCopy ? "missing"
                                                                       : "unreadable";
    findings += std::string(kind) + " " + finding.relative + ": " + finding.reason + "\n";
    found.push_back(finding);
  }
  bool WantsProgress() override { return true; }
  void Progress(const RunProgress& now) override { progress.push_back(now); }

  std::string findings;
  std::vector<RunFinding> found;
  std::vector<RunProgress> progress;
};

}  // namespace mirvel::test
