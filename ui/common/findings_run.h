// The check behind the findings window: it takes up the list where the main
// window's run stopped on a finding, on that window's run session, so that
// it is a run as any other: the window refuses what it refuses during a
// run, and its ending ends the program at once.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/common/findings_model.h"
#include "ui/common/run_session.h"

namespace mirvel {

// A row of the model as the list shows it: its place and its cells.
struct ShownRow {
  std::size_t row = 0;
  std::array<std::string, 3> cells;
};

// The rows that changed: every row from `from` on, new, and those before it
// whose cells changed; the others stand. From 0 the list begins again.
struct ShownRows {
  std::size_t from = 0;
  std::vector<ShownRow> rows;
};

// What the findings window shows of its check; called on the window's
// thread only.
class FindingsView {
 public:
  virtual ~FindingsView() = default;
  virtual void ShowRows(const ShownRows& rows) = 0;
  virtual void ShowStatus(const std::string& text) = 0;
  // The progress bar at percent while the check goes on; none once it has ended.
  virtual void ShowShare(std::optional<int> percent) = 0;
  // Whether «Проверить снова» may be pressed.
  virtual void ShowRecheckable(bool can) = 0;
  // Hourglass over the main window while true.
  virtual void ShowWaitPointer(bool wait) = 0;
  // A modal box over the findings window, as the run's end asks for.
  virtual void ShowMessage(const std::string& text) = 0;
};

class FindingsRun final : private RunView {
 public:
  // The line under the list and the bar are told where the check stands no
  // more often.
  static constexpr std::chrono::seconds kStatusEvery{1};

  // The run list_path is as for WindowRun.
  FindingsRun(RunSession& session, std::string list_path);

  // Whether the main window offers «Все различия» after a run that ended so:
  // only after a run that stopped on a finding.
  static bool Offered(const RunResult& result) { return result.finding.has_value(); }

  // Starts the check for the boxes' texts as they are now. The main
  // window's session holds the result of its last run; when that run
  // stopped on a finding it is the one taken up, else the last one that
  // did. While the boxes still hold that run's folders, the check goes on
  // from the pair after its finding, which is the first row; otherwise the
  // whole check runs again, as it does when the check is to report what
  // only the copy holds: only a walk of both trees finds that. False, and
  // nothing starts, while a run is active or no run stopped on a finding.
  bool Start(const std::string& control_text, const std::string& controlled_text,
             FindingsView& view);
  // Once a display frame while Active: what the check found and where it
  // stands. A list no longer kept starts the whole check again.
  void Frame(FindingsView& view);
  // Closing the window: the check ends at once.
  void Stop(FindingsView& view);
  // The check box «Показывать лишнее в копии»: whether the checks from the
  // next one on also report what only the copy holds. While the check
  // shown does otherwise, the line under the list says so.
  void ShowExtras(bool ticked, FindingsView& view);
  // «Проверить снова»: the pairs of the rows, and what only the copy held,
  // looked at again in the two folders of the check that made the rows,
  // nothing else read; then the rows are those the re-check found. While
  // the check runs, it waits between two pairs meanwhile and goes on after.
  // False, and nothing starts, while a re-check goes on or with no rows.
  bool Recheck(FindingsView& view);
  bool CanRecheck() const { return !recheck_ && !model_.Findings().empty(); }
  // While the check or a re-check goes on.
  bool Active() const { return (checking_ && session_.Active()) || recheck_ != nullptr; }
  // Whether the rows go on from the stopped run rather than from a whole check.
  bool Continued() const { return continued_; }
  const FindingsModel& Model() const { return model_; }
  // A click on a column's title.
  void SortBy(FindingsModel::Column column) { model_.SortBy(column); }

 private:
  bool StartWhole(const std::string& control_text, const std::string& controlled_text,
                  bool extras, FindingsView& view);
  // The rows from the first, the line under them and the bar.
  void ShowStarted(FindingsView& view, const std::vector<RunFinding>& first = {});
  // Adds found to the model and hands the view the rows that changed; all
  // of them when anew.
  void ShowFound(FindingsView& view, const std::vector<RunFinding>& found, bool anew);
  // The session's frame, as the view it is handed: the findings and the
  // progress for the model and framing_, the rest for framing_.
  void Framed(FindingsView& view, void (RunSession::*step)(RunView&));
  void ShowCaption(const std::string&) override {}
  void PaintCaptionNow() override {}
  void ShowWaitPointer(bool wait) override { framing_->ShowWaitPointer(wait); }
  void ShowMessage(const std::string& text) override { framing_->ShowMessage(text); }
  void ShowFindings(const std::vector<RunFinding>& found) override {
    ShowFound(*framing_, found, false);
  }
  void ShowProgress(const RunProgress& progress) override {
    model_.SetProgress(progress, session_.Now());
  }
  // The line under the list and the bar, as they stand now.
  void ShowWhere(FindingsView& view);
  // Hands the re-check to the check's run, or to a run of its own when
  // none goes on; false when neither takes it.
  bool BeginRecheck();
  // The rows the re-check left, and the line that says so.
  void EndRecheck(FindingsView& view);

  struct RecheckState;  // shared with the run's thread

  RunSession& session_;
  const std::string list_path_;
  std::optional<RunResult> origin_;  // the last run that stopped on a finding
  RunFolders origin_folders_;        // and its folders
  std::string control_text_, controlled_text_;
  FindingsModel model_;
  bool checking_ = false;
  std::shared_ptr<RecheckState> recheck_;
  std::string recheck_line_;         // what the last re-check found
  std::optional<bool> recheckable_;  // as the view was last told
  bool continued_ = false;
  bool extras_ticked_ = false;
  RunSession::Clock::time_point shown_at_{};
  FindingsView* framing_ = nullptr;  // during Framed
};

}  // namespace mirvel
