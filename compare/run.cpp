#include "compare/run.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <system_error>

#include "compare/exclusions.h"
#include "compare/extras.h"
#include "compare/file_compare.h"
#include "compare/list_file.h"
#include "compare/manifest.h"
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
  void Listed(const ListedFile& listed) {
    if (!on_) return;
    std::uint64_t bytes = 0;
    ListReader list(listed.file);
    for (std::string path; list.Next(path);) bytes += Length(path);
    Totals(listed.lines, bytes);
  }
  bool On() const { return on_; }
  void Totals(std::uint64_t files, std::uint64_t bytes) {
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
  void End(bool equal) {
    if (!on_) return;
    ++progress_.files_done;
    if (equal) progress_.bytes_done = pair_start_ + pair_length_;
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
    text += "\n" + line;
  }
  if (error) text += "\n" + error.message();
  return text + "\n" + texts::kNotCompared;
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

// The finding for an extra: its outcome and the label's last line.
RunFinding ExtraFinding(const Extra& extra) {
  switch (extra.kind) {
    case Extra::Kind::kFile: return {RunOutcome::kExtraInCopy, extra.relative, texts::kExtraFile};
    case Extra::Kind::kFolder: return {RunOutcome::kExtraInCopy, extra.relative, texts::kExtraFolder};
    case Extra::Kind::kUnreadable: break;
  }
  return {RunOutcome::kTrouble, extra.relative, texts::kCopyFolderUnreadable + extra.error.message()};
}

// A manifest read through once before the check: every line must parse and
// end. Holds the manifest open for the check's own pass.
struct Manifest {
  native::ReadOnlyFile file;
  std::uint64_t lines = 0;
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
// count_bytes the controlled files' lengths are summed.
std::string ReadManifest(const std::string& path, const std::string& controlled,
                         const Exclusions* exclusions, bool count_bytes, ManifestExtras* names,
                         Manifest& manifest) {
  if (const std::error_code error = manifest.file.Open(path)) {
    return TroubleText(texts::kSumsUnreadable, path, error);
  }
  if (!manifest.file.IsRegular()) {
    return TroubleText(texts::kSumsUnreadable, path, CompareError::kNotRegularFile);
  }
  ListReader reader(manifest.file, false);
  Sha256Digest digest;
  std::string relative;
  for (std::string line; reader.Next(line);) {
    ++manifest.lines;
    if (!reader.Ended() || !ParseSumLine(line, digest, relative)) {
      return TroubleText(texts::kSumsMalformed, path + ":" + std::to_string(manifest.lines), {});
    }
    if (ManifestExcludes(exclusions, relative)) continue;
    if (names != nullptr) names->Add(relative, manifest.lines);
    if (count_bytes) manifest.bytes += Length(JoinPath(controlled, relative));
  }
  if (const std::error_code error = reader.Error()) {
    return TroubleText(texts::kSumsUnreadable, path, error);
  }
  return {};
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

ComparisonRun::ComparisonRun(RunHost& host, std::string list_path, unsigned jobs,
                             RunOptions options)
    : host_(host), list_path_(std::move(list_path)), jobs_(jobs), options_(std::move(options)) {}

// Ends the run with a message box.
RunResult ComparisonRun::Box(RunOutcome outcome, std::string text) {
  host_.SetWaitPointer(false);
  host_.ShowMessage(text);
  RunResult result{outcome, std::move(text), processed_};
  result.excluded = excluded_;
  return result;
}

// Ends a run that could not be made: the label stops claiming work.
RunResult ComparisonRun::Trouble(std::string text) {
  host_.SetCaption(texts::kNotCompared);
  return Box(RunOutcome::kTrouble, std::move(text));
}

RunResult ComparisonRun::Execute() {
  using Sums = RunOptions::Sums;
  const bool writing = options_.sums == Sums::kWrite;
  const bool checking = options_.sums == Sums::kCheck;
  processed_ = 0;
  excluded_ = 0;
  host_.SetWaitPointer(true);
  const std::string control = DirectoryText(host_.ControlText());
  const std::string controlled = DirectoryText(host_.ControlledText());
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

  // A manifest to write goes under a fresh name beside its path, as the list
  // does, and never into the tree it describes.
  FreshFile sums;
  if (writing) {
    const std::string& path = options_.manifest;
    if (LiesInsideTree(path, control)) return Trouble(TroubleText(texts::kSumsInTree, path, {}, control));
    std::error_code error;
    const auto at_path = std::filesystem::symlink_status(native::SystemPath(path), error);
    if (std::filesystem::exists(at_path) && !std::filesystem::is_regular_file(at_path)) {
      return Trouble(TroubleText(texts::kSumsNotAFile, path, {}));
    }
    if ((error = sums.Create(path))) return Trouble(TroubleText(texts::kSumsNotWritten, path, error));
  }

  const Exclusions* exclusions = options_.exclusions;
  ProgressMeter meter(host_);
  std::vector<Extra> extras;
  CopyExtras copy_extras(controlled, exclusions);
  ManifestExtras manifest_extras;
  Manifest manifest;
  ListingHooks hooks;
  if (exclusions != nullptr && !exclusions->Empty()) {
    hooks.leave_out = [this, exclusions, checking](std::string_view relative, bool folder) {
      if (!exclusions->Excludes(relative, folder)) return false;
      if (!checking) ++excluded_;
      return true;
    };
  }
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

  if (checking) {
    host_.SetCaption(texts::kBuildingTree);
    host_.ServiceEvents();
    if (std::string why = ReadManifest(options_.manifest, controlled, exclusions, meter.On(),
                                       options_.extras ? &manifest_extras : nullptr, manifest);
        !why.empty()) {
      return Trouble(std::move(why));
    }
  }
  ListedFile listed;
  if (!checking || options_.extras) {
    host_.SetCaption(texts::kBuildingTree);
    if (const auto failure = BuildTree(checking ? controlled : control, kPattern, list_path_,
                                       [this] { host_.ServiceEvents(); }, &listed, &hooks)) {
      RunResult result = Trouble(ListingTrouble(*failure));
      result.list_met_in_tree = failure->step == ListingStep::kListInTree;
      return result;
    }
    extras = std::move(checking ? manifest_extras.Found() : copy_extras.Found());
    SortExtras(extras);
  }
  host_.SetCaption(texts::kTreeBuilt);
  if (checking) {
    meter.Totals(manifest.lines, manifest.bytes);
  } else {
    meter.Listed(listed);
  }

  // Read back through the listing's own descriptor: the list just written,
  // whatever another program has done at its path since.
  ListReader list(checking ? manifest.file : listed.file, !checking);
  const bool keep_going = host_.KeepGoing();
  OrderedComparison pairs(jobs_ != 0 ? jobs_ : AutomaticJobs(checking ? controlled : control,
                                                             writing ? control : controlled),
                          keep_going, options_.sums == Sums::kNone ? nullptr : options_.digests);
  const std::function<void()> pulse = [this, &meter, &pairs] {
    host_.Pulse();
    meter.Moved(pairs.HeadCompared());
  };
  bool list_taken = false;             // the reader has given its last line
  std::optional<std::string> foreign;  // a line not under the control text ends the list
  std::uint64_t lines_read = 0;
  // In keep-going mode: kTrouble once a pair could not be read, else the first finding's.
  std::optional<RunOutcome> found;
  std::size_t next_extra = 0;
  // Tells a finding: in keep-going mode to the host, else as the run's end.
  const auto tell = [&](const RunFinding& finding, std::string text) -> std::optional<RunResult> {
    if (keep_going) {
      host_.Finding(finding);
      if (!found || finding.outcome == RunOutcome::kTrouble) found = finding.outcome;
      return std::nullopt;
    }
    text += "\n" + finding.reason;
    host_.SetWaitPointer(false);
    host_.SetCaption(text);
    host_.RepaintNow();
    RunResult result{finding.outcome, std::move(text), processed_};
    result.excluded = excluded_;
    return result;
  };
  // The extras that come before the next pair.
  const auto tell_extras = [&](std::uint64_t done) -> std::optional<RunResult> {
    for (; next_extra < extras.size() && extras[next_extra].after <= done; ++next_extra) {
      const Extra& extra = extras[next_extra];
      if (auto end = tell(ExtraFinding(extra), ProgressText(kSeparator + extra.relative, processed_))) {
        return end;
      }
    }
    return std::nullopt;
  };
  std::string line;
  Sha256Digest expected;
  for (;;) {
    while (!list_taken && !pairs.Full()) {
      if (!list.Next(line)) {
        list_taken = true;
      } else if (checking) {
        ++lines_read;
        std::string relative;
        if (!ParseSumLine(line, expected, relative) || !list.Ended()) {
          foreign = line;
          list_taken = true;
        } else if (ManifestExcludes(exclusions, relative)) {
          ++excluded_;
        } else {
          std::string path = JoinPath(controlled, relative);
          pairs.Add({{}, std::move(path), kSeparator + relative, expected});
        }
      } else if (line.compare(0, control.size(), control) != 0) {
        foreign = line;
        list_taken = true;
      } else {
        std::string control_path = line;
        SplitFirst(line, control);
        pairs.Add({std::move(control_path), writing ? std::string{} : JoinPath(controlled, line), line, {}});
      }
    }
    if (auto end = tell_extras(processed_)) return *end;
    if (pairs.Empty()) break;
    ++processed_;
    const PairPaths& head = pairs.Head();
    const std::string relative = head.relative;
    host_.SetCaption(ProgressText(relative, processed_));
    host_.RepaintNow();
    meter.Begin(relative, checking ? head.controlled : head.control);
    Sha256Digest digest;
    const FileComparison comparison = pairs.TakeHead(pulse, &digest);
    meter.End(comparison.result == Comparison::kEqual);
    if (comparison.result == Comparison::kEqual) {
      if (!writing) continue;
      const std::string sum = SumLine(digest, ManifestName(Below(relative)));
      if (std::fwrite(sum.data(), 1, sum.size(), sums.Stream()) != sum.size()) {
        return Trouble(TroubleText(texts::kSumsNotWritten, options_.manifest,
                                   {errno, std::generic_category()}));
      }
      continue;
    }
    std::string verdict;
    const RunOutcome outcome = Verdict(comparison, verdict);
    if (auto end = tell({outcome, std::string(Below(relative)), verdict},
                        ProgressText(relative, processed_))) {
      return *end;
    }
  }
  if (foreign) {
    if (checking) {
      return Trouble(TroubleText(texts::kSumsChanged, options_.manifest + ":" + std::to_string(lines_read), {}));
    }
    return Trouble(TroubleText(texts::kForeignLine, *foreign, {}));
  }
  if (const std::error_code error = list.Error()) {
    if (checking) return Trouble(TroubleText(texts::kSumsUnreadable, options_.manifest, error));
    return Trouble(TroubleText(texts::kListUnreadable, list_path_, error));
  }
  if (checking ? lines_read != manifest.lines : processed_ != listed.lines) {
    if (checking) return Trouble(TroubleText(texts::kSumsChanged, options_.manifest, {}));
    return Trouble(TroubleText(texts::kListChanged, list_path_, {}));
  }
  if (found) {
    if (writing) return Trouble(TroubleText(texts::kSumsNotWritten, options_.manifest, {}));
    host_.SetWaitPointer(false);
    RunResult result{*found, {}, processed_};
    result.excluded = excluded_;
    return result;
  }
  if (writing) {
    if (const std::error_code error = sums.Commit()) {
      return Trouble(TroubleText(texts::kSumsNotWritten, options_.manifest, error));
    }
  }
  // Only this run's own list goes: another run may have put its own there.
  // A list that outlives a successful run misleads no one.
  native::FileId at_path;
  if ((!checking || options_.extras) && !native::Identify(list_path_, at_path) &&
      at_path == listed.id) {
    native::RemoveFile(list_path_);
  }
  if (writing) return Box(RunOutcome::kSuccess, texts::kSumsWritten + std::to_string(processed_));
  return Box(RunOutcome::kSuccess, texts::kAllEqual);
}

}  // namespace mirvel
