/*
 * Carries out a comparison run from its preparation to its last message. Guarded clears the counts
 * and turns exceptions into a trouble result around PrepareCompareConclude, which prepares a
 * source of pairs, feeds it through ComparePairs and lets Conclude settle the end. The steps hand
 * back an optional result: one that holds a value ends the run with what the host has already been
 * told, an empty one means go on. processed_ counts the entries handled so far, and it is the
 * position by which extras, folder records and a later resumption find their place.
 */
#include "compare/run.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "compare/exclusions.h"
#include "compare/extras.h"
#include "compare/file_compare.h"
#include "compare/list_file.h"
#include "compare/ordered_compare.h"
#include "compare/run_pieces.h"
#include "compare/system/native_fs.h"
#include "compare/system/paths.h"
#include "compare/texts.h"
#include "compare/tree_listing.h"

namespace mirvel {
namespace {

// Picks the message for the step that failed; path and system error are added to it. The value set
// before the switch serves a step that has no case.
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

// The finding for an extra, its last line its reason.
RunFinding ExtraFinding(const Extra& extra) {
  switch (extra.kind) {
    case Extra::Kind::kFile: return {RunOutcome::kExtraInCopy, extra.relative, texts::kExtraFile};
    case Extra::Kind::kFolder: return {RunOutcome::kExtraInCopy, extra.relative, texts::kExtraFolder};
    case Extra::Kind::kUnreadable: break;
  }
  // A folder of the copy that cannot be read may hide extras, so it counts as trouble rather than
  // as an extra, with the system's reason added.
  return {RunOutcome::kTrouble, extra.relative,
          texts::kCopyFolderUnreadable + native::Reason(extra.error)};
}

// The extras merged in among the pairs, each at its place.
class ExtrasAtPlaces {
 public:
  explicit ExtrasAtPlaces(const std::vector<Extra>& extras) : extras_(extras) {}
  // The next extra due once processed pairs are done, or, once every pair
  // is, the next one left; nullptr when none is.
  const Extra* Due(std::uint64_t processed, bool all_done) {
    // Walks forward only, so the extras must be sorted by place. One with after 3 is held back
    // while processed is 2 and given at 3; all_done releases those whose place was never reached.
    if (next_ == extras_.size() || (extras_[next_].after > processed && !all_done)) return nullptr;
    return &extras_[next_++];
  }

 private:
  // Kept by reference: the vector must outlive this object and stay unchanged.
  const std::vector<Extra>& extras_;
  std::size_t next_ = 0;
};

}  // namespace

// Both folders must resolve before the list's path is checked against either tree, and the first
// obstacle found is the one told. An empty result means the paths will do. A list inside a tree
// would itself become one of the files there.
Refused Unsuitable(const std::string& control, const std::string& controlled,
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
  return std::nullopt;
}

// Trims spaces at both ends and keeps those inside: "  a b " gives "a b". A box of nothing but
// spaces gives an empty text, which RefuseFolders treats as no folder named. Other white space,
// such as tabs, stays.
std::string DirectoryText(const std::string& box) {
  const std::size_t first = box.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return box.substr(first, box.find_last_not_of(' ') - first + 1);
}

// Cuts text at its first separator: with ";" the text "a;b;c" returns "a" and leaves "b;c".
// Without a separator it returns an empty string and leaves text untouched, so the last piece is
// what remains in text. An empty first piece also returns empty, but there the separator is gone
// from text.
std::string SplitFirst(std::string& text, const std::string& separator) {
  if (text.empty() || separator.empty()) return {};
  const std::size_t at = text.find(separator);
  if (at == std::string::npos) return {};
  std::string before = text.substr(0, at);
  text.erase(0, at + separator.size());
  return before;
}

ComparisonRun::ComparisonRun(RunHost& host, RunFolders folders, std::string list_path,
                             unsigned jobs, RunOptions options)
    : host_(host),
      folders_(std::move(folders)),
      list_path_(std::move(list_path)),
      jobs_(jobs),
      options_(std::move(options)) {}

std::string GroupedDigits(std::uint64_t count) {
  std::string digits = std::to_string(count);
  // Goes from the right, so an insertion does not shift the places still to come: 1234567 becomes
  // "1234 567", then "1 234 567". Stopping at 3 or less keeps a space from landing in front of
  // 123456.
  for (std::size_t at = digits.size(); at > 3;) {
    at -= 3;
    digits.insert(at, 1, ' ');
  }
  return digits;
}

// One table ties an outcome to its record word and its texts, so the ways of showing findings
// agree. The trouble row must stay last, because KindOf falls back on it.
const std::vector<FindingKind>& FindingKinds() {
  using Tail = FindingKind::Tail;
  static const std::vector<FindingKind> kinds = {
      {RunOutcome::kMismatch, "differs", texts::kRowDiffers, texts::kMismatch, Tail::kNone,
       Tail::kDifference},
      {RunOutcome::kMissingInCopy, "missing", texts::kRowMissing, texts::kMissingInCopy,
       Tail::kNone, Tail::kReason},
      {RunOutcome::kExtraInCopy, "extra", texts::kRowExtra, nullptr, Tail::kNone, Tail::kNone},
      {RunOutcome::kTrouble, "unreadable", texts::kRowUnchecked, nullptr, Tail::kReason,
       Tail::kReason},
  };
  return kinds;
}

const FindingKind& KindOf(RunOutcome outcome) {
  const std::vector<FindingKind>& kinds = FindingKinds();
  for (const FindingKind& kind : kinds) {
    if (kind.outcome == outcome) return kind;
  }
  // An outcome without a row, such as kSuccess, is described as trouble.
  return kinds.back();
}

// Makes one record of tab-separated fields, without a line end: the kind's word, the path, then
// whatever tail the kind has for this verbosity. An extra gives "extra", a tab and its path either
// way; a trouble carries its reason either way.
std::string FindingRecord(const RunFinding& finding, bool verbose) {
  const FindingKind& kind = KindOf(finding.outcome);
  std::string record = kind.record;
  record += '\t';
  record += finding.relative;
  switch (verbose ? kind.verbose : kind.plain) {
    case FindingKind::Tail::kNone: break;
    case FindingKind::Tail::kReason: record += '\t' + finding.reason; break;
    case FindingKind::Tail::kDifference: record += '\t' + finding.difference; break;
  }
  return record;
}

// Copies the run's counts into the result, so a finding, a stop and a success all report how far
// the run came. ReportFinding adds the finding and the place itself.
RunResult ComparisonRun::Ended(RunOutcome outcome, std::string text) {
  RunResult result{outcome, std::move(text), processed_};
  result.excluded = excluded_;
  result.unlisted = unlisted_;
  result.passed_over = passed_over_;
  result.counts = counts_;
  return result;
}

// Ends the run with a message box.
RunResult ComparisonRun::EndWithMessage(RunOutcome outcome, std::string text) {
  host_.SetWaitPointer(false);
  host_.ShowMessage(text);
  return Ended(outcome, std::move(text));
}

// Ends a run that could not be made: the label stops claiming work.
RunResult ComparisonRun::Trouble(std::string text) {
  host_.SetCaption(texts::kNotCompared);
  return EndWithMessage(RunOutcome::kTrouble, std::move(text));
}

// Rethrows the stored exception to sort it by type, so failure must hold one. Lack of memory and
// system errors, such as a thread that could not be started, get their own texts; anything else
// gets the general one. It needs only the host, not a run object.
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

RunResult ComparisonRun::Execute() { return Guarded(nullptr); }

RunResult ComparisonRun::ExecuteFrom(const RunPlace& place) { return Guarded(&place); }

// Whatever is made on the way is gone before the box: the memory it held
// too, and the workers are joined.
RunResult ComparisonRun::Guarded(const RunPlace* from) {
  // Cleared here so the same object can run again, and before the try so that an early failure
  // does not report the counts of the run before.
  processed_ = 0;
  counts_ = {};
  unlisted_.clear();
  try {
    return PrepareCompareConclude(from);
  } catch (...) {
    RunResult result = CutShort(host_, std::current_exception());
    // CutShort knows nothing of this run, so the number of entries reached is added here.
    result.processed = processed_;
    return result;
  }
}

RunResult ComparisonRun::PrepareCompareConclude(const RunPlace* from) {
  excluded_ = 0;
  passed_over_.clear();
  Prepared prepared;
  // prepared lives in this function because both the comparison and the conclusion need its source
  // and list. A refusal has already been put to the host where a message was due, and is only
  // passed on.
  if (std::optional<RunResult> refused = from != nullptr ? Reopen(*from, prepared) : Prepare(prepared)) {
    return std::move(*refused);
  }
  // A run taken up after a finding: that finding stands.
  std::optional<RunOutcome> found;
  // Without it a resumed run that meets nothing new would reach the success branch of Conclude,
  // remove the list and say that all files are equal.
  if (from != nullptr) found = from->found;
  if (std::optional<RunResult> ended = ComparePairs(prepared, found)) return std::move(*ended);
  return Conclude(prepared, found);
}

// One preparation for each kind of run.
std::optional<RunResult> ComparisonRun::Prepare(Prepared& prepared) {
  host_.SetWaitPointer(true);
  // Work with sums is chosen first; named pairs are looked at only when no sums are asked for.
  switch (options_.sums) {
    case RunOptions::Sums::kWrite: return PrepareManifestWrite(prepared);
    case RunOptions::Sums::kCheck: return PrepareManifestCheck(prepared);
    case RunOptions::Sums::kNone: break;
  }
  return options_.named != nullptr ? PrepareNamed(prepared) : PrepareListed(prepared);
}

// Empty texts are refused before the file system is touched, each with an outcome of its own, so
// the caller can tell them from a folder that cannot be used. An empty result lets the preparation
// go on.
std::optional<RunResult> ComparisonRun::RefuseFolders() {
  if (folders_.control.empty()) {
    return EndWithMessage(RunOutcome::kNoControlText, texts::kNoControlText);
  }
  if (folders_.controlled.empty()) {
    return EndWithMessage(RunOutcome::kNoControlledText, texts::kNoControlledText);
  }
  if (Refused why = Unsuitable(folders_.control, folders_.controlled, list_path_)) {
    return Trouble(std::move(*why));
  }
  return std::nullopt;
}

std::optional<RunResult> ComparisonRun::ListTree(const std::string& tree, const ListingHooks& hooks,
                                                 Prepared& prepared) {
  prepared.walked = true;
  // The host's events are served from within the walk, since listing a large tree can take long
  // and no pulse runs yet.
  if (const auto failure = BuildTree(tree, list_path_, [this] { host_.ServiceEvents(); },
                                     &prepared.listed, &hooks, options_.list_form)) {
    RunResult result = Trouble(ListingTrouble(*failure));
    // Listing failures share the outcome kTrouble; this flag lets the caller single out a list
    // found inside the tree it lists.
    result.list_met_in_tree = failure->step == ListingStep::kListInTree;
    return result;
  }
  return std::nullopt;
}

// Joins the names passed over at the two roots, each name once: A and B on one side with B and C
// on the other give A, B, C. copy is null when there is no second root to count. The sort comes
// last because the copy's names are appended at the end.
void ComparisonRun::NotePassedOver(const RootPassOver& listed, const RootPassOver* copy) {
  passed_over_ = listed.Met();
  if (copy != nullptr) {
    for (const std::string& name : copy->Met()) {
      if (std::find(passed_over_.begin(), passed_over_.end(), name) == passed_over_.end()) {
        passed_over_.push_back(name);
      }
    }
  }
  std::sort(passed_over_.begin(), passed_over_.end(), native::NameBefore);
}

// The pair check: the control tree listed, the copy's folders read beside
// it for extras when asked; a drive root's system names are passed over on
// both sides.
std::optional<RunResult> ComparisonRun::PrepareListed(Prepared& prepared) {
  if (std::optional<RunResult> refused = RefuseFolders()) return refused;
  const std::string& control = folders_.control;
  const std::string& controlled = folders_.controlled;
  RootPassOver listed_root(native::SystemRootNames(control));
  RootPassOver copy_root(native::SystemRootNames(controlled));
  CopyExtras copy_extras(controlled, options_.exclusions, &copy_root);
  // The hooks point at locals of this function and at excluded_, so they serve only the ListTree
  // call below and must not be kept beyond it.
  ListingHooks hooks;
  hooks.filters.root = &listed_root;
  hooks.filters.exclusions = options_.exclusions;
  hooks.filters.excluded = &excluded_;
  // A folder link whose target is listed already: the copy's side says
  // whether it is passed over, one record, or walked at its own path.
  hooks.linked_copy = [&controlled](std::string_view relative, std::string_view first) {
    return CopyAt(controlled, relative, first);
  };
  // Without this hook the walk does not report its finished folders to copy_extras.
  if (options_.extras) {
    hooks.folder_done = [&copy_extras](const ListedFolder& folder) {
      return copy_extras.FolderDone(folder);
    };
  }
  host_.SetCaption(texts::kBuildingTree);
  if (std::optional<RunResult> ended = ListTree(control, hooks, prepared)) return ended;
  // The paths the list could not hold, compared at their places.
  unlisted_ = std::move(prepared.listed.gaps);
  prepared.extras = std::move(copy_extras.Found());
  // ExtrasAtPlaces passes over the extras once, front to back, and relies on this order.
  SortExtras(prepared.extras);
  NotePassedOver(listed_root, &copy_root);
  prepared.source =
      std::make_unique<ListSource>(prepared.listed, unlisted_, control, controlled, list_path_);
  host_.SetCaption(texts::kTreeBuilt);
  return std::nullopt;
}

// The pairs a caller names, compared without a listing.
std::optional<RunResult> ComparisonRun::PrepareNamed(Prepared& prepared) {
  if (std::optional<RunResult> refused = RefuseFolders()) return refused;
  host_.SetCaption(texts::kBuildingTree);
  std::vector<std::string> named;
  if (Refused why = NamedPairs(folders_.control, options_, named, excluded_)) {
    return Trouble(std::move(*why));
  }
  prepared.source = std::make_unique<NamedSource>(std::move(named), folders_.control,
                                                  folders_.controlled, list_path_);
  host_.SetCaption(texts::kTreeBuilt);
  return std::nullopt;
}

// Takes up a run at the place an earlier one returned, without walking the tree again. The folders
// are checked anew, as they may have changed since, and place is also handed to the source, which
// starts from it.
std::optional<RunResult> ComparisonRun::Reopen(const RunPlace& place, Prepared& prepared) {
  host_.SetWaitPointer(true);
  if (std::optional<RunResult> refused = RefuseFolders()) return refused;
  // Only the list that run wrote, looked at before and after it is opened,
  // and every byte of it as written.
  ListedFile& listed = prepared.listed;
  native::FileId at_path;
  listed.digest = place.list_digest.Restarted();
  // Identify, Open and DigestWhole return an error that is false on success, so each "!" reads as
  // "this worked". The chain stops at the first failure, and the costly digest of the whole file
  // comes only after the cheap identity checks.
  const bool kept = !native::Identify(list_path_, at_path) && at_path == place.list_id &&
                    !listed.file.Open(list_path_) && !native::Identify(list_path_, at_path) &&
                    at_path == place.list_id && !DigestWhole(listed.file, listed.digest) &&
                    listed.digest == place.list_digest;
  // No box and no caption here: list_not_kept tells the caller, who can decide to start afresh.
  if (!kept) {
    host_.SetWaitPointer(false);
    RunResult result = Ended(RunOutcome::kTrouble, {});
    result.list_not_kept = true;
    return result;
  }
  listed.id = place.list_id;
  listed.form = options_.list_form;
  // Undoes the sum ReportFinding stored: 100 entries of which 3 were unlisted leave 97 lines in
  // the list.
  listed.lines = place.entries - place.unlisted.size();
  unlisted_ = place.unlisted;
  prepared.walked = true;
  prepared.source = std::make_unique<ListSource>(listed, unlisted_, folders_.control,
                                                 folders_.controlled, list_path_, &place);
  return std::nullopt;
}

std::optional<RunResult> ComparisonRun::ReportFinding(const RunFinding& finding,
                                                      const std::string& relative,
                                                      const Prepared& prepared,
                                                      std::optional<RunOutcome>& found) {
  // Counted before the choice between going on and stopping, so the result of a run that stops
  // here includes this finding.
  switch (finding.outcome) {
    case RunOutcome::kMismatch: ++counts_.differs; break;
    case RunOutcome::kMissingInCopy: ++counts_.missing; break;
    case RunOutcome::kExtraInCopy: ++counts_.extra; break;
    default: ++counts_.unreadable; break;
  }
  // Report and go on.
  if (host_.KeepGoing()) {
    host_.Finding(finding);
    // The first finding decides the outcome, but trouble overrides it and is not replaced
    // afterwards: differs, then missing stays differs; a trouble after them makes it trouble, and
    // a later difference leaves it so.
    if (!found || finding.outcome == RunOutcome::kTrouble) found = finding.outcome;
    return std::nullopt;
  }
  // Stop, and say where the list goes on after the finding.
  std::string text = ProgressText(relative, processed_) + "\n" + finding.reason;
  host_.SetWaitPointer(false);
  host_.SetCaption(text);
  host_.RepaintNow();
  RunResult result = Ended(finding.outcome, std::move(text));
  result.finding = finding;
  const ListedFile& listed = prepared.listed;
  // What Reopen needs to go on: the list's identity and digest to recognise it, the total of lines
  // and unlisted paths, and processed_, which already covers the entry just reported unless the
  // finding is an extra, as extras are not counted as entries.
  result.place = {list_path_,       listed.id, listed.digest, unlisted_,
                  listed.lines + unlisted_.size(), processed_, result.outcome};
  return result;
}

namespace {

// The records of folders the copy lacks, read ahead with the pairs before
// them, each told at its place.
class FoldersAtPlaces {
 public:
  // Starts at the number of entries already processed, so positions after a resumption match
  // processed_. From 0, the entries pair, pair, folder, folder put the folders at 2 and 3: a
  // record counts as an entry itself.
  explicit FoldersAtPlaces(std::uint64_t read) : read_(read) {}
  void Pair() { ++read_; }
  void Folder(std::string relative) { due_.emplace_back(read_++, std::move(relative)); }
  bool Empty() const { return due_.empty(); }
  // The record due once processed entries are done, if one is.
  std::optional<std::string> Due(std::uint64_t processed) {
    // Equality is enough, because ComparePairs asks before it takes the next entry and moves on by
    // one at a time.
    if (due_.empty() || due_.front().first != processed) return std::nullopt;
    std::string relative = std::move(due_.front().second);
    due_.pop_front();
    return relative;
  }

 private:
  std::deque<std::pair<std::uint64_t, std::string>> due_;  // each with the entries before it
  std::uint64_t read_;                                     // entries taken from the source
};

// Takes entries from source until the window is full: pairs into pairs,
// folder records into folders. False once the source has no more.
bool Fill(PairSource& source, OrderedComparison& pairs, FoldersAtPlaces& folders) {
  // Only pairs fill the window. Folder records go to their own queue, so a long stretch of them is
  // read through until enough pairs follow or the source ends.
  while (!pairs.Full()) {
    PairPaths pair;
    std::optional<std::string> folder;
    if (!source.Next(pair, folder)) return false;
    if (folder) {
      folders.Folder(std::move(*folder));
    } else {
      folders.Pair();
      pairs.Add(std::move(pair));
    }
  }
  return true;
}

}  // namespace

// The pairs in their source's order, with the folders the copy lacks and the
// extras at their places; each finding reported or the run's end.
std::optional<RunResult> ComparisonRun::ComparePairs(Prepared& prepared,
                                                    std::optional<RunOutcome>& found) {
  PairSource& source = *prepared.source;
  ProgressMeter meter(host_);
  source.CountTotals(meter);
  // Comes before FoldersAtPlaces is made, which counts on from this value; a resumed run does not
  // begin at 0.
  processed_ = source.Resume();
  const bool writing = options_.sums == RunOptions::Sums::kWrite;
  const bool checking = options_.sums == RunOptions::Sums::kCheck;
  // With 0 jobs the number is chosen from the folders. A run with sums reads just one tree, so
  // that tree is passed for both sides: the control tree when writing, the controlled one when
  // checking. Returning from this function destroys pairs, which stops the reads and joins the
  // workers.
  OrderedComparison pairs(
      jobs_ != 0 ? jobs_
                 : AutomaticJobs(checking ? folders_.controlled : folders_.control,
                                 writing ? folders_.control : folders_.controlled),
      host_.KeepGoing(), options_.sums == RunOptions::Sums::kNone ? nullptr : options_.digests);
  // Runs on this thread while TakeHead reads or waits. Passing the stop on to pairs makes TakeHead
  // return soon instead of finishing a big file.
  const std::function<void()> pulse = [this, &meter, &pairs] {
    host_.Pulse();
    if (host_.StopAsked()) pairs.Stop();
    meter.Moved(pairs.HeadCompared());
  };
  ExtrasAtPlaces extras(prepared.extras);
  FoldersAtPlaces folders(processed_);
  bool source_done = false;
  for (;;) {
    host_.BetweenPairs();
    if (!source_done) source_done = !Fill(source, pairs, folders);
    // Worked out after the filling, when an empty window really means that nothing more will come.
    // It releases the extras whose place lies beyond the last entry.
    const bool all_done = source_done && pairs.Empty() && folders.Empty();
    // Several extras can share a place, and they are told before the entry that follows them. They
    // leave processed_ alone, so the places of later entries hold.
    while (const Extra* extra = extras.Due(processed_, all_done)) {
      if (auto told = ReportFinding(ExtraFinding(*extra), kSeparator + extra->relative, prepared,
                                    found)) {
        return told;
      }
    }
    if (host_.StopAsked()) return Stopped();
    // A folder record due now stands before the head pair in the source's order, so it is asked
    // for first; otherwise the head pair is the next entry.
    if (const std::optional<std::string> folder = folders.Due(processed_)) {
      ++processed_;
      const RunFinding finding = LackedFolderFinding(folders_.controlled, *folder);
      if (auto told = ReportFinding(finding, *folder, prepared, found)) return told;
    } else if (!pairs.Empty()) {
      if (auto ended = TakeHeadPair(prepared, pairs, pulse, meter, found)) return ended;
    } else if (const std::optional<RunFinding> leftover = source.Leftover()) {
      ++processed_;
      const std::string relative = kSeparator + leftover->relative;
      meter.Begin(relative, {});
      meter.End();
      if (auto told = ReportFinding(*leftover, relative, prepared, found)) return told;
    } else {
      return std::nullopt;
    }
  }
}

std::optional<RunResult> ComparisonRun::TakeHeadPair(Prepared& prepared, OrderedComparison& pairs,
                                                    const std::function<void()>& pulse,
                                                    ProgressMeter& meter,
                                                    std::optional<RunOutcome>& found) {
  // Raised before the comparison, so the caption numbers the pair being read and a finding's place
  // lies behind it.
  ++processed_;
  const PairPaths& head = pairs.Head();
  // A copy, because head refers to a slot of the window and TakeHead takes the pair off it, while
  // the path is still needed afterwards.
  const std::string relative = head.relative;
  host_.SetCaption(ProgressText(relative, processed_));
  host_.RepaintNow();
  // A pair may come without a control path; its controlled file is then the one measured.
  meter.Begin(relative, head.control.empty() ? head.controlled : head.control);
  Sha256Digest digest;
  const FileComparison comparison = pairs.TakeHead(pulse, &digest);
  // Looked at before the outcome: a stopped pair comes back as kStopped, which is not equal and
  // would otherwise be reported as a finding.
  if (host_.StopAsked()) return Stopped();
  meter.End();
  if (comparison.result != Comparison::kEqual) {
    return ReportFinding(prepared.source->Finding(comparison, relative), relative, prepared, found);
  }
  ++counts_.equal;
  if (prepared.manifest == nullptr) return std::nullopt;
  // The digest TakeHead filled in is recorded in the order of the pairs. A record that cannot be
  // added ends the run as trouble.
  if (Refused why = prepared.manifest->Add(Below(relative), digest)) return Trouble(std::move(*why));
  return std::nullopt;
}

RunResult ComparisonRun::Conclude(Prepared& prepared, const std::optional<RunOutcome>& found) {
  // Asked first, so that a source that did not deliver what it should ends in trouble before a
  // manifest is committed, the list removed or success announced.
  if (Refused why = prepared.source->Unfinished(processed_)) return Trouble(std::move(*why));
  if (prepared.manifest != nullptr) {
    if (Refused why = prepared.manifest->Commit(found.has_value(), processed_, folders_.control)) {
      return Trouble(std::move(*why));
    }
  } else if (found) {
    // The findings were told one by one as they came, so no box follows. The list stays, since its
    // removal lies below this return.
    host_.SetWaitPointer(false);
    return Ended(*found, {});
  }
  // Only this run's own list goes: another run may have put its own there.
  // A list that outlives a successful run misleads no one.
  native::FileId at_path;
  // The file now at the path must be the one this run listed to. If it cannot be identified, it is
  // left alone.
  if (prepared.walked && !native::Identify(list_path_, at_path) &&
      at_path == prepared.listed.id) {
    native::RemoveFile(list_path_);
  }
  if (prepared.manifest != nullptr) {
    return EndWithMessage(RunOutcome::kSuccess, texts::kSumsWritten + std::to_string(processed_));
  }
  return EndWithMessage(RunOutcome::kSuccess, texts::kAllEqual);
}

// Ends a run its host stopped: nothing more is said.
RunResult ComparisonRun::Stopped() {
  host_.SetWaitPointer(false);
  return Ended(RunOutcome::kStopped, {});
}

}  // namespace mirvel
