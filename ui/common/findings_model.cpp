#include "ui/common/findings_model.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <utility>

#include "compare/native_fs.h"
#include "compare/texts.h"
#include "ui/common/findings_texts.h"
#include "ui/common/progress_texts.h"

namespace mirvel {

namespace text = findings_texts;

void FindingsModel::Reset(std::string control) {
  control_ = std::move(control);
  copy_.clear();
  extras_ = false;
  rows_.clear();
  count_ = {};
  end_.reset();
}

void FindingsModel::ShowExtras(std::string copy) {
  copy_ = std::move(copy);
  extras_ = true;
}

void FindingsModel::Add(const std::vector<RunFinding>& found) {
  rows_.insert(rows_.end(), found.begin(), found.end());
}

void FindingsModel::SetProgress(const RunProgress& progress,
                                ProgressCount::Clock::time_point now) {
  count_.Update(progress, now);
  progress_at_ = now;
}

void FindingsModel::End(const RunResult& result) { end_ = result; }

std::array<std::string, 3> FindingsModel::Cells(const RunFinding& row) {
  switch (row.outcome) {
    case RunOutcome::kMismatch: return {text::kDiffers, row.relative, {}};
    case RunOutcome::kMissingInCopy: return {text::kMissing, row.relative, {}};
    case RunOutcome::kExtraInCopy: return {text::kExtra, row.relative, row.reason};
    default: return {text::kUnchecked, row.relative, row.reason};
  }
}

std::string FindingsModel::Status() const {
  if (end_) {
    // A check that could not be made, or was not, has no totals to give.
    if (end_->outcome == RunOutcome::kStopped) return {};
    if (!end_->last_word.empty() && end_->outcome != RunOutcome::kSuccess) {
      return texts::kNotCompared;
    }
    const auto count = [this](RunOutcome outcome) {
      return std::to_string(std::count_if(rows_.begin(), rows_.end(), [outcome](const auto& row) {
        return row.outcome == outcome;
      }));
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
  errno = 0;
  std::ofstream file(native::SystemPath(path), std::ios::binary | std::ios::trunc);
  const std::string content = FileText();
  if (file) file.write(content.data(), std::streamsize(content.size()));
  if (file) file.close();
  if (file) return {};
  return std::error_code(errno != 0 ? errno : EIO, std::generic_category());
}

std::string FindingsModel::FolderOf(std::size_t row) const {
  const RunFinding& found = rows_.at(row);
  const std::string& relative = found.relative;
  const std::size_t last = relative.rfind(kSeparator);
  std::string folder = found.outcome == RunOutcome::kExtraInCopy ? copy_ : control_;
  if (last == std::string::npos) return folder;
  if (folder.empty() || folder.back() != kSeparator) folder += kSeparator;
  return folder + relative.substr(0, last);
}

}  // namespace mirvel
