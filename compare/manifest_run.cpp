// The manifest's runs: one that hashes the control tree's files into a
// manifest, and one that checks the controlled tree's files against one.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <utility>

#include "compare/exclusions.h"
#include "compare/named_pairs.h"
#include "compare/run.h"
#include "compare/run_pieces.h"
#include "compare/sums/manifest.h"
#include "compare/system/native_fs.h"
#include "compare/system/paths.h"
#include "compare/texts.h"

namespace mirvel {
namespace {

// The pairs of a manifest to check: its lines, each the controlled file it
// names and the digest that file must have. Read through once before the
// check, every line parsed, and once more for the pairs, through the same
// descriptor.
class ManifestSource : public PairSource {
 public:
  // excluded, when given, counts the lines the exclusions leave out.
  ManifestSource(std::string path, std::string controlled, const Exclusions* exclusions,
                 std::uint64_t* excluded)
      : PairSource(std::move(controlled)),
        path_(std::move(path)),
        exclusions_(exclusions),
        excluded_(excluded),
        lines_(file_, ListForm::kRawLines) {}

  // Only the lines that name these paths are checked; a path no line names
  // is a finding of its own, after the pairs.
  void Name(const std::vector<std::string>& named) {
    named_.emplace(named.begin(), named.end());
  }

  // The first pass: every line must parse and end. names, when given,
  // learns every name checked; with count_bytes the controlled files'
  // lengths are summed.
  Refused Read(bool count_bytes, ManifestExtras* names) {
    if (const std::error_code error = file_.Open(path_)) {
      return TroubleText(texts::kSumsUnreadable, path_, error);
    }
    if (!file_.IsRegular()) {
      return TroubleText(texts::kSumsUnreadable, path_, CompareError::kNotRegularFile);
    }
    std::set<std::string> unmet = named_ ? *named_ : std::set<std::string>{};
    ListReader reader(file_, ListForm::kRawLines);
    Sha256Digest digest;
    std::string relative;
    for (std::string line; reader.Next(line);) {
      ++lines_total_;
      if (!reader.Ended() || !ParseSumLine(line, digest, relative)) {
        return TroubleText(texts::kSumsMalformed, path_ + ":" + std::to_string(lines_total_), {});
      }
      if (ExcludesPath(exclusions_, relative)) continue;
      if (named_ && unmet.erase(relative) == 0) continue;
      ++kept_;
      if (names != nullptr) names->Add(relative, kept_);
      if (count_bytes) bytes_ += Length(JoinPath(controlled_, relative));
    }
    if (const std::error_code error = reader.Error()) {
      return TroubleText(texts::kSumsUnreadable, path_, error);
    }
    // Most often one cut to nothing: it vouches for no file.
    if (lines_total_ == 0) return TroubleText(texts::kSumsEmpty, path_, {});
    unheld_.assign(unmet.begin(), unmet.end());
    std::sort(unheld_.begin(), unheld_.end(), ListedBefore);
    return std::nullopt;
  }

  void CountTotals(ProgressMeter& meter) override {
    meter.Totals(kept_ + unheld_.size(), bytes_);
  }

  bool Next(PairPaths& pair, std::optional<std::string>&) override {
    Sha256Digest expected;
    std::string relative;
    for (std::string line; lines_.Next(line);) {
      ++lines_read_;
      if (!ParseSumLine(line, expected, relative) || !lines_.Ended()) {
        foreign_ = true;
        return false;
      }
      if (ExcludesPath(exclusions_, relative)) {
        if (excluded_ != nullptr) ++*excluded_;
      } else if (!named_ || named_->contains(relative)) {
        pair = {{}, JoinPath(controlled_, relative), kSeparator + relative, expected};
        return true;
      }
    }
    return false;
  }

  // The named paths the manifest does not hold.
  std::optional<RunFinding> Leftover() override {
    if (next_unheld_ == unheld_.size()) return std::nullopt;
    return RunFinding{RunOutcome::kTrouble, unheld_[next_unheld_++], texts::kNotInSums};
  }

  // The controlled file alone is read: no folder of the copy is looked for.
  RunFinding Finding(const FileComparison& comparison,
                     const std::string& relative) const override {
    return PairFinding(comparison, relative, nullptr);
  }

  Refused Unfinished(std::uint64_t) const override {
    if (foreign_) {
      return TroubleText(texts::kSumsChanged, path_ + ":" + std::to_string(lines_read_), {});
    }
    if (const std::error_code error = lines_.Error()) {
      return TroubleText(texts::kSumsUnreadable, path_, error);
    }
    if (lines_read_ != lines_total_) return TroubleText(texts::kSumsChanged, path_, {});
    return std::nullopt;
  }

 private:
  const std::string path_;
  const Exclusions* exclusions_;
  std::uint64_t* excluded_;
  native::ReadOnlyFile file_;
  ListReader lines_;  // the second pass
  std::optional<std::set<std::string>> named_;
  std::uint64_t lines_total_ = 0;
  std::uint64_t kept_ = 0;   // lines checked: those the exclusions keep, and named when named
  std::uint64_t bytes_ = 0;  // the controlled files' lengths, when asked
  std::vector<std::string> unheld_;  // named paths no line names, in the listing's order
  std::size_t next_unheld_ = 0;
  std::uint64_t lines_read_ = 0;  // by the second pass
  bool foreign_ = false;          // a line that no longer parses ended it
};

}  // namespace

Refused ManifestWriter::Create(const std::string& control) {
  if (LiesInsideTree(path_, control)) return TroubleText(texts::kSumsInTree, path_, {}, control);
  std::error_code error;
  const auto at_path = std::filesystem::symlink_status(native::SystemPath(path_), error);
  if (std::filesystem::exists(at_path) && !std::filesystem::is_regular_file(at_path)) {
    return TroubleText(texts::kSumsNotAFile, path_, {});
  }
  if ((error = sums_.Create(path_))) return TroubleText(texts::kSumsNotWritten, path_, error);
  return std::nullopt;
}

Refused ManifestWriter::Add(std::string_view relative, const Sha256Digest& digest) {
  if (const std::error_code error = sums_.Write(SumLine(digest, ManifestName(relative)))) {
    return TroubleText(texts::kSumsNotWritten, path_, error);
  }
  return std::nullopt;
}

Refused ManifestWriter::Commit(bool found, std::uint64_t processed, const std::string& control) {
  // A manifest of files that could not all be read is never put in place,
  // nor one of no file, which a check would refuse.
  if (found) return TroubleText(texts::kSumsNotWritten, path_, {});
  if (processed == 0) return TroubleText(texts::kNothingToSum, control, {});
  if (const std::error_code error = sums_.Commit()) {
    return TroubleText(texts::kSumsNotWritten, path_, error);
  }
  return std::nullopt;
}

// A manifest is written under a fresh name beside its path, as the list is,
// and never into the tree it describes, nor hashed into itself.
std::optional<RunResult> ComparisonRun::PrepareManifestWrite(Prepared& prepared) {
  const std::string& control = folders_.control;
  if (control.empty()) return EndWithMessage(RunOutcome::kNoControlText, texts::kNoControlText);
  if (Refused why = Unsuitable(control, control, list_path_)) return Trouble(std::move(*why));
  prepared.manifest = std::make_unique<ManifestWriter>(options_.manifest);
  if (Refused why = prepared.manifest->Create(control)) return Trouble(std::move(*why));

  RootPassOver root(native::SystemRootNames(control));
  std::optional<std::string> met;
  ListingHooks hooks;
  const std::string& fresh_path = prepared.manifest->FreshPath();
  native::FileId fresh;
  if (!native::Identify(fresh_path, fresh)) {
    std::string name = native::PathText(native::SystemPath(fresh_path).filename());
    hooks.filters.own_file = ListingFilters::OwnFile{control, fresh, std::move(name), &met};
  }
  hooks.filters.root = &root;
  hooks.filters.exclusions = options_.exclusions;
  hooks.filters.excluded = &excluded_;
  host_.SetCaption(texts::kBuildingTree);
  if (auto ended = ListTree(control, hooks, prepared)) return ended;
  if (met) return Trouble(TroubleText(texts::kSumsInTree, *met, {}, control));
  unlisted_ = std::move(prepared.listed.gaps);
  NotePassedOver(root, nullptr);
  prepared.source = std::make_unique<ListSource>(prepared.listed, unlisted_, control,
                                                 std::string{}, list_path_);
  host_.SetCaption(texts::kTreeBuilt);
  return std::nullopt;
}

// A manifest is checked without a listing; with extras the copy is walked
// for what the manifest does not name.
std::optional<RunResult> ComparisonRun::PrepareManifestCheck(Prepared& prepared) {
  const std::string& controlled = folders_.controlled;
  if (controlled.empty()) {
    return EndWithMessage(RunOutcome::kNoControlledText, texts::kNoControlledText);
  }
  native::ResolvedDirectory directory;
  if (const std::error_code error = native::ResolveDirectory(controlled, directory)) {
    return Trouble(TroubleText(texts::kControlledUnusable, controlled, error));
  }
  if (options_.extras && LiesInsideTree(list_path_, controlled)) {
    return Trouble(TroubleText(texts::kListInCopy, list_path_, {}, controlled));
  }
  host_.SetCaption(texts::kBuildingTree);
  auto source = std::make_unique<ManifestSource>(options_.manifest, controlled,
                                                 options_.exclusions,
                                                 options_.named ? nullptr : &excluded_);
  if (options_.named != nullptr) {
    std::vector<std::string> named;
    if (Refused why = NamedPairs(controlled, options_, named, excluded_)) {
      return Trouble(std::move(*why));
    }
    source->Name(named);
  }
  host_.ServiceEvents();
  ManifestExtras extras;
  const bool walked = options_.named == nullptr && options_.extras;
  if (Refused why = source->Read(ProgressMeter(host_).On(), walked ? &extras : nullptr)) {
    return Trouble(std::move(*why));
  }
  if (walked) {
    RootPassOver root(native::SystemRootNames(controlled));
    ListingHooks hooks;
    hooks.filters.root = &root;
    hooks.filters.exclusions = options_.exclusions;
    hooks.filters.also = [&extras](std::string_view relative, bool folder) {
      return extras.LeaveOut(relative, folder);
    };
    hooks.folder_done = [&extras](const ListedFolder& folder) { return extras.FolderDone(folder); };
    if (auto ended = ListTree(controlled, hooks, prepared)) return ended;
    // A manifest's lines check the copy's files whatever the list holds.
    unlisted_ = std::move(prepared.listed.gaps);
    prepared.extras = std::move(extras.Found());
    SortExtras(prepared.extras);
    NotePassedOver(root, nullptr);
  }
  prepared.source = std::move(source);
  host_.SetCaption(texts::kTreeBuilt);
  return std::nullopt;
}

}  // namespace mirvel
