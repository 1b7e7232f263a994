/*
 * Turns a kept list or a set of named paths into the pairs a run compares, and turns each
 * comparison's result into a finding, a label text and progress figures. A source gives its
 * totals, then hands out through Next either a pair or a folder the copy lacks, until Next returns
 * false. That false covers a normal end and a failure alike, so Unfinished has to be asked
 * afterwards before a run may count as complete. Relative paths may carry a leading separator on
 * the way; Below strips it wherever a finding or the progress shows one.
 */
#include "compare/run_pieces.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <utility>

#include "compare/exclusions.h"
#include "compare/extras.h"
#include "compare/named_pairs.h"
#include "compare/system/native_fs.h"
#include "compare/texts.h"

namespace mirvel {
namespace {

// A path on one line of the label: a line break in a name shows as "?".
std::string OneLine(std::string path) {
  std::replace_if(path.begin(), path.end(), [](char c) { return c == '\r' || c == '\n'; }, '?');
  return path;
}

std::string BytesText(std::uint64_t count) { return GroupedDigits(count) + texts::kBytesUnit; }

// How a pair that is not equal differs; "" for a pair that is not different.
std::string DifferenceText(const FileComparison& comparison) {
  if (comparison.result != Comparison::kDifferent) return {};
  const Difference& difference = comparison.difference;
  // For a control file of 1500 bytes and a copy of 1200, the text says shorter and gives "1 200"
  // before "1 500": the copy's length comes first.
  switch (difference.kind) {
    case Difference::Kind::kLength:
      return (difference.controlled_length < difference.control_length ? texts::kShorter
                                                                        : texts::kLonger) +
             BytesText(difference.controlled_length) + texts::kLengthOf +
             BytesText(difference.control_length);
    case Difference::Kind::kBytes: return texts::kFromByte + GroupedDigits(difference.first);
    case Difference::Kind::kFolder: return texts::kFolderInCopy;
    case Difference::Kind::kOtherKind: return texts::kOtherKindInCopy;
    case Difference::Kind::kDigest: return texts::kOtherDigest;
    case Difference::Kind::kUnknown: break;
  }
  return {};
}

// For a file the copy lacks: the topmost folder above it that the copy
// lacks too, or holds a file in the place of. A folder that cannot be told
// leaves the finding a file's.
void FindLackingFolder(const std::string& controlled, RunFinding& finding) {
  const std::string& relative = finding.relative;
  // Walks the folders from the top down, so the first one that is not a directory is the topmost.
  // For "a/b/c.txt" it tests "a", then "a/b", and never the file itself, since no separator
  // follows it. If "a" is there and "a/b" is not, lacking becomes 3.
  for (std::size_t end = relative.find(kSeparator); end != std::string::npos;
       end = relative.find(kSeparator, end + 1)) {
    if (end == 0) continue;
    std::error_code error;
    const auto status = std::filesystem::status(
        native::SystemPath(JoinPath(controlled, relative.substr(0, end))), error);
    if (status.type() == std::filesystem::file_type::directory) continue;
    // The not_found type is tested before the error, because a status call may report a missing
    // path with an error code set as well. Other failures, such as a folder that may not be
    // searched, leave lacking at 0.
    if (status.type() == std::filesystem::file_type::not_found ||
        (!error && status.type() != std::filesystem::file_type::unknown)) {
      finding.lacking = end;
      finding.file_in_place = status.type() != std::filesystem::file_type::not_found;
    }
    return;
  }
}

// Whether a comparison found the control file missing.
bool ControlMissing(const FileComparison& comparison) {
  // A file standing where a parent folder should be gives not_a_directory, which means the path
  // does not exist just as much as the plain error does.
  return comparison.side == Side::kControl &&
         (comparison.error == std::errc::no_such_file_or_directory ||
          comparison.error == std::errc::not_a_directory);
}

}  // namespace

// The result is a view into the argument, so it must not outlive the text passed in. A text of
// separators alone gives an empty view.
std::string_view Below(std::string_view relative) {
  const std::size_t begin = relative.find_first_not_of(kSeparator);
  return begin == std::string_view::npos ? std::string_view{} : relative.substr(begin);
}

std::string JoinPath(const std::string& directory, const std::string& relative) {
  // Exactly one separator ends up between the two parts: "/data//" and "/x/y" give "/data/x/y".
  // The root "/" is trimmed to nothing and gets its separator back below. An empty directory takes
  // the same way and yields a path from the root, so a caller for whom empty means "not given"
  // must test that first.
  const std::size_t end = directory.find_last_not_of(kSeparator);
  std::string joined = end == std::string::npos ? std::string{} : directory.substr(0, end + 1);
  joined += kSeparator;
  joined += Below(relative);
  return joined;
}

std::uint64_t Length(const std::string& path) {
  std::error_code error;
  const std::uintmax_t length = std::filesystem::file_size(native::SystemPath(path), error);
  // A file whose length cannot be had counts as 0 bytes; its pair still goes on to be compared and
  // reported.
  return error ? 0 : length;
}

std::string TroubleText(const char* what, const std::string& path, const std::error_code& error,
                        const std::string& tree) {
  std::string text = what;
  for (const std::string& line : {path, tree}) {
    if (line.empty()) continue;
    text += '\n';
    text += OneLine(line);
  }
  if (error) {
    text += '\n';
    text += native::Reason(error);
  }
  text += '\n';
  text += texts::kNotCompared;
  return text;
}

std::string ProgressText(const std::string& relative, std::uint64_t count) {
  return std::string(texts::kProcessing) + "\n[" + OneLine(relative) + "]\n" +
         texts::kProcessedCount + std::to_string(count) + ")";
}

bool ExcludesPath(const Exclusions* exclusions, const std::string& relative) {
  if (exclusions == nullptr || exclusions->Empty()) return false;
  // With "a/b/c" the rules are asked about "a" and "a/b" as folders, then about the whole path as
  // a file, so excluding a folder covers everything below it. The path is expected without a
  // leading separator, which would make the first folder asked about an empty name.
  for (std::size_t end = relative.find(kSeparator); end != std::string::npos;
       end = relative.find(kSeparator, end + 1)) {
    if (exclusions->Excludes(std::string_view(relative).substr(0, end), true)) return true;
  }
  return exclusions->Excludes(relative, false);
}

void ProgressMeter::Listed(const ListedFile& listed, const std::vector<ListGap>& unheld,
                           std::uint64_t taken) {
  if (!on_) return;
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;
  std::uint64_t read = 0;
  ListReader list(listed.file, listed.form, &unheld);
  for (std::string path; list.Next(path);) {
    if (list.Fault() != NameFault::kFolderNotInCopy) {  // a folder's record is no file
      ++files;
      bytes += Length(path);
      // taken counts entries, folder records included, while files_done counts files alone. With
      // taken 3 and the entries file of 10 bytes, folder, file of 20, file of 30, the meter starts
      // at 2 of 3 files and 30 of 60 bytes.
      if (read < taken) ++progress_.files_done;
    }
    if (++read == taken) progress_.bytes_done = bytes;
  }
  Totals(files, bytes);
}

void ProgressMeter::Totals(std::uint64_t files, std::uint64_t bytes) {
  if (!on_) return;
  progress_.files_total = files;
  progress_.bytes_total = bytes;
  host_.Progress(progress_);
}

void ProgressMeter::Begin(const std::string& relative, const std::string& path) {
  if (!on_) return;
  progress_.relative = Below(relative);
  // The bytes done so far are the base for this pair: Moved is given the count since the pair's
  // start, not since its last call. Begin must therefore come before Moved and End.
  pair_start_ = progress_.bytes_done;
  pair_length_ = Length(path);
  host_.Progress(progress_);
}

void ProgressMeter::Moved(std::uint64_t compared) {
  if (!on_) return;
  progress_.bytes_done = pair_start_ + compared;
  host_.Progress(progress_);
}

void ProgressMeter::End() {
  if (!on_) return;
  ++progress_.files_done;
  // The pair's whole length is added even when the comparison ended at an early difference, so the
  // figure does not lag behind for the rest of the run.
  progress_.bytes_done = pair_start_ + pair_length_;
  progress_.relative.clear();
  host_.Progress(progress_);
}

RunFinding PairFinding(const FileComparison& comparison, const std::string& relative,
                       const std::string* controlled) {
  // Trouble is the starting point, so a failure that fits no case below is never taken for a
  // missing file. A control file that has vanished stays trouble too; only the controlled side can
  // be missing in the copy.
  RunOutcome outcome = RunOutcome::kTrouble;
  if (comparison.result == Comparison::kDifferent) {
    outcome = RunOutcome::kMismatch;
  } else if (comparison.side == Side::kControlled &&
             (comparison.error == std::errc::no_such_file_or_directory ||
              comparison.error == std::errc::not_a_directory)) {
    outcome = RunOutcome::kMissingInCopy;
  }
  RunFinding finding{outcome, std::string(Below(relative)), {}};
  if (const char* line = KindOf(outcome).line) {
    finding.reason = line;
  } else {
    finding.reason = comparison.side == Side::kControl ? texts::kControlUnreadable
                                                       : texts::kControlledUnreadable;
    finding.reason += native::Reason(comparison.error);
  }
  finding.difference = DifferenceText(comparison);
  // Without a controlled folder there is no tree to look in, and lacking stays 0.
  if (outcome == RunOutcome::kMissingInCopy && controlled != nullptr) {
    FindLackingFolder(*controlled, finding);
  }
  return finding;
}

RunFinding LackedFolderFinding(const std::string& controlled, const std::string& relative) {
  RunFinding finding{RunOutcome::kMissingInCopy, std::string(Below(relative)),
                     texts::kFolderMissingInCopy};
  FindLackingFolder(controlled, finding);
  return finding;
}

bool CopyLacks(const std::string& controlled, std::string_view relative) {
  std::error_code error;
  return !StillInCopy(controlled, std::string(relative), error);
}

LinkedCopy CopyAt(const std::string& controlled, std::string_view relative,
                  std::string_view first) {
  if (CopyLacks(controlled, relative)) return LinkedCopy::kNothing;
  native::ResolvedDirectory at;
  native::ResolvedDirectory there;
  // ResolveDirectory gives a true value on failure. The two places are the same when their
  // identities match, whatever names or links lead there; a file, or a folder that cannot be
  // resolved, counts as something else.
  if (native::ResolveDirectory(JoinPath(controlled, std::string(relative)), at) ||
      native::ResolveDirectory(JoinPath(controlled, std::string(first)), there) ||
      at.id != there.id) {
    return LinkedCopy::kOther;
  }
  return LinkedCopy::kSame;
}

RunFinding PairSource::Finding(const FileComparison& comparison,
                               const std::string& relative) const {
  return PairFinding(comparison, relative, &controlled_);
}

ListSource::ListSource(const ListedFile& listed, const std::vector<ListGap>& gaps,
                       std::string control, std::string controlled, std::string list_path,
                       const RunPlace* from)
    : PairSource(std::move(controlled)),
      listed_(listed),
      gaps_(gaps),
      control_(std::move(control)),
      list_path_(std::move(list_path)),
      kept_(from != nullptr),
      taken_(kept_ ? from->taken : 0),
      read_again_(listed.digest.Restarted()),
      list_(listed.file, listed.form, &gaps, kept_ ? &read_again_ : nullptr) {}

void ListSource::CountTotals(ProgressMeter& meter) { meter.Listed(listed_, gaps_, taken_); }

// What the earlier run compared is passed over, and its finding stands.
std::uint64_t ListSource::Resume() {
  // The entries are read through the same reader that Next uses, which leaves it at the first one
  // not yet compared. The result is below taken_ when the list ends early. Unfinished measures the
  // processed count against all the list's entries, so those passed over here have to be included
  // in it.
  std::uint64_t passed = 0;
  for (std::string line; passed < taken_ && list_.Next(line);) ++passed;
  return passed;
}

bool ListSource::Next(PairPaths& pair, std::optional<std::string>& folder) {
  std::string line;
  if (!list_.Next(line)) return false;
  if (list_.Fault() == NameFault::kFolderNotInCopy) {
    SplitFirst(line, control_);
    folder = std::move(line);
    return true;
  }
  // SplitFirst cuts at the first occurrence wherever it is, so the line must be known to begin
  // with the control folder before it is cut. A line that does not is kept in foreign_ and ends
  // the reading, and Unfinished then names it.
  if (line.compare(0, control_.size(), control_) != 0) {
    foreign_ = std::move(line);
    return false;
  }
  // A path the list could not hold is compared at its place as any other.
  std::string control_path = line;
  // With control "/src" and copy "/dst", the line "/src/a/b" is cut to "/a/b" and gives the copy's
  // path "/dst/a/b". The control path is saved first because the cut changes line.
  SplitFirst(line, control_);
  std::string controlled_path = controlled_.empty() ? std::string{} : JoinPath(controlled_, line);
  pair = {std::move(control_path), std::move(controlled_path), std::move(line), {}};
  return true;
}

Refused ListSource::Unfinished(std::uint64_t processed) const {
  // The most exact cause goes first: a foreign line or a read error also leaves the count short,
  // and would otherwise be reported as a changed list. A list of 10 lines with 2 gaps is complete
  // at 12 processed.
  if (foreign_) return TroubleText(texts::kForeignLine, *foreign_, {});
  if (const std::error_code error = list_.Error()) {
    return TroubleText(texts::kListUnreadable, list_path_, error);
  }
  const bool changed = kept_ && !(read_again_ == listed_.digest);
  if (changed || processed != listed_.lines + gaps_.size()) {
    return TroubleText(texts::kListChanged, list_path_, {});
  }
  return std::nullopt;
}

NamedSource::NamedSource(std::vector<std::string> named, std::string control,
                         std::string controlled, std::string list_path)
    : PairSource(std::move(controlled)),
      named_(std::move(named)),
      control_(std::move(control)),
      list_path_(std::move(list_path)) {}

void NamedSource::CountTotals(ProgressMeter& meter) {
  std::uint64_t bytes = 0;
  // Measuring costs a file system query for each path, so it is left out when no one wants
  // progress.
  if (meter.On()) {
    for (const std::string& relative : named_) bytes += Length(JoinPath(control_, relative));
  }
  meter.Totals(named_.size(), bytes);
}

bool NamedSource::Next(PairPaths& pair, std::optional<std::string>& folder) {
  if (next_ == named_.size()) return false;
  const std::string& relative = named_[next_++];
  native::ResolvedDirectory control_folder;
  // A named path that is a folder in the control tree, with nothing at its place in the copy, is
  // handed out as a lacked folder instead of a pair.
  if (!native::ResolveDirectory(JoinPath(control_, relative), control_folder) &&
      CopyLacks(controlled_, relative)) {
    // The closing separator makes FindLackingFolder test the named folder itself and not just
    // those above it.
    folder = kSeparator + relative + kSeparator;
    return true;
  }
  pair = {JoinPath(control_, relative), JoinPath(controlled_, relative), kSeparator + relative, {},
          false};
  return true;
}

// A named path the control tree does not hold is said to be so.
RunFinding NamedSource::Finding(const FileComparison& comparison,
                                const std::string& relative) const {
  RunFinding finding = PairSource::Finding(comparison, relative);
  // Only the wording changes; the outcome stays trouble.
  if (ControlMissing(comparison)) finding.reason = texts::kNotInControl;
  return finding;
}

Refused NamedSource::Unfinished(std::uint64_t processed) const {
  if (processed != named_.size()) return TroubleText(texts::kListChanged, list_path_, {});
  return std::nullopt;
}

Refused NamedPairs(const std::string& tree, const RunOptions& options,
                   std::vector<std::string>& pairs, std::uint64_t& excluded) {
  // A check of no pair is no check.
  if (options.named->empty()) return TroubleText(texts::kNamedNothing, options.named_from, {});
  std::set<std::string> seen;
  for (const NamedPath& named : *options.named) {
    // Refusal comes before the duplicate and exclusion tests, so one unusable path ends the run
    // even if it would have been skipped. pairs may then be partly filled and unsorted.
    if (const char* refused = Refusal(tree, named.relative)) {
      std::string where = options.named_from;
      if (named.line != 0) {
        where += (where.empty() ? "" : ", ") + std::string(texts::kNamedLine) +
                 std::to_string(named.line);
      }
      return TroubleText(refused, where.empty() ? named.relative : where + ": " + named.relative,
                         {});
    }
    // Paths that FoldCase makes equal count once, under the first spelling given. This precedes
    // the exclusions, so a repeated path is not counted as excluded twice.
    if (!seen.insert(native::FoldCase(named.relative)).second) continue;
    if (ExcludesPath(options.exclusions, named.relative)) {
      ++excluded;
      continue;
    }
    pairs.push_back(named.relative);
  }
  std::sort(pairs.begin(), pairs.end(), ListedBefore);
  return std::nullopt;
}

}  // namespace mirvel
