// What the findings window shows, apart from any toolkit: its rows, the
// line under them, and the records it copies and saves.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "compare/progress_count.h"
#include "compare/run.h"

namespace mirvel {

// A record's end as mirvel-check --all writes it on this platform.
#ifdef _WIN32
inline constexpr char kRecordEnd[] = "\r\n";
#else
inline constexpr char kRecordEnd[] = "\n";
#endif

class FindingsModel {
 public:
  // Begins again for a check of the control tree at control: no rows.
  void Reset(std::string control);
  // The check also reports what only the copy, at copy, holds.
  void ShowExtras(std::string copy);
  bool ShowsExtras() const { return extras_; }
  void Add(const std::vector<RunFinding>& found);
  // Where the check stands at now.
  void SetProgress(const RunProgress& progress,
                   ProgressCount::Clock::time_point now = ProgressCount::Clock::now());
  // The check has ended so.
  void End(const RunResult& result);

  // In list order.
  const std::vector<RunFinding>& Rows() const { return rows_; }
  // A row's cells: what it is, the path below the control tree, the reason
  // for a file that could not be checked.
  static std::array<std::string, 3> Cells(const RunFinding& row);
  // The line under the list: where the check stands while it goes on, as
  // of the last SetProgress (files and, once counted, bytes done of the
  // total, the time left once it can be guessed), the totals once it has
  // ended.
  std::string Status() const;
  // The share done in percent while the check goes on; none once it has ended.
  std::optional<int> Share() const;
  // Every row as mirvel-check --all records it, each ended by kRecordEnd.
  std::string Records() const;
  // The records as a saved file holds them: UTF-8, on Windows after a BOM.
  std::string FileText() const;
  // Writes FileText to path afresh.
  std::error_code Save(const std::string& path) const;
  // The folder of the control tree that holds row's file; for what only the
  // copy holds, the copy's.
  std::string FolderOf(std::size_t row) const;

 private:
  std::string control_;
  std::string copy_;
  bool extras_ = false;
  std::vector<RunFinding> rows_;
  ProgressCount count_;
  ProgressCount::Clock::time_point progress_at_{};
  std::optional<RunResult> end_;
};

}  // namespace mirvel
