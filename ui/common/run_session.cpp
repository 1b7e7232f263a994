#include "ui/common/run_session.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <utility>

#include "ui/common/progress_texts.h"
#include "ui/common/window_texts.h"

namespace mirvel {

// The run's host: every call comes from the run's thread and only records
// what the run asks for, under a lock; the window's thread takes it.
class RunSession::Host final : public RunHost {
 public:
  explicit Host(Mode mode) : mode_(mode) {}

  // What changed since the last Take: each item as it stands now.
  struct Changes {
    std::optional<std::string> caption;
    std::optional<bool> wait;
    std::optional<std::string> message;
    std::vector<RunFinding> findings;
    std::optional<RunProgress> progress;
    bool ended = false;
    RunResult result;
  };

  void SetWaitPointer(bool wait) override {
    const std::lock_guard lock(mutex_);
    changes_.wait = wait;
  }
  // The run's closing box: shown once its end is delivered.
  void ShowMessage(const std::string& text) override {
    const std::lock_guard lock(mutex_);
    changes_.message = text;
  }
  void SetCaption(const std::string& text) override {
    if (mode_ == Mode::kEveryFinding) return;
    const std::lock_guard lock(mutex_);
    changes_.caption = text;
  }
  // RepaintNow and ServiceEvents stay empty: the window paints the caption
  // it takes once a frame, and services its own events.

  bool KeepGoing() override { return mode_ == Mode::kEveryFinding; }
  void Finding(const RunFinding& finding) override {
    const std::lock_guard lock(mutex_);
    changes_.findings.push_back(finding);
  }
  bool WantsProgress() override { return true; }
  void Progress(const RunProgress& progress) override {
    const std::lock_guard lock(mutex_);
    changes_.progress = progress;
  }
  bool StopAsked() override { return stop_.load(); }
  void Stop() { stop_ = true; }

  void BetweenPairs() override {
    if (work_asked_) Do(false);
  }
  bool Ask(Work work) {
    const std::lock_guard lock(mutex_);
    if (closed_ || work_) return false;
    work_ = std::move(work);
    work_asked_ = true;
    return true;
  }
  // The run has returned: work still asked for is done now, and no more is taken.
  void Close() { Do(true); }

  void End(RunResult result) {
    const std::lock_guard lock(mutex_);
    changes_.ended = true;
    changes_.result = std::move(result);
  }
  // The box and the result only with the end: a box asked for goes with
  // the frame that delivers the end, after the pointer and the caption.
  Changes Take() {
    const std::lock_guard lock(mutex_);
    Changes taken;
    taken.caption = std::exchange(changes_.caption, std::nullopt);
    taken.wait = std::exchange(changes_.wait, std::nullopt);
    taken.findings = std::exchange(changes_.findings, {});
    taken.progress = std::exchange(changes_.progress, std::nullopt);
    taken.ended = changes_.ended;
    if (taken.ended) {
      taken.message = std::exchange(changes_.message, std::nullopt);
      taken.result = std::move(changes_.result);
    }
    return taken;
  }

 private:
  void Do(bool close) {
    Work work;
    {
      const std::lock_guard lock(mutex_);
      work = std::exchange(work_, nullptr);
      work_asked_ = false;
      closed_ = closed_ || close;
    }
    if (!work || StopAsked()) return;
    try {
      work(*this);
    } catch (...) {
      // The work tells its own failure; the run goes on.
    }
  }

  const Mode mode_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> work_asked_{false};
  std::mutex mutex_;
  Changes changes_;
  Work work_;
  bool closed_ = false;
};

RunSession::RunSession(ClockFunction now) : now_(now) {}

RunSession::~RunSession() {
  if (thread_.joinable()) thread_.detach();
}

bool RunSession::Start(std::string control_text, std::string controlled_text, Run run,
                       Mode mode) {
  if (active_) return false;
  if (thread_.joinable()) thread_.join();  // ended: its end was delivered
  host_ = std::make_shared<Host>(mode);
  result_ = {};
  started_ = now_();
  count_ = {};
  folders_ = {DirectoryText(control_text), DirectoryText(controlled_text)};
  try {
    thread_ = std::thread([host = host_, folders = folders_, run = std::move(run)] {
      RunResult result = Ended(*host, folders, run);
      host->Close();
      host->End(std::move(result));
    });
  } catch (...) {
    // No thread for it: the run ends at once, as one that could not be made.
    host_->End(CutShort(*host_, std::current_exception()));
  }
  SetActive(true);
  return true;
}

void RunSession::SetActive(bool active) {
  active_ = active;
  if (active_changed_) active_changed_();
}

// The run's end; an exception ends it as one that could not be made, never
// the program.
RunResult RunSession::Ended(RunHost& host, const RunFolders& folders, const Run& run) {
  try {
    return run(host, folders);
  } catch (...) {
    try {
      return CutShort(host, std::current_exception());
    } catch (...) {
      return {};  // kTrouble, and nothing more can be said
    }
  }
}

void RunSession::Frame(RunView& view) {
  if (!active_ || delivering_) return;
  Host::Changes changes = host_->Take();
  if (!changes.findings.empty()) view.ShowFindings(changes.findings);
  const Clock::time_point now = now_();
  if (changes.progress) {
    count_.Update(*changes.progress, now);
    view.ShowProgress(*changes.progress);
  }
  if (!changes.ended) {
    if (changes.caption) view.ShowCaption(*changes.caption);
    if (changes.wait) view.ShowWaitPointer(*changes.wait);
    if (count_.Counting() && now - started_ >= kShareAfter) ShowShare(count_.Percent());
    return;
  }
  delivering_ = true;
  if (thread_.joinable()) thread_.join();  // its last step was to record the end
  if (changes.caption) view.ShowCaption(*changes.caption);
  if (!host_->KeepGoing()) view.PaintCaptionNow();
  if (changes.wait) view.ShowWaitPointer(*changes.wait);
  ShowShare(std::nullopt);
  if (changes.message) {
    // A success says what it passed over at a drive root, then what it compared.
    if (changes.result.outcome == RunOutcome::kSuccess) {
      if (!changes.result.passed_over.empty()) {
        *changes.message += "\n" + window_texts::PassedOverText(changes.result.passed_over);
      }
      if (count_.Counting()) *changes.message += "\n" + progress_texts::Checked(count_.Progress());
    }
    view.ShowMessage(*changes.message);
  }
  result_ = std::move(changes.result);
  delivering_ = false;
  SetActive(false);
}

bool RunSession::BetweenPairs(Work work) { return active_ && host_->Ask(std::move(work)); }

void RunSession::Stop(RunView& view) {
  if (!active_ || delivering_) return;
  host_->Stop();
  // Left to end on its own, which it does at its next read.
  if (thread_.joinable()) thread_.detach();
  result_ = {};
  result_.outcome = RunOutcome::kStopped;
  view.ShowWaitPointer(false);
  ShowShare(std::nullopt);
  SetActive(false);
}

void RunSession::ShowShare(std::optional<int> percent) {
  if (percent == share_) return;
  share_ = percent;
  if (watch_) watch_(percent);
}

}  // namespace mirvel
