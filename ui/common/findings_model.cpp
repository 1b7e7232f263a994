/*
 * Gathers the rows of one check and turns them into cell texts, a status line and records to save.
 * Reset drops the rows and the end of the check before, Add appends in the order given, and End
 * switches Status from progress to totals. Save writes FileText, which in turn is built on
 * Records, so the two texts differ only by the BOM.
 */
#include "ui/common/findings_model.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <utility>

#include "compare/native_fs.h"
#include "compare/texts.h"
#include "ui/common/findings_texts.h"

namespace mirvel {

namespace text = findings_texts;

void FindingsModel::Reset(std::string control, std::optional<RunProgress> progress) {
  control_ = std::move(control);
  rows_.clear();
  progress_ = std::move(progress);
  end_.reset();
}

void FindingsModel::Add(const std::vector<RunFinding>& found) {
  rows_.insert(rows_.end(), found.begin(), found.end());
}

void FindingsModel::SetProgress(const RunProgress& progress) { progress_ = progress; }

void FindingsModel::End(const RunResult& result) { end_ = result; }

std::array<std::string, 3> FindingsModel::Cells(const RunFinding& row) {
  switch (row.outcome) {
    case RunOutcome::kMismatch: return {text::kDiffers, row.relative, {}};
    case RunOutcome::kMissingInCopy: return {text::kMissing, row.relative, {}};
    default: return {text::kUnchecked, row.relative, row.reason};
  }
}

std::string FindingsModel::Status() const {
  // End leaves progress_ as it was, so the end has to be looked at first.
  if (end_) {
    // A check that could not be made, or was not, has no totals to give.
    if (end_->outcome == RunOutcome::kStopped) return {};
    if (!end_->last_word.empty() && end_->outcome != RunOutcome::kSuccess) {
      return texts::kNotCompared;
    }
    // Counted from the rows, so the finding that FindingsRun::Start puts in itself is in the
    // totals too.
    const auto count = [this](RunOutcome outcome) {
      return std::to_string(std::count_if(rows_.begin(), rows_.end(), [outcome](const auto& row) {
        return row.outcome == outcome;
      }));
    };
    return text::kTotalDiffers + count(RunOutcome::kMismatch) + text::kTotalMissing +
           count(RunOutcome::kMissingInCopy) + text::kTotalUnchecked + count(RunOutcome::kTrouble);
  }
  if (!progress_) return texts::kBuildingTree;
  return text::kChecked + std::to_string(progress_->files_done) + text::kOf +
         std::to_string(progress_->files_total);
}

std::string FindingsModel::Records() const {
  std::string records;
  for (const RunFinding& row : rows_) records += FindingRecord(row) + kRecordEnd;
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

std::string FindingsModel::FolderOf(std::size_t row) const {
  // Throws std::out_of_range for a row past the end.
  const std::string& relative = rows_.at(row).relative;
  const std::size_t last = relative.rfind(kSeparator);
  std::string folder = control_;
  if (last == std::string::npos) return folder;
  // With / as the separator, control /c and relative a/b/f.txt give /c/a/b, while control / gives
  // /a/b without doubling it.
  if (folder.empty() || folder.back() != kSeparator) folder += kSeparator;
  return folder + relative.substr(0, last);
}

}  // namespace mirvel
