// The comparison run behind the start button, apart from any window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "compare/file_compare.h"
#include "compare/list_file.h"
#include "compare/system/native_fs.h"

namespace mirvel {

class Exclusions;
class RootPassOver;
struct ListingHooks;
class OrderedComparison;
class ProgressMeter;
struct RunFinding;
struct RunProgress;

// What a run tells its window, or whatever stands in for one. Every hook
// does nothing by default: a host overrides those it shows. Texts are UTF-8;
// paths are the names' own bytes. Every call comes on the thread of
// ComparisonRun::Execute.
class RunHost {
 public:
  virtual ~RunHost() = default;

  // Hourglass while true, the default pointer while false.
  virtual void SetWaitPointer(bool /*wait*/) {}
  // A modal box with an OK button and the exclamation-mark icon.
  virtual void ShowMessage(const std::string& /*text*/) {}
  // The message label: its text, then its repaint without servicing events.
  virtual void SetCaption(const std::string& /*text*/) {}
  virtual void RepaintNow() {}
  // Called now and then while a pair is compared. A host may pay a repaint
  // it owes here; it must not service events.
  virtual void Pulse() {}
  // Processes pending events; the listing calls it once per directory.
  virtual void ServiceEvents() {}

  // Keep-going mode, which the window never asks for: each pair that is not
  // equal, or cannot be read, goes to Finding instead of ending the run, and
  // the run goes on to the end of the list.
  virtual bool KeepGoing() { return false; }
  virtual void Finding(const RunFinding&) {}
  // Progress in files and bytes. When WantsProgress is true the run measures
  // the listed files' length after the listing, and calls Progress then,
  // before and after each pair, and now and then while a pair is compared.
  virtual bool WantsProgress() { return false; }
  virtual void Progress(const RunProgress&) {}
  // Whether the run is to end now. Asked before each pair and now and then
  // while one is compared; once true it stays true.
  virtual bool StopAsked() { return false; }
  // Called between pairs, before the next is opened: a host may hold the
  // run here, a pause, and work on this thread meanwhile; the run goes on
  // with its next pair when it returns.
  virtual void BetweenPairs() {}
};

// The two directories a run compares, used exactly as given: the window
// trims its boxes first (DirectoryText). An empty text is a directory not
// given.
struct RunFolders {
  std::string control;
  std::string controlled;
};

// How a run ended.
enum class RunOutcome {
  kNoControlText,     // the control box was blank
  kNoControlledText,  // the controlled box was blank
  kSuccess,           // every listed pair matched
  kMismatch,          // a pair differs in length or bytes
  kMissingInCopy,     // a controlled file does not exist
  kExtraInCopy,       // a file or folder only the copy holds
  kTrouble,           // the check could not be made: listing, list or read failure
  kStopped,           // the host asked the run to end: what was not reported was not checked
};

// A pair that is not equal, in keep-going mode.
struct RunFinding {
  RunOutcome outcome;    // kMismatch, kMissingInCopy, kExtraInCopy, or kTrouble: a file could not be read
  std::string relative;  // below the control directory, without a leading separator
  std::string reason;    // the label's last line for the pair
  // For kMissingInCopy: the copy lacks the whole folder that relative's
  // first lacking bytes name, the topmost folder it lacks (0 when the file's
  // own folder is there), or holds a file in that folder's place.
  std::size_t lacking = 0;
  bool file_in_place = false;
  // For kMismatch, how the pair differs: both lengths, the first byte that
  // differs, or what the copy holds in the file's place.
  std::string difference = {};
  bool operator==(const RunFinding&) const = default;
};

// How many pairs a run found equal, and its findings of each kind.
struct RunCounts {
  std::uint64_t equal = 0;
  std::uint64_t differs = 0;
  std::uint64_t missing = 0;
  std::uint64_t unreadable = 0;  // and paths the list could not hold
  std::uint64_t extra = 0;
  bool operator==(const RunCounts&) const = default;
};

// A path below the control folder that the caller names for a run of those
// pairs alone.
struct NamedPath {
  std::string relative;
  std::uint64_t line = 0;  // where the caller's list named it, from 1; 0 when not from a list
};

// Where a run that stopped on a finding left its kept list, for a run that
// takes the list up after it (ComparisonRun::ExecuteFrom).
struct RunPlace {
  std::string list_path;
  native::FileId list_id;      // the list the run wrote there
  ListDigest list_digest;      // of every byte it wrote
  std::vector<ListGap> unlisted;  // the paths it could not hold, each at its place
  std::uint64_t entries = 0;   // the list's lines and those paths, in the run's order
  std::uint64_t taken = 0;     // entries compared, the finding's the last of them
  RunOutcome found = RunOutcome::kMismatch;  // the finding's outcome
};

struct RunResult {
  RunOutcome outcome = RunOutcome::kTrouble;
  // The run's last word: the text of its closing message box, or the
  // label's text for a pair that did not match or could not be read.
  std::string last_word;
  std::uint64_t processed = 0;  // pairs taken from the list
  bool list_met_in_tree = false;  // the listing ended the run on meeting its own list
  std::uint64_t excluded = 0;     // entries the exclusions left out
  // The system's own names at a drive root that a tree is, passed over by
  // the listing: never compared, so the host must say so.
  std::vector<std::string> passed_over = {};
  // The paths the list file could not hold, each at its place: a reader of
  // the kept list given them (ListReader) takes them in the run's order.
  std::vector<ListGap> unlisted{};
  // A run that stopped on a pair: that finding, and where its list goes on.
  std::optional<RunFinding> finding{};
  RunPlace place{};
  // A run from a place found another list, or none, at the list's path:
  // nothing was compared.
  bool list_not_kept = false;
  RunCounts counts{};
};

// What a finding of one kind is called, once for every reader: its word in
// mirvel-check --all's record, what the findings window's row says it is,
// the label's last line for a pair of that kind when one line says it, and
// what the record adds after the path, plain and verbose.
struct FindingKind {
  enum class Tail { kNone, kReason, kDifference };
  RunOutcome outcome;
  const char* record;  // "differs", "missing", "extra" or "unreadable"
  const char* row;
  const char* line;  // nullptr when the reason says more
  Tail plain;
  Tail verbose;
};
// The kinds of kMismatch, kMissingInCopy, kExtraInCopy and kTrouble, the
// last for any other outcome.
const FindingKind& KindOf(RunOutcome outcome);
// Every kind, as KindOf gives them.
const std::vector<FindingKind>& FindingKinds();

// A finding as mirvel-check --all records it: its kind's word, a tab, the
// path, and its kind's tail after a tab: for "unreadable" the reason;
// verbose, also "differs" with its difference and "missing" with its
// reason. Without the record's end.
std::string FindingRecord(const RunFinding& finding, bool verbose = false);

// count in decimal digits, grouped by threes with blanks: "400 000 001".
std::string GroupedDigits(std::uint64_t count);

// Where a run stands.
struct RunProgress {
  std::uint64_t files_done = 0;   // pairs compared to their end, equal or not
  std::uint64_t files_total = 0;  // files listed
  // The control lengths of the pairs ended, equal or not, and the current
  // pair's control bytes compared so far.
  std::uint64_t bytes_done = 0;
  std::uint64_t bytes_total = 0;  // the listed control files' lengths just after the listing
  std::string relative;           // the pair being compared, as in RunFinding; "" between pairs
};

// What mirvel-check may add to a run; a window asks for the extras only.
struct RunOptions {
  // Files and folders left out of the listing and of the extras.
  const Exclusions* exclusions = nullptr;
  // Also what only the copy holds: each folder's after that folder's pairs.
  bool extras = false;
  // A manifest instead of a pair check: kWrite hashes the control tree's
  // files into it (the controlled folder is not given), kCheck the
  // controlled tree's files against it (the control folder is not given).
  enum class Sums { kNone, kWrite, kCheck } sums = Sums::kNone;
  std::string manifest;
  DigestMaker digests = nullptr;  // for a manifest: the hashing seam's
  // The list's form. In TREE.DAT's, a path it cannot hold is left out of
  // the file and held in memory at its place (RunResult::unlisted), and
  // compared there as any other.
  ListForm list_form = ListForm::kLines;
  // Only these pairs, in the order the listing would give them, each once:
  // the tree is not listed, and nothing but them is read. None at all, or a
  // path that is absolute, holds "..", or leaves the tree through a link,
  // ends the run as one that could not be made, naming the path and where
  // named_from named it; one the tree does not hold is a finding of its
  // own. With kCheck, only the manifest's lines they name, in its order.
  // Not with extras or kWrite.
  const std::vector<NamedPath>* named = nullptr;
  std::string named_from;
};

// One press of the start button: checks the two folders and the list path,
// lists the control tree into the list file at list_path, written afresh,
// reads it back and compares pair by pair. The list is deleted after success
// and kept after a mismatch. Whatever goes wrong ends the run as kTrouble,
// never as kSuccess. In keep-going mode a run with findings ends with
// kTrouble when a pair could not be read, else with the first finding's
// outcome, and with no last word: the findings have said it. jobs is how
// many files are read at once, 0 for the automatic count; whatever it is,
// pairs are reported in list order and every host call happens on the
// thread of Execute.
class ComparisonRun {
 public:
  ComparisonRun(RunHost& host, RunFolders folders, std::string list_path, unsigned jobs = 0,
                RunOptions options = {});
  RunResult Execute();
  // Takes up the list a run without options kept, after the entries it
  // compared: nothing before place.taken is compared again, and the list is
  // never removed (that run's finding stands). The list's path must name
  // the very list that run wrote, every byte as written, else nothing is
  // compared and the result says list_not_kept: the list is read whole
  // through one descriptor before any line of it is used, and read again
  // through it for the pairs, whose end is trouble when that read differs.
  // A run that finds nothing more ends with place.found.
  RunResult ExecuteFrom(const RunPlace& place);

 private:
  struct Prepared;
  // Execute, or ExecuteFrom from.
  RunResult Guarded(const RunPlace* from);
  RunResult PrepareCompareConclude(const RunPlace* from);

  // Refuses blank or unusable folders and a list (or a manifest to write)
  // inside either tree, then prepares the pairs of the run's kind: the tree
  // listed, the named pairs, or the manifest to check. The run's end when it
  // cannot go on.
  std::optional<RunResult> Prepare(Prepared& prepared);
  std::optional<RunResult> PrepareListed(Prepared& prepared);
  std::optional<RunResult> PrepareNamed(Prepared& prepared);
  std::optional<RunResult> PrepareManifestWrite(Prepared& prepared);
  std::optional<RunResult> PrepareManifestCheck(Prepared& prepared);
  // Refuses blank or unusable folders as Prepare does, then opens the list
  // place names into prepared.
  std::optional<RunResult> Reopen(const RunPlace& place, Prepared& prepared);
  // The pieces the preparations share: the refusal of blank or unusable
  // folders and of a list inside either tree; the listing of tree into the
  // list; the system names it passed over, and those the copy's walk did.
  std::optional<RunResult> RefuseFolders();
  std::optional<RunResult> ListTree(const std::string& tree, const ListingHooks& hooks,
                                    Prepared& prepared);
  void NotePassedOver(const RootPassOver& listed, const RootPassOver* copy);

  // Compares (or hashes) the pairs in their source's order until the source
  // ends, or a pair that is not equal, or an extra, ends the run (its end is
  // returned), or the host stops it. found: the outcome a keep-going run's
  // findings, or the run taken up, end with.
  std::optional<RunResult> ComparePairs(Prepared& prepared, std::optional<RunOutcome>& found);
  // Compares the window's head pair: its finding, or an equal pair fed to
  // the manifest being written.
  std::optional<RunResult> TakeHeadPair(Prepared& prepared, OrderedComparison& pairs,
                                        const std::function<void()>& pulse, ProgressMeter& meter,
                                        std::optional<RunOutcome>& found);
  // The end of a run whose pairs were compared to their end: trouble when
  // the source was not read whole, else the findings' outcome or success,
  // which removes this run's list and puts a manifest written in place.
  RunResult Conclude(Prepared& prepared, const std::optional<RunOutcome>& found);
  // The run's end for a finding in first-finding mode, the label the pair at
  // relative's with the finding's reason, and where its list goes on; in
  // keep-going mode the host's Finding, and nothing.
  std::optional<RunResult> ReportFinding(const RunFinding& finding, const std::string& relative,
                                         const Prepared& prepared,
                                         std::optional<RunOutcome>& found);
  // The run's end with its last word, what it processed, left out and kept.
  RunResult Ended(RunOutcome outcome, std::string text);
  RunResult EndWithMessage(RunOutcome outcome, std::string text);
  RunResult Trouble(std::string text);
  RunResult Stopped();

  RunHost& host_;
  const RunFolders folders_;
  const std::string list_path_;
  const unsigned jobs_;
  const RunOptions options_;
  std::uint64_t processed_ = 0;
  std::uint64_t excluded_ = 0;
  RunCounts counts_;
  std::vector<std::string> passed_over_;
  std::vector<ListGap> unlisted_;  // of the listing, for the pairs and the result
};

// Ends on host a run that an exception cut short, for want of memory or of
// a thread say, as one that could not be made (kTrouble): the label says so
// and the box says why. Execute ends so itself; this is for whoever runs it.
RunResult CutShort(RunHost& host, std::exception_ptr failure);

// A box's text as the window hands it to the run: blanks at both ends removed.
std::string DirectoryText(const std::string& box);

// Cuts text at the first occurrence of separator: returns what precedes it
// and leaves in text what follows it. When there is nothing to cut (either
// argument empty, or no occurrence) returns "" and leaves text unchanged.
std::string SplitFirst(std::string& text, const std::string& separator);

}  // namespace mirvel
