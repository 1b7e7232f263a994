#include "ui/common/findings_run.h"

#include <map>
#include <mutex>
#include <utility>

#include "compare/extras.h"
#include "compare/run.h"
#include "compare/system/native_fs.h"
#include "compare/texts.h"
#include "ui/common/findings_texts.h"
#include "ui/common/progress_texts.h"
#include "ui/common/window_run.h"

namespace mirvel {
namespace {

// Whether a finding names a pair to compare again; what only the copy
// holds is looked for, and a copy's folder that could not be read needs a
// walk of both trees.
bool IsPair(const RunFinding& finding) {
  if (finding.outcome == RunOutcome::kExtraInCopy) return false;
  return finding.outcome != RunOutcome::kTrouble ||
         !finding.reason.starts_with(texts::kCopyFolderUnreadable);
}

// The re-check's run of named pairs: its findings by path, its box, and
// the run it works in, whose stop it heeds.
class RecheckHost final : public RunHost {
 public:
  explicit RecheckHost(RunHost& run) : run_(run) {}
  void ShowMessage(const std::string& text) override { message = text; }
  bool KeepGoing() override { return true; }
  void Finding(const RunFinding& finding) override { found.emplace(finding.relative, finding); }
  bool StopAsked() override { return run_.StopAsked(); }

  std::map<std::string, RunFinding> found;
  std::string message;

 private:
  RunHost& run_;
};

}  // namespace

// Asked on the window's thread, done on a run's, handed back under the lock.
struct FindingsRun::RecheckState {
  RunFolders folders;
  std::string list_path;
  std::vector<RunFinding> asked;  // the model's findings when it was pressed
  bool started = false;           // on the window's thread only

  std::mutex mutex;
  bool done = false;
  bool made = false;              // else the rows stand
  std::vector<RunFinding> after;  // what is left of asked, in its order
  RunResult result;
  std::string message;            // the box of a re-check that could not be made

  bool Done() {
    const std::lock_guard lock(mutex);
    return done;
  }

  // On the run's thread: the pairs of asked as a run of named pairs, what
  // only the copy held looked for in the copy.
  void Work(RunHost& run) {
    RecheckHost host(run);
    RunResult checked;
    checked.outcome = RunOutcome::kSuccess;
    std::vector<RunFinding> left;
    try {
      std::vector<NamedPath> named;
      for (const RunFinding& finding : asked) {
        // A folder's own record is named as a list names it, without its end.
        std::string_view relative = finding.relative;
        if (relative.ends_with(kSeparator)) relative.remove_suffix(1);
        if (IsPair(finding)) named.push_back({std::string(relative)});
      }
      if (!named.empty()) {
        RunOptions options;
        options.named = &named;
        checked = WindowRun(list_path, options)(host, folders);
      }
      for (const RunFinding& finding : asked) {
        if (finding.outcome == RunOutcome::kExtraInCopy) {
          std::error_code error;
          if (!StillInCopy(folders.controlled, finding.relative, error)) continue;
          left.push_back(finding);
          if (error) left.back().reason = native::Reason(error);
        } else if (!IsPair(finding)) {
          left.push_back(finding);
        } else if (const auto again = host.found.find(finding.relative); again != host.found.end()) {
          left.push_back(again->second);
        }
      }
    } catch (...) {
      checked = CutShort(host, std::current_exception());
    }
    const std::lock_guard lock(mutex);
    made = checked.outcome != RunOutcome::kStopped &&
           (checked.outcome == RunOutcome::kSuccess || checked.last_word.empty());
    if (made) after = std::move(left);
    message = made ? std::string{} : host.message;
    result = std::move(checked);
    done = true;
  }
};

FindingsRun::FindingsRun(RunSession& session, std::string list_path)
    : session_(session), list_path_(std::move(list_path)) {}

bool FindingsRun::Start(const std::string& control_text, const std::string& controlled_text,
                        FindingsView& view) {
  if (session_.Active()) return false;
  if (Offered(session_.Result())) {
    origin_ = session_.Result();
    origin_folders_ = session_.Folders();
  }
  if (!origin_) return false;
  control_text_ = control_text;
  controlled_text_ = controlled_text;
  const RunFolders& was = origin_folders_;
  if (extras_ticked_ || DirectoryText(control_text) != was.control ||
      DirectoryText(controlled_text) != was.controlled) {
    return StartWhole(control_text, controlled_text, extras_ticked_, view);
  }
  const RunPlace place = origin_->place;
  RunProgress where;
  where.files_done = place.taken;
  where.files_total = place.entries;
  model_.Reset(was.control, was.controlled);
  model_.SetProgress(where, session_.Now());
  continued_ = true;
  checking_ = session_.Start(
      control_text, controlled_text,
      [place](RunHost& host, const RunFolders& folders) {
        return ComparisonRun(host, folders, place.list_path).ExecuteFrom(place);
      },
      RunSession::Mode::kEveryFinding);
  ShowStarted(view, {*origin_->finding});
  return checking_;
}

bool FindingsRun::StartWhole(const std::string& control_text, const std::string& controlled_text,
                             bool extras, FindingsView& view) {
  model_.Reset(DirectoryText(control_text), DirectoryText(controlled_text));
  RunOptions options;
  if (extras) {
    options.extras = true;
    model_.ShowExtras();
  }
  continued_ = false;
  checking_ = session_.Start(control_text, controlled_text, WindowRun(list_path_, options),
                           RunSession::Mode::kEveryFinding);
  ShowStarted(view);
  return checking_;
}

void FindingsRun::ShowStarted(FindingsView& view, const std::vector<RunFinding>& first) {
  recheck_.reset();
  recheck_line_.clear();
  ShowFound(view, first, true);
  ShowWhere(view);
}

void FindingsRun::ShowFound(FindingsView& view, const std::vector<RunFinding>& found, bool anew) {
  ShownRows shown;
  shown.from = anew ? 0 : model_.Rows().size();
  const std::vector<std::size_t> grown = model_.Add(found);
  for (std::size_t row : grown) {
    if (row < shown.from) shown.rows.push_back({row, model_.Cells(row)});
  }
  for (std::size_t row = shown.from; row < model_.Rows().size(); ++row) {
    shown.rows.push_back({row, model_.Cells(row)});
  }
  view.ShowRows(shown);
}

void FindingsRun::Framed(FindingsView& view, void (RunSession::*step)(RunView&)) {
  framing_ = &view;
  (session_.*step)(*this);
  framing_ = nullptr;
}

void FindingsRun::ShowWhere(FindingsView& view) {
  shown_at_ = session_.Now();
  std::string line = model_.Status();
  if (!recheck_line_.empty()) line = line.empty() ? recheck_line_ : recheck_line_ + "\n" + line;
  if (model_.ShowsExtras() != extras_ticked_) {
    line += "\n";
    line += extras_ticked_ ? findings_texts::kExtrasNext : findings_texts::kNoExtrasNext;
  }
  view.ShowStatus(line);
  view.ShowShare(model_.Share());
  if (recheckable_ != CanRecheck()) {
    recheckable_ = CanRecheck();
    view.ShowRecheckable(*recheckable_);
  }
}

void FindingsRun::Frame(FindingsView& view) {
  if (!Active()) return;
  Framed(view, &RunSession::Frame);
  // A re-check in a run of its own ends with that run, once the session is free.
  if (recheck_ && recheck_->started && recheck_->Done() && (checking_ || !session_.Active())) {
    EndRecheck(view);
  } else if (recheck_ && recheck_->started && !session_.Active()) {
    // Its run ended without it: no thread to do it on.
    recheck_.reset();
    recheck_line_ = findings_texts::kRecheckFailed;
  }
  if (session_.Active()) {
    if (session_.Now() - shown_at_ >= kStatusEvery || recheckable_ != CanRecheck()) {
      ShowWhere(view);
    }
    return;
  }
  if (checking_) {
    checking_ = false;
    if (session_.Result().list_not_kept) {
      // The same check, begun again: it asks what it asked.
      StartWhole(control_text_, controlled_text_, model_.ShowsExtras(), view);
      return;
    }
    model_.End(session_.Result());
  }
  // Asked as the check ended: a run of its own now.
  if (recheck_ && !recheck_->started && !BeginRecheck()) {
    recheck_.reset();
    recheck_line_ = findings_texts::kRecheckFailed;
  }
  ShowWhere(view);
}

void FindingsRun::Stop(FindingsView& view) {
  if (!Active()) return;
  recheck_.reset();
  if (session_.Active()) {
    Framed(view, &RunSession::Stop);
  }
  if (checking_) {
    checking_ = false;
    model_.End(session_.Result());
  }
  ShowWhere(view);
}

bool FindingsRun::Recheck(FindingsView& view) {
  if (!CanRecheck()) return false;
  recheck_ = std::make_shared<RecheckState>();
  recheck_->folders = model_.Folders();
  recheck_->list_path = list_path_;
  recheck_->asked = model_.Findings();
  if (!BeginRecheck() && !checking_) {
    recheck_.reset();
    return false;
  }
  recheck_line_ = findings_texts::kRechecking + progress_texts::Count(recheck_->asked.size());
  ShowWhere(view);
  return true;
}

bool FindingsRun::BeginRecheck() {
  std::shared_ptr<RecheckState> recheck = recheck_;
  if (checking_ && session_.Active()) {
    // Between two of the check's pairs; when it has ended, once its end is delivered.
    recheck->started = session_.BetweenPairs([recheck](RunHost& run) { recheck->Work(run); });
    return recheck->started;
  }
  const RunFolders& folders = recheck->folders;
  recheck->started = session_.Start(
      folders.control, folders.controlled,
      [recheck](RunHost& host, const RunFolders&) {
        recheck->Work(host);
        const std::lock_guard lock(recheck->mutex);
        return recheck->result;
      },
      RunSession::Mode::kEveryFinding);
  return recheck->started;
}

void FindingsRun::EndRecheck(FindingsView& view) {
  const std::shared_ptr<RecheckState> recheck = std::exchange(recheck_, nullptr);
  std::unique_lock lock(recheck->mutex);
  const bool made = recheck->made;
  std::vector<RunFinding> after = std::move(recheck->after);
  const std::string message = recheck->message;
  lock.unlock();
  if (!made) {
    recheck_line_ = findings_texts::kRecheckFailed;
    ShowWhere(view);
    if (!message.empty()) view.ShowMessage(message);
    return;
  }
  namespace text = findings_texts;
  const std::size_t asked = recheck->asked.size(), left = after.size();
  model_.Replace(asked, std::move(after));
  ShowFound(view, {}, true);
  recheck_line_ = text::kRechecked + progress_texts::Count(asked) + text::kRepaired +
                  progress_texts::Count(asked - left) + text::kStillLeft +
                  progress_texts::Count(left);
  ShowWhere(view);
}

void FindingsRun::ShowExtras(bool ticked, FindingsView& view) {
  if (ticked == extras_ticked_) return;
  extras_ticked_ = ticked;
  ShowWhere(view);
}

}  // namespace mirvel
