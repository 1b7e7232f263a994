#include "compare/run.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <new>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "compare/file_compare.h"
#include "compare/list_file.h"
#include "compare/native_fs.h"
#include "compare/ordered_compare.h"
#include "compare/texts.h"
#include "compare/tree_listing.h"

namespace mirvel {
namespace {

constexpr char kPattern[] = "*.*";

// A relative path without the separators it may begin with.
std::string_view Below(std::string_view relative) {
  const std::size_t begin = relative.find_first_not_of(kSeparator);
  return begin == std::string_view::npos ? std::string_view{} : relative.substr(begin);
}

// directory and relative joined by exactly one separator, whatever
// separators end the one and begin the other.
std::string JoinPath(const std::string& directory, const std::string& relative) {
  const std::size_t end = directory.find_last_not_of(kSeparator);
  std::string joined = end == std::string::npos ? std::string{} : directory.substr(0, end + 1);
  joined += kSeparator;
  joined += Below(relative);
  return joined;
}

std::uint64_t Length(const std::string& path) {
  std::error_code error;
  const std::uintmax_t length = std::filesystem::file_size(native::SystemPath(path), error);
  return error ? 0 : length;
}

// Counts files and bytes for a host that wants progress; for one that does
// not, it costs nothing.
class ProgressMeter {
 public:
  explicit ProgressMeter(RunHost& host) : host_(host), on_(host.WantsProgress()) {}

  // After the listing: the totals, from the list read once more.
  // A run that takes up a list after taken entries counts only the rest.
  void Listed(const ListedFile& listed, std::uint64_t taken) {
    if (!on_) return;
    progress_.files_total = listed.lines;
    progress_.files_done = taken;
    ListReader list(listed.file);
    std::uint64_t read = 0;
    for (std::string path; list.Next(path);) {
      if (read++ >= taken) progress_.bytes_total += Length(path);
    }
    host_.Progress(progress_);
  }
  void Begin(const std::string& relative, const std::string& control_path) {
    if (!on_) return;
    progress_.relative = Below(relative);
    pair_start_ = progress_.bytes_done;
    pair_length_ = Length(control_path);
    host_.Progress(progress_);
  }
  // While the pair is compared: compared bytes of it so far.
  void Moved(std::uint64_t compared) {
    if (!on_) return;
    progress_.bytes_done = pair_start_ + compared;
    host_.Progress(progress_);
  }
  // A pair counts its control length once it has ended, equal or not: how
  // far its comparison got depends on which thread took it.
  void End() {
    if (!on_) return;
    ++progress_.files_done;
    progress_.bytes_done = pair_start_ + pair_length_;
    progress_.relative.clear();
    host_.Progress(progress_);
  }

 private:
  RunHost& host_;
  const bool on_;
  RunProgress progress_;
  std::uint64_t pair_start_ = 0;
  std::uint64_t pair_length_ = 0;
};

std::string ProgressText(const std::string& relative, std::uint64_t count) {
  return std::string(texts::kProcessing) + "\n[" + relative + "]\n" + texts::kProcessedCount +
         std::to_string(count) + ")";
}

// A box text for a check that could not be made: what, where (a path, and
// the tree concerned when there is one), why.
std::string TroubleText(const char* what, const std::string& path, const std::error_code& error,
                        const std::string& tree = {}) {
  std::string text = what;
  for (std::string line : {path, tree}) {
    if (line.empty()) continue;
    for (char& c : line) {
      if (c == '\r' || c == '\n') c = '?';
    }
    text += '\n';
    text += line;
  }
  if (error) {
    text += '\n';
    text += error.message();
  }
  text += '\n';
  text += texts::kNotCompared;
  return text;
}

std::string ListingTrouble(const ListingError& failure) {
  const char* what = texts::kRootUnreadable;
  switch (failure.step) {
    case ListingStep::kOpenRoot: what = texts::kRootUnreadable; break;
    case ListingStep::kReadDirectory: what = texts::kDirectoryUnreadable; break;
    case ListingStep::kCreateList: what = texts::kListNotCreated; break;
    case ListingStep::kWriteList: what = texts::kListNotWritten; break;
    case ListingStep::kLineBreakInName: what = texts::kLineBreakInName; break;
    case ListingStep::kListInTree: what = texts::kListInTree; break;
    case ListingStep::kCannotTellApart: what = texts::kCannotTellApart; break;
    case ListingStep::kDirectoryChanged: what = texts::kDirectoryChanged; break;
    case ListingStep::kListNotAFile: what = texts::kListNotAFile; break;
    case ListingStep::kNameNotInList: what = texts::kNameNotInList; break;
  }
  return TroubleText(what, failure.path, failure.error);
}

// Why a run cannot begin with these directories and this list path, or "".
// Checked before anything is written: a list inside either tree would replace
// a file of it, and a copy that is not there is no copy, not a difference.
std::string Unsuitable(const std::string& control, const std::string& controlled,
                       const std::string& list_path) {
  native::ResolvedDirectory directory;
  if (const std::error_code error = native::ResolveDirectory(control, directory)) {
    return TroubleText(texts::kRootUnreadable, control, error);
  }
  if (const std::error_code error = native::ResolveDirectory(controlled, directory)) {
    return TroubleText(texts::kControlledUnusable, controlled, error);
  }
  if (LiesInsideTree(list_path, control)) {
    return TroubleText(texts::kListInTree, list_path, {}, control);
  }
  if (LiesInsideTree(list_path, controlled)) {
    return TroubleText(texts::kListInCopy, list_path, {}, controlled);
  }
  return {};
}

// The last line of the label for a pair that is not equal, and the outcome.
RunOutcome Verdict(const FileComparison& comparison, std::string& line) {
  if (comparison.result == Comparison::kDifferent) {
    line = texts::kMismatch;
    return RunOutcome::kMismatch;
  }
  if (comparison.side == Side::kControlled &&
      (comparison.error == std::errc::no_such_file_or_directory ||
       comparison.error == std::errc::not_a_directory)) {
    line = texts::kMissingInCopy;
    return RunOutcome::kMissingInCopy;
  }
  line = comparison.side == Side::kControl ? texts::kControlUnreadable
                                           : texts::kControlledUnreadable;
  line += comparison.error.message();
  return RunOutcome::kTrouble;
}

}  // namespace

std::string DirectoryText(const std::string& box) {
  const std::size_t first = box.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return box.substr(first, box.find_last_not_of(' ') - first + 1);
}

std::string SplitFirst(std::string& text, const std::string& separator) {
  if (text.empty() || separator.empty()) return {};
  const std::size_t at = text.find(separator);
  if (at == std::string::npos) return {};
  std::string before = text.substr(0, at);
  text.erase(0, at + separator.size());
  return before;
}

ComparisonRun::ComparisonRun(RunHost& host, RunFolders folders, std::string list_path,
                             unsigned jobs)
    : host_(host), folders_(std::move(folders)), list_path_(std::move(list_path)), jobs_(jobs) {}

// How the pair loop ended without a pair ending the run.
struct ComparisonRun::PairsEnd {
  std::optional<std::string> foreign;  // a line not under the control text ended the list
  std::error_code list_error;          // why the list could not be read to its end
  // In keep-going mode: kTrouble once a pair could not be read, else the first finding's.
  std::optional<RunOutcome> found;
};

std::string FindingRecord(const RunFinding& finding) {
  const char* kind = finding.outcome == RunOutcome::kMismatch        ? "differs"
                     : finding.outcome == RunOutcome::kMissingInCopy ? "missing"
                                                                     : "unreadable";
  std::string record = kind;
  record += '\t' + finding.relative;
  if (finding.outcome == RunOutcome::kTrouble) record += '\t' + finding.reason;
  return record;
}

// Ends the run with a message box.
RunResult ComparisonRun::Box(RunOutcome outcome, std::string text) {
  host_.SetWaitPointer(false);
  host_.ShowMessage(text);
  return {outcome, std::move(text), processed_};
}

// Ends a run that could not be made: the label stops claiming work.
RunResult ComparisonRun::Trouble(std::string text) {
  host_.SetCaption(texts::kNotCompared);
  return Box(RunOutcome::kTrouble, std::move(text));
}

RunResult CutShort(RunHost& host, std::exception_ptr failure) {
  std::string text;
  try {
    std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    text = TroubleText(texts::kNoMemory, {}, std::make_error_code(std::errc::not_enough_memory));
  } catch (const std::system_error& error) {
    text = TroubleText(texts::kNoResources, {}, error.code());
  } catch (...) {
    text = TroubleText(texts::kRunFailed, {}, {});
  }
  host.SetCaption(texts::kNotCompared);
  host.SetWaitPointer(false);
  host.ShowMessage(text);
  return {RunOutcome::kTrouble, std::move(text)};
}

// Whatever is made on the way is gone before the box: the memory it held
// too, and the workers are joined.
RunResult ComparisonRun::Execute() {
  processed_ = 0;
  try {
    return Steps();
  } catch (...) {
    RunResult result = CutShort(host_, std::current_exception());
    result.processed = processed_;
    return result;
  }
}

RunResult ComparisonRun::Steps() {
  ListedFile listed;
  if (std::optional<RunResult> refused = Prepare(listed)) return std::move(*refused);
  PairsEnd end;
  if (std::optional<RunResult> ended = ComparePairs(listed, nullptr, end)) {
    return std::move(*ended);
  }
  return Conclude(listed, end);
}

RunResult ComparisonRun::ExecuteFrom(const RunPlace& place) {
  processed_ = 0;
  ListedFile listed;
  if (std::optional<RunResult> refused = Reopen(place, listed)) return std::move(*refused);
  PairsEnd end;
  if (std::optional<RunResult> ended = ComparePairs(listed, &place, end)) {
    return std::move(*ended);
  }
  return Conclude(listed, end);
}

std::optional<RunResult> ComparisonRun::Refused() {
  host_.SetWaitPointer(true);
  const std::string& control = folders_.control;
  const std::string& controlled = folders_.controlled;
  if (control.empty()) return Box(RunOutcome::kNoControlText, texts::kNoControlText);
  if (controlled.empty()) return Box(RunOutcome::kNoControlledText, texts::kNoControlledText);
  if (std::string why = Unsuitable(control, controlled, list_path_); !why.empty()) {
    return Trouble(std::move(why));
  }
  return std::nullopt;
}

std::optional<RunResult> ComparisonRun::Reopen(const RunPlace& place, ListedFile& listed) {
  if (std::optional<RunResult> refused = Refused()) return refused;
  // Only the list that run wrote, looked at before and after it is opened.
  native::FileId at_path;
  const bool kept = !native::Identify(list_path_, at_path) && at_path == place.list_id &&
                    !listed.file.Open(list_path_) && !native::Identify(list_path_, at_path) &&
                    at_path == place.list_id;
  if (!kept) {
    host_.SetWaitPointer(false);
    RunResult result{RunOutcome::kTrouble, {}, 0};
    result.list_not_kept = true;
    return result;
  }
  listed.id = place.list_id;
  listed.lines = place.entries;
  return std::nullopt;
}

std::optional<RunResult> ComparisonRun::Prepare(ListedFile& listed) {
  if (std::optional<RunResult> refused = Refused()) return refused;
  const std::string& control = folders_.control;
  host_.SetCaption(texts::kBuildingTree);
  if (const auto failure =
          BuildTree(control, kPattern, list_path_, [this] { host_.ServiceEvents(); }, &listed)) {
    RunResult result = Trouble(ListingTrouble(*failure));
    result.list_met_in_tree = failure->step == ListingStep::kListInTree;
    return result;
  }
  host_.SetCaption(texts::kTreeBuilt);
  return std::nullopt;
}

std::optional<RunResult> ComparisonRun::ComparePairs(const ListedFile& listed,
                                                    const RunPlace* from, PairsEnd& end) {
  const std::string& control = folders_.control;
  ProgressMeter meter(host_);
  meter.Listed(listed, from != nullptr ? from->taken : 0);

  // Read back through the listing's own descriptor: the list just written,
  // whatever another program has done at its path since.
  ListReader list(listed.file);
  std::string line;
  if (from != nullptr) {
    // What the earlier run compared is passed over, and its finding stands.
    while (processed_ < from->taken && list.Next(line)) ++processed_;
    end.found = from->found;
  }
  const bool keep_going = host_.KeepGoing();
  OrderedComparison pairs(jobs_ != 0 ? jobs_ : AutomaticJobs(control, folders_.controlled),
                          keep_going);
  const std::function<void()> pulse = [this, &meter, &pairs] {
    host_.Pulse();
    if (host_.StopAsked()) pairs.Stop();
    meter.Moved(pairs.HeadCompared());
  };
  bool list_taken = false;  // the reader has given its last line
  for (;;) {
    while (!list_taken && !pairs.Full()) {
      if (!list.Next(line)) {
        list_taken = true;
      } else if (line.compare(0, control.size(), control) != 0) {
        end.foreign = line;
        list_taken = true;
      } else {
        std::string control_path = line;
        SplitFirst(line, control);
        pairs.Add({std::move(control_path), JoinPath(folders_.controlled, line), line});
      }
    }
    if (host_.StopAsked()) return Stopped();
    if (pairs.Empty()) break;
    ++processed_;
    const std::string relative = pairs.Head().relative;
    std::string text = ProgressText(relative, processed_);
    host_.SetCaption(text);
    host_.RepaintNow();
    meter.Begin(relative, pairs.Head().control);
    const FileComparison comparison = pairs.TakeHead(pulse);
    if (host_.StopAsked()) return Stopped();
    meter.End();
    if (comparison.result == Comparison::kEqual) continue;

    std::string verdict;
    const RunOutcome outcome = Verdict(comparison, verdict);
    RunFinding finding{outcome, std::string(Below(relative)), verdict};
    if (keep_going) {
      host_.Finding(finding);
      if (!end.found || outcome == RunOutcome::kTrouble) end.found = outcome;
      continue;
    }
    text += "\n" + verdict;
    host_.SetWaitPointer(false);
    host_.SetCaption(text);
    host_.RepaintNow();
    RunResult result{outcome, std::move(text), processed_};
    result.finding = std::move(finding);
    result.place = {list_path_, listed.id, listed.lines, processed_, outcome};
    return result;
  }
  end.list_error = list.Error();
  return std::nullopt;
}

RunResult ComparisonRun::Conclude(const ListedFile& listed, const PairsEnd& end) {
  if (end.foreign) return Trouble(TroubleText(texts::kForeignLine, *end.foreign, {}));
  if (end.list_error) {
    return Trouble(TroubleText(texts::kListUnreadable, list_path_, end.list_error));
  }
  if (processed_ != listed.lines) return Trouble(TroubleText(texts::kListChanged, list_path_, {}));
  if (end.found) {
    host_.SetWaitPointer(false);
    return {*end.found, {}, processed_};
  }
  // Only this run's own list goes: another run may have put its own there.
  // A list that outlives a successful run misleads no one.
  native::FileId at_path;
  if (!native::Identify(list_path_, at_path) && at_path == listed.id) native::RemoveFile(list_path_);
  return Box(RunOutcome::kSuccess, texts::kAllEqual);
}

// Ends a run its host stopped: nothing more is said.
RunResult ComparisonRun::Stopped() {
  host_.SetWaitPointer(false);
  return {RunOutcome::kStopped, {}, processed_};
}

}  // namespace mirvel
