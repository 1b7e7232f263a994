// A comparison run hosted by a window, apart from any toolkit: the run works
// on a thread of its own, and the window's thread takes what it asked for at
// most once a display frame.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "compare/progress_count.h"
#include "compare/run.h"

namespace mirvel {

// What a window shows of a run. Called on the window's thread only.
class RunView {
 public:
  virtual ~RunView() = default;
  // The message label's text, drawn with the window's next paint.
  virtual void ShowCaption(const std::string& text) = 0;
  // Draws the label before returning.
  virtual void PaintCaptionNow() = 0;
  // Hourglass while true, the default pointer while false.
  virtual void ShowWaitPointer(bool wait) = 0;
  // A modal box with an OK button and the exclamation-mark icon; returns
  // when the user has closed it.
  virtual void ShowMessage(const std::string& text) = 0;
  // Only for a run started to find everything: the findings since the last
  // frame, in list order, then where the run stands.
  virtual void ShowFindings(const std::vector<RunFinding>& /*found*/) {}
  virtual void ShowProgress(const RunProgress& /*progress*/) {}
};

class RunSession {
 public:
  // The run itself, given the host it is to use and the two folders;
  // ComparisonRun::Execute.
  using Run = std::function<RunResult(RunHost& host, const RunFolders& folders)>;
  // The window's thread calls Frame no more often.
  static constexpr std::chrono::milliseconds kFrame{16};
  // A run shows its share done once it has lasted this long.
  static constexpr std::chrono::seconds kShareAfter{2};
  using Clock = ProgressCount::Clock;
  using ClockFunction = Clock::time_point (*)();

  explicit RunSession(ClockFunction now = &Clock::now);
  RunSession(const RunSession&) = delete;
  RunSession& operator=(const RunSession&) = delete;
  // A run still working is left to end on its thread; what it asks for then
  // goes nowhere.
  ~RunSession();

  // What a run reports; in either mode it measures its progress, which
  // reaches the view. kFirstFinding: the caption, as the label shows it.
  // kEveryFinding: the run keeps going past findings; findings reach the
  // view, the caption does not.
  enum class Mode { kFirstFinding, kEveryFinding };

  // Starts run on a thread of its own, with the two box texts as they are
  // now, trimmed (DirectoryText). False, and nothing starts, while a run is
  // active.
  bool Start(std::string control_text, std::string controlled_text, Run run,
             Mode mode = Mode::kFirstFinding);
  // Work for the active run's own thread, given the run's host (to stop
  // when it is stopped): done while the run waits between two pairs, at
  // its next wait (RunHost::BetweenPairs), or, when it has compared its
  // last pair, before its end; the run then goes on. False when no run is
  // active, the run has ended, or work asked before is yet to be done.
  using Work = std::function<void(RunHost& run)>;
  bool BetweenPairs(Work work);
  // Ends an active run for the window at once: asks it to stop and does not
  // wait for it. The view gets the default pointer and nothing else of it;
  // the result is kStopped.
  void Stop(RunView& view);
  // From Start until the frame that delivered the run's end has returned.
  bool Active() const { return active_; }
  // changed is called on the window's thread each time Active changes,
  // whichever window drives the run: at a start, and last in the frame that
  // delivered the end or in Stop.
  void OnActiveChange(std::function<void()> changed) { active_changed_ = std::move(changed); }
  // Once a frame while active: hands view what changed since the last frame,
  // the caption only as it stands now. Once the run has ended, its end: the
  // last caption painted at once, the pointer, the share gone, then its box
  // (a success box with a line naming what was passed over at a drive root,
  // and one of the files and bytes compared). Does nothing when re-entered
  // from inside the box.
  void Frame(RunView& view);
  // Whoever shows the share of any run on the session done, in percent
  // (ProgressCount::Percent): from Frame once the run has lasted
  // kShareAfter and its listing is done, on each change; none once it has
  // ended or stopped. On the window's thread, whichever window frames it.
  void WatchShare(std::function<void(std::optional<int> percent)> watch) {
    watch_ = std::move(watch);
  }
  // The session's clock.
  Clock::time_point Now() const { return now_(); }
  // How the last run ended; after its end was delivered.
  const RunResult& Result() const { return result_; }
  // The folders of the last run started: its box texts, trimmed.
  const RunFolders& Folders() const { return folders_; }

 private:
  class Host;
  static RunResult Ended(RunHost& host, const RunFolders& folders, const Run& run);
  void ShowShare(std::optional<int> percent);
  void SetActive(bool active);

  std::shared_ptr<Host> host_;  // shared with the run's thread
  std::thread thread_;
  RunResult result_;
  RunFolders folders_;
  bool active_ = false;
  bool delivering_ = false;
  const ClockFunction now_;
  Clock::time_point started_{};
  ProgressCount count_;
  std::optional<int> share_;
  std::function<void(std::optional<int>)> watch_;
  std::function<void()> active_changed_;
};

}  // namespace mirvel
