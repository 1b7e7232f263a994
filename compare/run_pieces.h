// The pieces a comparison run is made of, for the run's own files: where the
// pairs come from, what an equal pair feeds, what the listing leaves out, and
// the texts they share.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "compare/extras.h"
#include "compare/file_compare.h"
#include "compare/list_file.h"
#include "compare/ordered_compare.h"
#include "compare/run.h"
#include "compare/tree_listing.h"

namespace mirvel {

// A box's text of why a run cannot go on; nothing when it can.
using Refused = std::optional<std::string>;

// A relative path without the separators it may begin with.
std::string_view Below(std::string_view relative);
// directory and relative joined by exactly one separator, whatever
// separators end the one and begin the other.
std::string JoinPath(const std::string& directory, const std::string& relative);
// The length of the file at path; 0 when it cannot be told.
std::uint64_t Length(const std::string& path);
// A box text for a check that could not be made: what, where (a path, and
// the tree concerned when there is one), why.
std::string TroubleText(const char* what, const std::string& path, const std::error_code& error,
                        const std::string& tree = {});
// The label while the count-th pair, at relative, is compared.
std::string ProgressText(const std::string& relative, std::uint64_t count);
// Whether the exclusions leave out the file at relative, or a folder above it.
bool ExcludesPath(const Exclusions* exclusions, const std::string& relative);
// Whether the copy controlled holds nothing at relative, links followed.
bool CopyLacks(const std::string& controlled, std::string_view relative);
// What the copy controlled holds at relative, the path of a folder link of
// the control tree, against its folder at first, where the link's target was
// first listed.
LinkedCopy CopyAt(const std::string& controlled, std::string_view relative,
                  std::string_view first);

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
              std::uint64_t taken = 0);
  void Totals(std::uint64_t files, std::uint64_t bytes);
  // A pair begins; path is the file whose bytes count.
  void Begin(const std::string& relative, const std::string& path);
  // While the pair is compared: compared bytes of it so far.
  void Moved(std::uint64_t compared);
  // A pair counts its control length once it has ended, equal or not: how
  // far its comparison got depends on which thread took it.
  void End();

 private:
  RunHost& host_;
  const bool on_;
  RunProgress progress_;
  std::uint64_t pair_start_ = 0;
  std::uint64_t pair_length_ = 0;
};

// The finding for a pair that is not equal, relative as the pair shows it.
// For a file the copy lacks, with the copy's folder controlled given, the
// topmost folder above it that the copy lacks too.
RunFinding PairFinding(const FileComparison& comparison, const std::string& relative,
                       const std::string* controlled);
// The finding for the record of a folder the copy controlled lacks, at
// relative between separators.
RunFinding LackedFolderFinding(const std::string& controlled, const std::string& relative);

// Where a run's pairs come from, in the order they are compared.
class PairSource {
 public:
  virtual ~PairSource() = default;
  // The run's totals, before the first pair.
  virtual void CountTotals(ProgressMeter& meter) = 0;
  // Passes over the entries an earlier run compared; how many.
  virtual std::uint64_t Resume() { return 0; }
  // The next entry: a pair, or the record of a folder the copy lacks (its
  // path below the tree between separators), a finding at its place, in
  // folder; false once there is none, or the source cannot go on.
  virtual bool Next(PairPaths& pair, std::optional<std::string>& folder) = 0;
  // Once every pair is done: a finding of the source's own that counts as a
  // pair, one at a time; nothing once none is left.
  virtual std::optional<RunFinding> Leftover() { return std::nullopt; }
  // The finding for a pair that is not equal.
  virtual RunFinding Finding(const FileComparison& comparison, const std::string& relative) const;
  // After the pairs, processed of them: why the source was not read whole,
  // or changed on the way, if it was not.
  virtual Refused Unfinished(std::uint64_t processed) const = 0;

 protected:
  explicit PairSource(std::string controlled) : controlled_(std::move(controlled)) {}
  const std::string controlled_;
};

// The pairs of a list file: the list a listing just wrote, or one kept and
// taken up after the entries from's run compared, digested again as it is
// read; read through the same descriptor, each gap at its place. controlled
// is "" when only the control files are read.
class ListSource : public PairSource {
 public:
  ListSource(const ListedFile& listed, const std::vector<ListGap>& gaps, std::string control,
             std::string controlled, std::string list_path, const RunPlace* from = nullptr);
  void CountTotals(ProgressMeter& meter) override;
  std::uint64_t Resume() override;
  bool Next(PairPaths& pair, std::optional<std::string>& folder) override;
  Refused Unfinished(std::uint64_t processed) const override;

 private:
  const ListedFile& listed_;
  const std::vector<ListGap>& gaps_;
  const std::string control_;
  const std::string list_path_;
  const bool kept_;            // taken up after an earlier run
  const std::uint64_t taken_;  // entries that run compared
  ListDigest read_again_;      // of a kept list, as it is read again
  ListReader list_;
  std::optional<std::string> foreign_;  // a line not under the control text ended the list
};

// The pairs a caller names, checked and in the listing's order: looked at
// before they are opened, since no listing has seen them. A folder named (a
// folder's own record) is that record again while the copy lacks it.
class NamedSource : public PairSource {
 public:
  NamedSource(std::vector<std::string> named, std::string control, std::string controlled,
              std::string list_path);
  void CountTotals(ProgressMeter& meter) override;
  bool Next(PairPaths& pair, std::optional<std::string>& folder) override;
  RunFinding Finding(const FileComparison& comparison, const std::string& relative) const override;
  Refused Unfinished(std::uint64_t processed) const override;

 private:
  const std::vector<std::string> named_;
  const std::string control_;
  const std::string list_path_;
  std::size_t next_ = 0;
};

// The paths a run of named pairs compares, once each, in the listing's
// order, less those the exclusions leave out (counted in excluded); or why
// one of them is refused, a box's text that names it and where it was named.
Refused NamedPairs(const std::string& tree, const RunOptions& options,
                   std::vector<std::string>& pairs, std::uint64_t& excluded);

// A manifest being written: each equal pair's digest goes into its fresh
// file, put in place at the run's end only when every file was hashed.
class ManifestWriter {
 public:
  explicit ManifestWriter(std::string path) : path_(std::move(path)) {}
  // Why the manifest cannot be written for the tree control, if it cannot;
  // else creates its fresh file.
  Refused Create(const std::string& control);
  const std::string& FreshPath() const { return sums_.FreshPath(); }
  // An equal pair at relative, its control file's digest.
  Refused Add(std::string_view relative, const Sha256Digest& digest);
  // At the end of a run of processed pairs, found a finding or not: puts the
  // manifest in place, or why not.
  Refused Commit(bool found, std::uint64_t processed, const std::string& control);

 private:
  const std::string path_;
  FreshFile sums_;
};

// What a run prepares for its pairs.
struct ComparisonRun::Prepared {
  ListedFile listed;    // the list of the tree walked, or the kept list taken up
  bool walked = false;  // this run listed a tree, or took up a list, at its list path
  std::vector<Extra> extras;                 // in list order, each told at its place
  std::unique_ptr<PairSource> source;        // over listed, when it reads a list
  std::unique_ptr<ManifestWriter> manifest;  // a manifest being written, fed each equal pair
};

// Why a run cannot begin with these directories and this list path, if it
// cannot. Checked before anything is written: a list inside either tree
// would replace a file of it, and a copy that is not there is no copy, not a
// difference.
Refused Unsuitable(const std::string& control, const std::string& controlled,
                   const std::string& list_path);

}  // namespace mirvel
