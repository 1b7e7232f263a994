#include "compare/run.h"

#include <algorithm>
#include <cerrno>
#include <deque>
#include <filesystem>
#include <functional>
#include <new>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "compare/exclusions.h"
#include "compare/extras.h"
#include "compare/file_compare.h"
#include "compare/list_file.h"
#include "compare/manifest.h"
#include "compare/named_pairs.h"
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

  bool On() const { return on_; }
  // After the listing: the totals, from the list read once more, and the
  // paths it could not hold. A run that takes up a list after taken
  // entries starts with them done.
  void Listed(const ListedFile& listed, const std::vector<ListGap>& unheld,
              std::uint64_t taken = 0) {
    if (!on_) return;
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;
    std::uint64_t read = 0;
    ListReader list(listed.file, listed.form, &unheld);
    for (std::string path; list.Next(path);) {
      if (list.Fault() != NameFault::kFolderNotInCopy) {  // a folder's record is no file
        ++files;
        bytes += Length(path);
        if (read < taken) ++progress_.files_done;
      }
      if (++read == taken) progress_.bytes_done = bytes;
    }
    Totals(files, bytes);
  }
  void Totals(std::uint64_t files, std::uint64_t bytes) {
    if (!on_) return;
    progress_.files_total = files;
    progress_.bytes_total = bytes;
    host_.Progress(progress_);
  }
  // A pair begins; path is the file whose bytes count.
  void Begin(const std::string& relative, const std::string& path) {
    if (!on_) return;
    progress_.relative = Below(relative);
    pair_start_ = progress_.bytes_done;
    pair_length_ = Length(path);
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

// A path on one line of the label: a line break in a name shows as "?".
std::string OneLine(std::string path) {
  std::replace_if(path.begin(), path.end(), [](char c) { return c == '\r' || c == '\n'; }, '?');
  return path;
}

std::string ProgressText(const std::string& relative, std::uint64_t count) {
  return std::string(texts::kProcessing) + "\n[" + OneLine(relative) + "]\n" +
         texts::kProcessedCount + std::to_string(count) + ")";
}

// A box text for a check that could not be made: what, where (a path, and
// the tree concerned when there is one), why.
std::string TroubleText(const char* what, const std::string& path, const std::error_code& error,
                        const std::string& tree = {}) {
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
  line += native::Reason(comparison.error);
  return RunOutcome::kTrouble;
}

std::string BytesText(std::uint64_t count) { return GroupedDigits(count) + texts::kBytesUnit; }

// How a pair that is not equal differs, or "".
std::string DifferenceText(const FileComparison& comparison) {
  if (comparison.result != Comparison::kDifferent) return {};
  const Difference& difference = comparison.difference;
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
  for (std::size_t end = relative.find(kSeparator); end != std::string::npos;
       end = relative.find(kSeparator, end + 1)) {
    if (end == 0) continue;
    std::error_code error;
    const auto status =
        std::filesystem::status(native::SystemPath(JoinPath(controlled, relative.substr(0, end))), error);
    if (status.type() == std::filesystem::file_type::directory) continue;
    if (status.type() == std::filesystem::file_type::not_found ||
        (!error && status.type() != std::filesystem::file_type::unknown)) {
      finding.lacking = end;
      finding.file_in_place = status.type() != std::filesystem::file_type::not_found;
    }
    return;
  }
}

// Whether the copy controlled holds nothing at relative, links followed.
bool CopyLacks(const std::string& controlled, std::string_view relative) {
  native::FileId id;
  const std::error_code error = native::Identify(JoinPath(controlled, std::string(relative)), id);
  return error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory;
}

// What the copy controlled holds at relative, the path of a folder link of
// the control tree, against its folder at first, where the link's target was
// first listed.
LinkedCopy CopyAt(const std::string& controlled, std::string_view relative,
                  std::string_view first) {
  if (CopyLacks(controlled, relative)) return LinkedCopy::kNothing;
  native::ResolvedDirectory at;
  native::ResolvedDirectory there;
  if (native::ResolveDirectory(JoinPath(controlled, std::string(relative)), at) ||
      native::ResolveDirectory(JoinPath(controlled, std::string(first)), there) ||
      at.id != there.id) {
    return LinkedCopy::kOther;
  }
  return LinkedCopy::kSame;
}

// The finding for an extra, its last line its reason.
RunFinding ExtraFinding(const Extra& extra) {
  switch (extra.kind) {
    case Extra::Kind::kFile: return {RunOutcome::kExtraInCopy, extra.relative, texts::kExtraFile};
    case Extra::Kind::kFolder: return {RunOutcome::kExtraInCopy, extra.relative, texts::kExtraFolder};
    case Extra::Kind::kUnreadable: break;
  }
  return {RunOutcome::kTrouble, extra.relative,
          texts::kCopyFolderUnreadable + native::Reason(extra.error)};
}

// A manifest to check, read through once before the check: every line must
// parse and end. Held open for the check's own pass.
struct Manifest {
  native::ReadOnlyFile file;
  std::uint64_t lines = 0;
  std::uint64_t kept = 0;   // lines checked: those the exclusions keep, and named when named
  std::uint64_t bytes = 0;  // the controlled files' lengths, when asked
};

// Whether the exclusions leave out the manifest's file at relative, or a
// folder above it.
bool ManifestExcludes(const Exclusions* exclusions, const std::string& relative) {
  if (exclusions == nullptr || exclusions->Empty()) return false;
  for (std::size_t end = relative.find(kSeparator); end != std::string::npos;
       end = relative.find(kSeparator, end + 1)) {
    if (exclusions->Excludes(std::string_view(relative).substr(0, end), true)) return true;
  }
  return exclusions->Excludes(relative, false);
}

// Reads the manifest at path through; "" or why the check cannot be made.
// names, when given, learns every name the exclusions keep; with
// count_bytes the controlled files' lengths are summed. named, when given,
// keeps only the lines it holds, and loses them: what is left the manifest
// does not hold.
std::string ReadManifest(const std::string& path, const std::string& controlled,
                         const Exclusions* exclusions, bool count_bytes, ManifestExtras* names,
                         Manifest& manifest, std::set<std::string>* named = nullptr) {
  if (const std::error_code error = manifest.file.Open(path)) {
    return TroubleText(texts::kSumsUnreadable, path, error);
  }
  if (!manifest.file.IsRegular()) {
    return TroubleText(texts::kSumsUnreadable, path, CompareError::kNotRegularFile);
  }
  ListReader reader(manifest.file, ListForm::kRawLines);
  Sha256Digest digest;
  std::string relative;
  for (std::string line; reader.Next(line);) {
    ++manifest.lines;
    if (!reader.Ended() || !ParseSumLine(line, digest, relative)) {
      return TroubleText(texts::kSumsMalformed, path + ":" + std::to_string(manifest.lines), {});
    }
    if (ManifestExcludes(exclusions, relative)) continue;
    if (named != nullptr && named->erase(relative) == 0) continue;
    ++manifest.kept;
    if (names != nullptr) names->Add(relative, manifest.kept);
    if (count_bytes) manifest.bytes += Length(JoinPath(controlled, relative));
  }
  if (const std::error_code error = reader.Error()) {
    return TroubleText(texts::kSumsUnreadable, path, error);
  }
  // Most often one cut to nothing: it vouches for no file.
  if (manifest.lines == 0) return TroubleText(texts::kSumsEmpty, path, {});
  return {};
}

// The paths named for a run of their pairs alone, once each, in the
// listing's order, less those the exclusions leave out (counted in
// excluded); or why one of them is refused, a box's text that names it and
// where from named it.
std::string NamedPairs(const std::string& tree, const RunOptions& options,
                       std::vector<std::string>& pairs, std::uint64_t& excluded) {
  // A check of no pair is no check.
  if (options.named->empty()) return TroubleText(texts::kNamedNothing, options.named_from, {});
  std::set<std::string> seen;
  for (const NamedPath& named : *options.named) {
    if (const char* refused = Refusal(tree, named.relative)) {
      std::string where = options.named_from;
      if (named.line != 0) {
        where += (where.empty() ? "" : ", ") + std::string(texts::kNamedLine) +
                 std::to_string(named.line);
      }
      return TroubleText(refused, where.empty() ? named.relative : where + ": " + named.relative,
                         {});
    }
    if (!seen.insert(native::FoldCase(named.relative)).second) continue;
    if (ManifestExcludes(options.exclusions, named.relative)) {
      ++excluded;
      continue;
    }
    pairs.push_back(named.relative);
  }
  std::sort(pairs.begin(), pairs.end(), ListedBefore);
  return {};
}

// Why a manifest cannot be written at path for the tree control, or "";
// else creates its fresh file.
std::string NoManifest(const std::string& path, const std::string& control, FreshFile& sums) {
  if (LiesInsideTree(path, control)) return TroubleText(texts::kSumsInTree, path, {}, control);
  std::error_code error;
  const auto at_path = std::filesystem::symlink_status(native::SystemPath(path), error);
  if (std::filesystem::exists(at_path) && !std::filesystem::is_regular_file(at_path)) {
    return TroubleText(texts::kSumsNotAFile, path, {});
  }
  if ((error = sums.Create(path))) return TroubleText(texts::kSumsNotWritten, path, error);
  return {};
}

// Has the walk of control leave out the manifest being written at fresh, met
// through a link to its folder, say, and set met to the path it stood at.
void LeaveOutManifest(const std::string& control, const std::string& fresh, ListingHooks& hooks,
                      std::optional<std::string>& met) {
  native::FileId id;
  if (native::Identify(fresh, id)) return;
  std::string name = native::PathText(native::SystemPath(fresh).filename());
  hooks.leave_out = [control, id, name = std::move(name), &met,
                     others = std::move(hooks.leave_out)](std::string_view relative, bool folder) {
    const std::size_t before = relative.size() - name.size();  // where the name begins
    if (!folder && relative.ends_with(name) && (before == 0 || relative[before - 1] == kSeparator)) {
      const std::string path = JoinPath(control, std::string(relative));
      native::FileId seen;
      if (!native::Identify(path, seen) && seen == id) {
        met = path;
        return true;
      }
    }
    return others && others(relative, folder);
  };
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
                             unsigned jobs, RunOptions options)
    : host_(host),
      folders_(std::move(folders)),
      list_path_(std::move(list_path)),
      jobs_(jobs),
      options_(std::move(options)) {}

// What the run prepares for its pairs: the list of the tree walked, or the
// manifest to check; a manifest's fresh file; the extras found.
struct ComparisonRun::Material {
  ListedFile listed;
  bool walked = false;  // a tree was listed into listed
  Manifest manifest;
  FreshFile sums;
  std::vector<Extra> extras;
  // For a run of named pairs: those the control tree is to give, in order;
  // for a manifest, the named paths it does not hold, and those it checks.
  std::optional<std::vector<std::string>> named;
  std::set<std::string> named_sums;
};

// How the pair loop ended without a pair ending the run.
struct ComparisonRun::PairsEnd {
  std::uint64_t lines = 0;             // lines of a manifest read
  std::optional<std::string> foreign;  // a line not under the control text ended the list
  std::error_code list_error;          // why the list could not be read to its end
  bool changed = false;                // a kept list read again held other bytes
  // In keep-going mode: kTrouble once a pair could not be read, else the first finding's.
  std::optional<RunOutcome> found;
};

std::string GroupedDigits(std::uint64_t count) {
  std::string digits = std::to_string(count);
  for (std::size_t at = digits.size(); at > 3;) {
    at -= 3;
    digits.insert(at, 1, ' ');
  }
  return digits;
}

std::string FindingRecord(const RunFinding& finding, bool verbose) {
  const char* kind = "unreadable";
  switch (finding.outcome) {
    case RunOutcome::kMismatch: kind = "differs"; break;
    case RunOutcome::kMissingInCopy: kind = "missing"; break;
    case RunOutcome::kExtraInCopy: kind = "extra"; break;
    default: break;
  }
  std::string record = kind;
  record += '\t';
  record += finding.relative;
  if (finding.outcome == RunOutcome::kTrouble ||
      (verbose && finding.outcome == RunOutcome::kMissingInCopy)) {
    record += '\t';
    record += finding.reason;
  } else if (verbose && finding.outcome == RunOutcome::kMismatch) {
    record += '\t';
    record += finding.difference;
  }
  return record;
}

RunResult ComparisonRun::Ended(RunOutcome outcome, std::string text) {
  RunResult result{outcome, std::move(text), processed_};
  result.excluded = excluded_;
  result.unlisted = unlisted_;
  result.passed_over = passed_over_;
  result.counts = counts_;
  return result;
}

// Ends the run with a message box.
RunResult ComparisonRun::Box(RunOutcome outcome, std::string text) {
  host_.SetWaitPointer(false);
  host_.ShowMessage(text);
  return Ended(outcome, std::move(text));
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

RunResult ComparisonRun::Execute() { return Guarded(nullptr); }

RunResult ComparisonRun::ExecuteFrom(const RunPlace& place) { return Guarded(&place); }

// Whatever is made on the way is gone before the box: the memory it held
// too, and the workers are joined.
RunResult ComparisonRun::Guarded(const RunPlace* from) {
  processed_ = 0;
  counts_ = {};
  unlisted_.clear();
  try {
    return Steps(from);
  } catch (...) {
    RunResult result = CutShort(host_, std::current_exception());
    result.processed = processed_;
    return result;
  }
}

RunResult ComparisonRun::Steps(const RunPlace* from) {
  excluded_ = 0;
  passed_over_.clear();
  Material material;
  if (std::optional<RunResult> refused =
          from != nullptr ? Reopen(*from, material) : Prepare(material)) {
    return std::move(*refused);
  }
  PairsEnd end;
  if (std::optional<RunResult> ended = ComparePairs(material, from, end)) {
    return std::move(*ended);
  }
  return Conclude(material, end);
}

std::optional<RunResult> ComparisonRun::Reopen(const RunPlace& place, Material& material) {
  host_.SetWaitPointer(true);
  const std::string& control = folders_.control;
  const std::string& controlled = folders_.controlled;
  if (control.empty()) return Box(RunOutcome::kNoControlText, texts::kNoControlText);
  if (controlled.empty()) return Box(RunOutcome::kNoControlledText, texts::kNoControlledText);
  if (std::string why = Unsuitable(control, controlled, list_path_); !why.empty()) {
    return Trouble(std::move(why));
  }
  // Only the list that run wrote, looked at before and after it is opened,
  // and every byte of it as written.
  ListedFile& listed = material.listed;
  native::FileId at_path;
  listed.digest = place.list_digest.Restarted();
  const bool kept = !native::Identify(list_path_, at_path) && at_path == place.list_id &&
                    !listed.file.Open(list_path_) && !native::Identify(list_path_, at_path) &&
                    at_path == place.list_id && !DigestWhole(listed.file, listed.digest) &&
                    listed.digest == place.list_digest;
  if (!kept) {
    host_.SetWaitPointer(false);
    RunResult result = Ended(RunOutcome::kTrouble, {});
    result.list_not_kept = true;
    return result;
  }
  listed.id = place.list_id;
  listed.form = options_.list_form;
  listed.lines = place.entries - place.unlisted.size();
  unlisted_ = place.unlisted;
  material.walked = true;
  return std::nullopt;
}

std::optional<RunResult> ComparisonRun::Prepare(Material& material) {
  using Sums = RunOptions::Sums;
  const bool writing = options_.sums == Sums::kWrite;
  const bool checking = options_.sums == Sums::kCheck;
  host_.SetWaitPointer(true);
  const std::string& control = folders_.control;
  const std::string& controlled = folders_.controlled;
  if (control.empty() && !checking) return Box(RunOutcome::kNoControlText, texts::kNoControlText);
  if (controlled.empty() && !writing) {
    return Box(RunOutcome::kNoControlledText, texts::kNoControlledText);
  }

  if (checking) {
    native::ResolvedDirectory directory;
    if (const std::error_code error = native::ResolveDirectory(controlled, directory)) {
      return Trouble(TroubleText(texts::kControlledUnusable, controlled, error));
    }
    if (options_.extras && LiesInsideTree(list_path_, controlled)) {
      return Trouble(TroubleText(texts::kListInCopy, list_path_, {}, controlled));
    }
  } else if (std::string why = Unsuitable(control, writing ? control : controlled, list_path_);
             !why.empty()) {
    return Trouble(std::move(why));
  }
  // A manifest is written under a fresh name beside its path, as the list
  // is, and never into the tree it describes.
  if (writing) {
    if (std::string why = NoManifest(options_.manifest, control, material.sums); !why.empty()) {
      return Trouble(std::move(why));
    }
  }

  // The listing's filters: the exclusions, counted for the tree compared;
  // and with extras, a look at each folder.
  const Exclusions* exclusions = options_.exclusions;
  ListingHooks hooks;
  if (exclusions != nullptr && !exclusions->Empty()) {
    hooks.leave_out = [this, exclusions, checking](std::string_view relative, bool folder) {
      if (!exclusions->Excludes(relative, folder)) return false;
      if (!checking) ++excluded_;
      return true;
    };
    hooks.leave_out_by_place = exclusions->ByPlace();
  }
  // A folder link whose target is listed already: the copy's side says
  // whether it is passed over, one record, or walked at its own path.
  if (!writing && !checking) {
    hooks.linked_copy = [&controlled](std::string_view relative, std::string_view first) {
      return CopyAt(controlled, relative, first);
    };
  }
  // A drive root's system names are passed over on both sides: not listed,
  // and no extras of the copy.
  RootPassOver listed_root(native::SystemRootNames(checking ? controlled : control));
  RootPassOver copy_root(native::SystemRootNames(controlled));
  CopyExtras copy_extras(controlled, exclusions, &copy_root);
  ManifestExtras manifest_extras;
  if (checking && options_.extras) {
    hooks.leave_out = [exclusions, &manifest_extras](std::string_view relative, bool folder) {
      return (exclusions != nullptr && exclusions->Excludes(relative, folder)) ||
             manifest_extras.LeaveOut(relative, folder);
    };
    hooks.folder_done = [&manifest_extras](const ListedFolder& folder) {
      return manifest_extras.FolderDone(folder);
    };
  } else if (options_.extras) {
    hooks.folder_done = [&copy_extras](const ListedFolder& folder) {
      return copy_extras.FolderDone(folder);
    };
  }

  if (listed_root.Any()) {
    hooks.leave_out = [&listed_root, filter = std::move(hooks.leave_out)](
                          std::string_view relative, bool folder) {
      return listed_root.PassesOver(relative) || (filter && filter(relative, folder));
    };
  }
  // The manifest being written is never hashed into itself.
  std::optional<std::string> met_manifest;
  if (writing) LeaveOutManifest(control, material.sums.FreshPath(), hooks, met_manifest);

  host_.SetCaption(texts::kBuildingTree);
  std::set<std::string> unmet;  // named paths the manifest is yet to be found to hold
  if (options_.named != nullptr) {
    material.named.emplace();
    if (std::string why =
            NamedPairs(checking ? controlled : control, options_, *material.named, excluded_);
        !why.empty()) {
      return Trouble(std::move(why));
    }
    if (checking) {
      material.named_sums.insert(material.named->begin(), material.named->end());
      unmet = material.named_sums;
      material.named->clear();
    }
  }
  if (checking) {
    host_.ServiceEvents();
    if (std::string why = ReadManifest(options_.manifest, controlled, exclusions,
                                       ProgressMeter(host_).On(),
                                       options_.extras ? &manifest_extras : nullptr,
                                       material.manifest, material.named ? &unmet : nullptr);
        !why.empty()) {
      return Trouble(std::move(why));
    }
    if (material.named) {
      material.named->assign(unmet.begin(), unmet.end());
      std::sort(material.named->begin(), material.named->end(), ListedBefore);
    }
  }
  // A manifest is checked without a listing; with extras the copy is walked.
  // Named pairs are compared without one.
  material.walked = !material.named && (!checking || options_.extras);
  if (material.walked) {
    if (const auto failure = BuildTree(checking ? controlled : control, kPattern, list_path_,
                                       [this] { host_.ServiceEvents(); }, &material.listed, &hooks,
                                       options_.list_form)) {
      RunResult result = Trouble(ListingTrouble(*failure));
      result.list_met_in_tree = failure->step == ListingStep::kListInTree;
      return result;
    }
    if (met_manifest) return Trouble(TroubleText(texts::kSumsInTree, *met_manifest, {}, control));
    // The paths the list could not hold, compared at their places (a
    // manifest's lines check the copy's files whatever the list holds).
    unlisted_ = std::move(material.listed.gaps);
    material.extras = std::move(checking ? manifest_extras.Found() : copy_extras.Found());
    SortExtras(material.extras);
    passed_over_ = listed_root.Met();
    for (const std::string& name : copy_root.Met()) {
      if (std::find(passed_over_.begin(), passed_over_.end(), name) == passed_over_.end()) {
        passed_over_.push_back(name);
      }
    }
    std::sort(passed_over_.begin(), passed_over_.end(), native::NameBefore);
  }
  host_.SetCaption(texts::kTreeBuilt);
  return std::nullopt;
}

std::optional<RunResult> ComparisonRun::Tell(const RunFinding& finding, std::string text,
                                             PairsEnd& end) {
  switch (finding.outcome) {
    case RunOutcome::kMismatch: ++counts_.differs; break;
    case RunOutcome::kMissingInCopy: ++counts_.missing; break;
    case RunOutcome::kExtraInCopy: ++counts_.extra; break;
    default: ++counts_.unreadable; break;
  }
  if (host_.KeepGoing()) {
    host_.Finding(finding);
    if (!end.found || finding.outcome == RunOutcome::kTrouble) end.found = finding.outcome;
    return std::nullopt;
  }
  text += "\n" + finding.reason;
  host_.SetWaitPointer(false);
  host_.SetCaption(text);
  host_.RepaintNow();
  RunResult result = Ended(finding.outcome, std::move(text));
  result.finding = finding;
  return result;
}

std::optional<RunResult> ComparisonRun::ComparePairs(Material& material, const RunPlace* from,
                                                    PairsEnd& end) {
  using Sums = RunOptions::Sums;
  const bool writing = options_.sums == Sums::kWrite;
  const bool checking = options_.sums == Sums::kCheck;
  const std::string& control = folders_.control;
  const std::string& controlled = folders_.controlled;
  ProgressMeter meter(host_);
  const std::vector<std::string>* named = material.named ? &*material.named : nullptr;
  if (checking) {
    meter.Totals(material.manifest.kept + (named != nullptr ? named->size() : 0),
                 material.manifest.bytes);
  } else if (named != nullptr) {
    std::uint64_t bytes = 0;
    if (meter.On()) {
      for (const std::string& relative : *named) bytes += Length(JoinPath(control, relative));
    }
    meter.Totals(named->size(), bytes);
  } else {
    meter.Listed(material.listed, unlisted_, from != nullptr ? from->taken : 0);
  }

  // Read back through the listing's own descriptor: the list just written,
  // whatever another program has done at its path since. A manifest to
  // check is read through its own, once more. A kept list is digested again
  // as it is read.
  ListDigest read_again = material.listed.digest.Restarted();
  ListReader list(checking ? material.manifest.file : material.listed.file,
                  checking ? ListForm::kRawLines : material.listed.form,
                  checking ? nullptr : &unlisted_, from != nullptr ? &read_again : nullptr);
  std::string line;
  if (from != nullptr) {
    // What the earlier run compared is passed over, and its finding stands.
    while (processed_ < from->taken && list.Next(line)) ++processed_;
    end.found = from->found;
  }
  OrderedComparison pairs(jobs_ != 0 ? jobs_ : AutomaticJobs(checking ? controlled : control,
                                                             writing ? control : controlled),
                          host_.KeepGoing(),
                          options_.sums == Sums::kNone ? nullptr : options_.digests);
  const std::function<void()> pulse = [this, &meter, &pairs] {
    host_.Pulse();
    if (host_.StopAsked()) pairs.Stop();
    meter.Moved(pairs.HeadCompared());
  };
  // Where a first-finding run's list goes on after it.
  const auto stopped_on = [&](std::optional<RunResult> told) {
    told->place = {list_path_,
                   material.listed.id,
                   material.listed.digest,
                   unlisted_,
                   material.listed.lines + unlisted_.size(),
                   processed_,
                   told->outcome};
    return told;
  };
  const std::vector<Extra>& extras = material.extras;
  std::size_t next_extra = 0;
  // The records of folders the copy lacks, read ahead, each with the
  // number of entries before it.
  std::deque<std::pair<std::uint64_t, std::string>> lacked;
  std::uint64_t read = processed_;  // entries taken from the list
  bool list_taken = false;  // the reader has given its last line
  Sha256Digest expected;
  std::size_t next_named = 0;  // of named pairs, or of named paths a manifest does not hold
  for (;;) {
    host_.BetweenPairs();
    while (!list_taken && !pairs.Full()) {
      if (named != nullptr && !checking) {
        // Named pairs, looked at before they are opened: the listing has not seen them.
        if (next_named == named->size()) {
          list_taken = true;
        } else {
          const std::string& relative = (*named)[next_named++];
          ++read;
          // A folder named (a folder's own record) is that record again while
          // the copy lacks it.
          native::ResolvedDirectory folder;
          if (!native::ResolveDirectory(JoinPath(control, relative), folder) &&
              CopyLacks(controlled, relative)) {
            lacked.emplace_back(read - 1, kSeparator + relative + kSeparator);
          } else {
            pairs.Add({JoinPath(control, relative), JoinPath(controlled, relative),
                       kSeparator + relative, {}, false});
          }
        }
        continue;
      }
      if (!list.Next(line)) {
        list_taken = true;
        break;
      }
      ++read;
      if (list.Fault() == NameFault::kFolderNotInCopy) {
        SplitFirst(line, control);
        lacked.emplace_back(read - 1, std::move(line));
      } else if (checking) {
        ++end.lines;
        std::string relative;
        if (!ParseSumLine(line, expected, relative) || !list.Ended()) {
          end.foreign = line;
          list_taken = true;
        } else if (ManifestExcludes(options_.exclusions, relative)) {
          if (named == nullptr) ++excluded_;
        } else if (named != nullptr && !material.named_sums.contains(relative)) {
          // A line the caller did not name: passed over.
        } else {
          std::string path = JoinPath(controlled, relative);
          pairs.Add({{}, std::move(path), kSeparator + relative, expected});
        }
      } else if (line.compare(0, control.size(), control) != 0) {
        end.foreign = line;
        list_taken = true;
      } else {
        // A path the list could not hold is compared at its place as any other.
        std::string control_path = line;
        SplitFirst(line, control);
        pairs.Add({std::move(control_path), writing ? std::string{} : JoinPath(controlled, line),
                   line, {}});
      }
    }
    // The extras that come before the next pair; once every pair is taken,
    // all that are left.
    const bool all_taken = list_taken && pairs.Empty() && lacked.empty();
    for (; next_extra < extras.size() && (extras[next_extra].after <= processed_ || all_taken);
         ++next_extra) {
      const Extra& extra = extras[next_extra];
      if (auto told =
              Tell(ExtraFinding(extra), ProgressText(kSeparator + extra.relative, processed_), end)) {
        return stopped_on(std::move(told));
      }
    }
    if (host_.StopAsked()) return Stopped();
    if (!lacked.empty() && lacked.front().first == processed_) {
      ++processed_;
      const std::string relative = std::move(lacked.front().second);
      lacked.pop_front();
      RunFinding finding{RunOutcome::kMissingInCopy, std::string(Below(relative)),
                         texts::kFolderMissingInCopy};
      FindLackingFolder(controlled, finding);
      if (auto told = Tell(finding, ProgressText(relative, processed_), end)) {
        return stopped_on(std::move(told));
      }
      continue;
    }
    if (pairs.Empty()) {
      // Then the named paths the manifest does not hold.
      if (!checking || named == nullptr || next_named == named->size()) break;
      ++processed_;
      const std::string relative = kSeparator + (*named)[next_named++];
      const std::string text = ProgressText(relative, processed_);
      meter.Begin(relative, {});
      meter.End();
      if (auto told = Tell({RunOutcome::kTrouble, std::string(Below(relative)), texts::kNotInSums},
                           text, end)) {
        return stopped_on(std::move(told));
      }
      continue;
    }
    ++processed_;
    const PairPaths& head = pairs.Head();
    const std::string relative = head.relative;
    host_.SetCaption(ProgressText(relative, processed_));
    host_.RepaintNow();
    meter.Begin(relative, checking ? head.controlled : head.control);
    Sha256Digest digest;
    const FileComparison comparison = pairs.TakeHead(pulse, &digest);
    if (host_.StopAsked()) return Stopped();
    meter.End();
    if (comparison.result == Comparison::kEqual) {
      ++counts_.equal;
      if (!writing) continue;
      if (const std::error_code error =
              material.sums.Write(SumLine(digest, ManifestName(Below(relative))))) {
        return Trouble(TroubleText(texts::kSumsNotWritten, options_.manifest, error));
      }
      continue;
    }
    std::string verdict;
    const RunOutcome outcome = Verdict(comparison, verdict);
    if (named != nullptr && !checking && comparison.side == Side::kControl &&
        (comparison.error == std::errc::no_such_file_or_directory ||
         comparison.error == std::errc::not_a_directory)) {
      verdict = texts::kNotInControl;
    }
    RunFinding finding{outcome, std::string(Below(relative)), verdict};
    finding.difference = DifferenceText(comparison);
    if (outcome == RunOutcome::kMissingInCopy && !checking) FindLackingFolder(controlled, finding);
    if (auto told = Tell(finding, ProgressText(relative, processed_), end)) {
      return stopped_on(std::move(told));
    }
  }
  end.list_error = list.Error();
  end.changed = from != nullptr && !end.list_error && !(read_again == material.listed.digest);
  return std::nullopt;
}

RunResult ComparisonRun::Conclude(Material& material, const PairsEnd& end) {
  const bool writing = options_.sums == RunOptions::Sums::kWrite;
  const std::string& manifest = options_.manifest;
  if (options_.sums == RunOptions::Sums::kCheck) {
    if (end.foreign) {
      return Trouble(TroubleText(texts::kSumsChanged, manifest + ":" + std::to_string(end.lines), {}));
    }
    if (end.list_error) return Trouble(TroubleText(texts::kSumsUnreadable, manifest, end.list_error));
    if (end.lines != material.manifest.lines) {
      return Trouble(TroubleText(texts::kSumsChanged, manifest, {}));
    }
  } else {
    if (end.foreign) return Trouble(TroubleText(texts::kForeignLine, *end.foreign, {}));
    if (end.list_error) {
      return Trouble(TroubleText(texts::kListUnreadable, list_path_, end.list_error));
    }
    const std::uint64_t entries =
        material.named ? material.named->size() : material.listed.lines + unlisted_.size();
    if (end.changed || processed_ != entries) {
      return Trouble(TroubleText(texts::kListChanged, list_path_, {}));
    }
  }
  if (end.found) {
    // A manifest of files that could not all be read is never put in place.
    if (writing) return Trouble(TroubleText(texts::kSumsNotWritten, manifest, {}));
    host_.SetWaitPointer(false);
    return Ended(*end.found, {});
  }
  // Nor is one of no file, which a check would refuse.
  if (writing && processed_ == 0) {
    return Trouble(TroubleText(texts::kNothingToSum, folders_.control, {}));
  }
  if (writing) {
    if (const std::error_code error = material.sums.Commit()) {
      return Trouble(TroubleText(texts::kSumsNotWritten, manifest, error));
    }
  }
  // Only this run's own list goes: another run may have put its own there.
  // A list that outlives a successful run misleads no one.
  native::FileId at_path;
  if (material.walked && !native::Identify(list_path_, at_path) && at_path == material.listed.id) {
    native::RemoveFile(list_path_);
  }
  if (writing) return Box(RunOutcome::kSuccess, texts::kSumsWritten + std::to_string(processed_));
  return Box(RunOutcome::kSuccess, texts::kAllEqual);
}

// Ends a run its host stopped: nothing more is said.
RunResult ComparisonRun::Stopped() {
  host_.SetWaitPointer(false);
  return Ended(RunOutcome::kStopped, {});
}

}  // namespace mirvel
