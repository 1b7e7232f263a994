#include "ui/common/findings_model.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <utility>

#include "compare/system/native_fs.h"
#include "compare/texts.h"
#include "ui/common/findings_texts.h"
#include "ui/common/progress_texts.h"

namespace mirvel {

namespace text = findings_texts;

namespace {

// A tree's root and a path below it joined by one separator.
std::string Join(const std::string& root, const std::string& relative) {
  if (relative.empty()) return root;
  if (root.empty() || root.back() == kSeparator) return root + relative;
  return root + kSeparator + relative;
}

// What holds relative below its tree: the path before its last separator.
std::string Above(const std::string& relative) {
  const std::size_t last = relative.rfind(kSeparator);
  return last == std::string::npos ? std::string{} : relative.substr(0, last);
}

// root from the current folder when it is relative: "-copy" reaches a file
// manager as no option. After "." when the current folder has no path; as
// given when it has a root ("C:b" and "\b" keep their meaning on Windows).
std::string Absolute(const std::string& root) {
  if (root.empty() || native::SystemPath(root).has_root_path()) return root;
  std::error_code error;
  const std::filesystem::path current = std::filesystem::current_path(error);
  const std::string folder = error ? std::string{} : native::PathText(current);
  return Join(folder.empty() ? "." : folder, root);
}

// The folder of relative's item under the tree at given, or the nearest
// above it that is a folder now, the tree's root at most; the item selected
// only in its own.
FolderToOpen Nearest(const std::string& given, const std::string& relative) {
  const std::string root = Absolute(given);
  std::error_code error;
  std::string folder = Above(relative);
  FolderToOpen open{Join(root, folder), Join(root, relative)};
  while (!folder.empty() && !std::filesystem::is_directory(native::SystemPath(open.folder), error)) {
    folder = Above(folder);
    open = {Join(root, folder), {}};
  }
  if (!open.item.empty() && !std::filesystem::exists(native::SystemPath(open.item), error)) {
    open.item.clear();
  }
  return open;
}

// Paths in the order of their names, folder by folder.
int ComparePaths(const std::string& a, const std::string& b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const std::size_t a_end = std::min(a.find(kSeparator, i), a.size());
    const std::size_t b_end = std::min(b.find(kSeparator, j), b.size());
    const std::string x = a.substr(i, a_end - i), y = b.substr(j, b_end - j);
    if (x != y) return native::NameBefore(x, y) ? -1 : 1;
    i = a_end + 1;
    j = b_end + 1;
  }
  return (i < a.size()) - (j < b.size());
}

}  // namespace

void FindingsModel::Reset(std::string control, std::string controlled) {
  control_ = std::move(control);
  controlled_ = std::move(controlled);
  findings_.clear();
  rows_.clear();
  folder_rows_.clear();
  sort_column_ = kNoColumn;
  descending_ = false;
  extras_ = false;
  count_ = {};
  end_.reset();
}

std::vector<std::size_t> FindingsModel::Add(const std::vector<RunFinding>& found) {
  const std::size_t kept = rows_.size();
  std::vector<std::size_t> grown;
  for (const RunFinding& finding : found) {
    findings_.push_back(finding);
    const std::size_t index = findings_.size() - 1;
    if (finding.outcome != RunOutcome::kMissingInCopy || finding.lacking == 0) {
      rows_.push_back({index, false, 0});
      continue;
    }
    // A folder's own record (its path ends in a separator) is no file.
    const std::size_t files = finding.relative.ends_with(kSeparator) ? 0 : 1;
    const auto [at, added] =
        folder_rows_.try_emplace(finding.relative.substr(0, finding.lacking), rows_.size());
    if (added) {
      rows_.push_back({index, true, files});
      continue;
    }
    if (files == 0) continue;
    ++rows_[at->second].files;
    if (at->second < kept && std::find(grown.begin(), grown.end(), at->second) == grown.end()) {
      grown.push_back(at->second);
    }
  }
  return grown;
}

void FindingsModel::Replace(std::size_t count, std::vector<RunFinding> after) {
  after.insert(after.end(), findings_.begin() + std::ptrdiff_t(std::min(count, findings_.size())),
               findings_.end());
  findings_.clear();
  rows_.clear();
  folder_rows_.clear();
  Add(after);
}

void FindingsModel::SetProgress(const RunProgress& progress,
                                ProgressCount::Clock::time_point now) {
  count_.Update(progress, now);
  progress_at_ = now;
}

void FindingsModel::End(const RunResult& result) { end_ = result; }

std::string FindingsModel::Relative(std::size_t row) const {
  const FindingsRow& at = rows_.at(row);
  const RunFinding& finding = findings_.at(at.finding);
  return at.folder ? finding.relative.substr(0, finding.lacking) : finding.relative;
}

std::array<std::string, 3> FindingsModel::Cells(std::size_t row) const {
  const FindingsRow& at = rows_.at(row);
  const RunFinding& finding = findings_.at(at.finding);
  if (at.folder) {
    std::string reason = finding.file_in_place ? text::kFileInFolderPlace : text::kFolderAbsent;
    if (at.files != 0) reason += text::kFilesUnder + std::to_string(at.files);
    return {text::kFolderMissing, Relative(row) + kSeparator, std::move(reason)};
  }
  // How a pair differs says more than the label's line for it.
  return {KindOf(finding.outcome).row, finding.relative,
          finding.difference.empty() ? finding.reason : finding.difference};
}

void FindingsModel::SortBy(Column column) {
  descending_ = column == sort_column_ && !descending_;
  sort_column_ = column;
}

bool FindingsModel::Before(std::size_t a, std::size_t b) const {
  int order = 0;
  if (sort_column_ == kPath) {
    order = ComparePaths(Relative(a), Relative(b));
  } else if (sort_column_ != kNoColumn) {
    order = Cells(a)[sort_column_].compare(Cells(b)[sort_column_]);
  }
  if (descending_) order = -order;
  return order != 0 ? order < 0 : a < b;
}

std::string FindingsModel::Status() const {
  if (end_) {
    // A check that could not be made, or was not, has no totals to give.
    if (end_->outcome == RunOutcome::kStopped) return {};
    if (!end_->last_word.empty() && end_->outcome != RunOutcome::kSuccess) {
      return texts::kNotCompared;
    }
    const auto count = [this](RunOutcome outcome) {
      return std::to_string(std::count_if(findings_.begin(), findings_.end(),
                                          [outcome](const auto& row) { return row.outcome == outcome; }));
    };
    std::string totals = text::kTotalDiffers + count(RunOutcome::kMismatch) +
                         text::kTotalMissing + count(RunOutcome::kMissingInCopy) +
                         text::kTotalUnchecked + count(RunOutcome::kTrouble);
    if (extras_) totals += text::kTotalExtra + count(RunOutcome::kExtraInCopy);
    return totals;
  }
  if (!count_.Counting()) return texts::kBuildingTree;
  namespace shown = progress_texts;
  const RunProgress& progress = count_.Progress();
  std::string status = text::kChecked + shown::Count(progress.files_done) + text::kOf +
                       shown::Count(progress.files_total);
  // Bytes once they are counted: a check taken up knows its files before.
  if (progress.bytes_total > 0) {
    status += ", " + shown::Size(progress.bytes_done) + text::kOf + shown::Size(progress.bytes_total);
  }
  if (const auto left = count_.Left(progress_at_)) status += text::kLeft + ClockText(*left);
  return status;
}

std::optional<int> FindingsModel::Share() const {
  if (end_) return std::nullopt;
  return count_.Counting() ? count_.Percent() : 0;
}

std::string FindingsModel::Records() const {
  std::string records;
  for (const RunFinding& finding : findings_) records += FindingRecord(finding) + kRecordEnd;
  return records;
}

std::string FindingsModel::FileText() const {
#ifdef _WIN32
  return "\xEF\xBB\xBF" + Records();
#else
  return Records();
#endif
}

std::error_code FindingsModel::Save(const std::string& path) const {
  // Cleared so that an older error is not taken for this one; a stream may fail without setting
  // errno, hence EIO below.
  errno = 0;
  std::ofstream file(native::SystemPath(path), std::ios::binary | std::ios::trunc);
  const std::string content = FileText();
  if (file) file.write(content.data(), std::streamsize(content.size()));
  // Closing flushes what is still buffered. A failure there shows in the stream's state and is
  // caught by the next test; left to the destructor it would be lost.
  if (file) file.close();
  if (file) return {};
  return std::error_code(errno != 0 ? errno : EIO, std::generic_category());
}

FolderToOpen FindingsModel::InCopy(std::size_t row) const {
  return Nearest(controlled_, Relative(row));
}

FolderToOpen FindingsModel::InControl(std::size_t row) const {
  return Nearest(control_, Relative(row));
}

std::string FindingsModel::CopyPath(std::size_t row) const { return Join(controlled_, Relative(row)); }

}  // namespace mirvel
