// What the findings window shows, apart from any toolkit: its rows, their
// order, the line under them, the records it copies and saves, and the
// folders a row opens.
#pragma once

#include <array>
#include <cstddef>
#include <map>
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

// A row of the list: one finding, or the topmost folder the copy lacks with
// every missing file under it.
struct FindingsRow {
  std::size_t finding = 0;  // the first finding it shows, in Findings()
  bool folder = false;      // the row of a folder the copy lacks
  std::size_t files = 0;    // for a folder's row the missing files found under it
};

// A folder to show in the file manager, and the item in it to select: ""
// for none.
struct FolderToOpen {
  std::string folder;
  std::string item;
  bool operator==(const FolderToOpen&) const = default;
};

class FindingsModel {
 public:
  // The list's columns, and the order with no column: the list's.
  enum Column { kNoColumn = -1, kWhat = 0, kPath = 1, kReason = 2 };

  // Begins again for a check of the control tree at control against the
  // copy at controlled: no rows, the list's order.
  void Reset(std::string control, std::string controlled);
  // The check also reports what only the copy holds.
  void ShowExtras() { extras_ = true; }
  bool ShowsExtras() const { return extras_; }
  // The rows from Rows().size() before on are new; returns the rows before
  // them whose cells changed (a folder's count of files).
  std::vector<std::size_t> Add(const std::vector<RunFinding>& found);
  // The first count findings give way to after, which a re-check of them
  // found, in the same order; the rows are made again, their sort kept.
  void Replace(std::size_t count, std::vector<RunFinding> after);
  // The two folders of the check that made the rows.
  RunFolders Folders() const { return {control_, controlled_}; }
  // Where the check stands at now.
  void SetProgress(const RunProgress& progress,
                   ProgressCount::Clock::time_point now = ProgressCount::Clock::now());
  // The check has ended so.
  void End(const RunResult& result);

  // In list order, one a file.
  const std::vector<RunFinding>& Findings() const { return findings_; }
  // In list order.
  const std::vector<FindingsRow>& Rows() const { return rows_; }
  // A row's cells: what it is, the path below the control tree (a folder's
  // with a separator at its end), the finding's reason.
  std::array<std::string, 3> Cells(std::size_t row) const;

  // A click on column's title: sorts by it, again the other way.
  void SortBy(Column column);
  Column SortColumn() const { return sort_column_; }
  bool Descending() const { return descending_; }
  // Whether row a comes before row b in the order chosen: by the column's
  // cells, rows alike in it in list order.
  bool Before(std::size_t a, std::size_t b) const;

  // The line under the list: where the check stands while it goes on, as
  // of the last SetProgress (files and, once counted, bytes done of the
  // total, the time left once it can be guessed), the totals once it has
  // ended.
  std::string Status() const;
  // The share done in percent while the check goes on; none once it has ended.
  std::optional<int> Share() const;
  // Every finding as mirvel-check --all records it, each ended by kRecordEnd.
  std::string Records() const;
  // The records as a saved file holds them: UTF-8, on Windows after a BOM.
  std::string FileText() const;
  // Writes FileText to path afresh.
  std::error_code Save(const std::string& path) const;

  // The folder that holds row's file, or the folder the copy lacks, in the
  // copy, where the repair is made, and in the control tree; each the
  // nearest folder that exists there now, with the row's item selected when
  // it is there; absolute, from the current folder, for a tree given
  // relative.
  FolderToOpen InCopy(std::size_t row) const;
  FolderToOpen InControl(std::size_t row) const;
  // Row's file, or folder, in the copy.
  std::string CopyPath(std::size_t row) const;

 private:
  // The path below either tree that a row stands for.
  std::string Relative(std::size_t row) const;

  std::string control_, controlled_;
  std::vector<RunFinding> findings_;
  std::vector<FindingsRow> rows_;
  std::map<std::string, std::size_t> folder_rows_;  // a lacking folder's row
  Column sort_column_ = kNoColumn;
  bool descending_ = false;
  bool extras_ = false;
  ProgressCount count_;
  ProgressCount::Clock::time_point progress_at_{};
  std::optional<RunResult> end_;
};

}  // namespace mirvel
