#include "ui/common/findings_run.h"

#include <utility>

#include "compare/run.h"
#include "ui/common/findings_texts.h"
#include "ui/common/window_run.h"

namespace mirvel {
namespace {

// Hands the session's frames to the model and the findings view.
class SessionView final : public RunView {
 public:
  SessionView(FindingsModel& model, FindingsView& view, const RunSession& session)
      : model_(model), view_(view), session_(session) {}

  void ShowCaption(const std::string&) override {}
  void PaintCaptionNow() override {}
  void ShowWaitPointer(bool wait) override { view_.ShowWaitPointer(wait); }
  void ShowMessage(const std::string& text) override { view_.ShowMessage(text); }
  void ShowFindings(const std::vector<RunFinding>& found) override {
    const std::size_t kept = model_.Rows().size();
    const std::vector<std::size_t> grown = model_.Add(found);
    view_.ShowRows(kept, grown);
  }
  void ShowProgress(const RunProgress& progress) override {
    model_.SetProgress(progress, session_.Now());
  }

 private:
  FindingsModel& model_;
  FindingsView& view_;
  const RunSession& session_;
};

}  // namespace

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
  model_.Add({*origin_->finding});
  continued_ = true;
  active_ = session_.Start(
      control_text, controlled_text,
      [place](RunHost& host, const RunFolders& folders) {
        return ComparisonRun(host, folders, place.list_path).ExecuteFrom(place);
      },
      RunSession::Mode::kEveryFinding);
  ShowStarted(view);
  return active_;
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
  active_ = session_.Start(control_text, controlled_text, WindowRun(list_path_, options),
                           RunSession::Mode::kEveryFinding);
  ShowStarted(view);
  return active_;
}

void FindingsRun::ShowStarted(FindingsView& view) {
  view.ShowRows(0, {});
  ShowWhere(view);
}

void FindingsRun::ShowWhere(FindingsView& view) {
  shown_at_ = session_.Now();
  std::string line = model_.Status();
  if (model_.ShowsExtras() != extras_ticked_) {
    line += "\n";
    line += extras_ticked_ ? findings_texts::kExtrasNext : findings_texts::kNoExtrasNext;
  }
  view.ShowStatus(line);
  view.ShowShare(model_.Share());
}

void FindingsRun::Frame(FindingsView& view) {
  if (!active_) return;
  SessionView frame(model_, view, session_);
  session_.Frame(frame);
  if (session_.Active()) {
    if (session_.Now() - shown_at_ >= kStatusEvery) ShowWhere(view);
    return;
  }
  active_ = false;
  if (session_.Result().list_not_kept) {
    // The same check, begun again: it asks what it asked.
    StartWhole(control_text_, controlled_text_, model_.ShowsExtras(), view);
    return;
  }
  model_.End(session_.Result());
  ShowWhere(view);
}

void FindingsRun::Stop(FindingsView& view) {
  if (!Active()) return;
  SessionView frame(model_, view, session_);
  session_.Stop(frame);
  active_ = false;
  model_.End(session_.Result());
  ShowWhere(view);
}

void FindingsRun::ShowExtras(bool ticked, FindingsView& view) {
  if (ticked == extras_ticked_) return;
  extras_ticked_ = ticked;
  ShowWhere(view);
}

}  // namespace mirvel
