// The findings window's model and its check: rows, the line under them, the
// records, and real checks through the main window's session: going on from
// where its run stopped, a changed box or a list no longer kept starting
// over, and closing the window stopping the check.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "compare/system/native_fs.h"
#include "tests/support/findings_tree.h"
#include "ui/common/findings_layout.h"
#include "ui/common/findings_model.h"
#include "ui/common/findings_run.h"
#include "ui/common/window_run.h"

namespace mirvel {
namespace {

namespace fs = std::filesystem;

constexpr char kMismatch[] = "Несовпадение файлов";
constexpr char kMissing[] = "Файл отсутствует в контролируемом каталоге";
// Of the three reasons only this one reaches a cell or a record; for the other two kinds the
// outcome says enough and the text is dropped.
constexpr char kUnreadable[] = "Не читается контрольный файл: Permission denied";

// Lets the expected paths be written with slashes and still match the system's own separator.
std::string Sep(std::string path) {
  for (char& c : path) {
    if (c == '/') c = kSeparator;
  }
  return path;
}

}  // namespace

void PrintTo(const FolderToOpen& open, std::ostream* out) {
  *out << "{" << open.folder << ", " << open.item << "}";
}

namespace {

FindingsModel ThreeRows() {
  FindingsModel model;
  model.Reset(Sep("/r/control"), Sep("/r/copy"));
  model.Add({{RunOutcome::kMismatch, Sep("a/x.bin"), kMismatch},
             {RunOutcome::kMissingInCopy, "y.txt", kMissing}});
  model.Add({{RunOutcome::kTrouble, Sep("b/c/z"), kUnreadable}});
  return model;
}

std::vector<std::array<std::string, 3>> AllCells(const FindingsModel& model) {
  std::vector<std::array<std::string, 3>> cells;
  for (std::size_t row = 0; row < model.Rows().size(); ++row) cells.push_back(model.Cells(row));
  return cells;
}

TEST(FindingsModel, RowsSayWhatThePathAndTheFindingsReason) {
  const FindingsModel model = ThreeRows();
  EXPECT_EQ(AllCells(model), (std::vector<std::array<std::string, 3>>{
                                 {"Несовпадение", Sep("a/x.bin"), kMismatch},
                                 {"Отсутствует", "y.txt", kMissing},
                                 {"Не проверен", Sep("b/c/z"), kUnreadable},
                             }));
}

TEST(FindingsModel, ARowOfAPairThatDiffersSaysHow) {
  FindingsModel model;
  model.Reset(Sep("/r/control"), Sep("/r/copy"));
  model.Add({{RunOutcome::kMismatch, "a", kMismatch, 0, false, "с байта 5"},
             {RunOutcome::kMismatch, "b", kMismatch, 0, false, "короче: 1 Б из 2 Б"}});
  EXPECT_EQ(AllCells(model), (std::vector<std::array<std::string, 3>>{
                                 {"Несовпадение", "a", "с байта 5"},
                                 {"Несовпадение", "b", "короче: 1 Б из 2 Б"},
                             }));
}

// Missing files under a folder the copy lacks are one row, wherever they
// come in the list; a file in the folder's place gives its own reason. A
// folder's own record (a folder link the copy lacks) is such a row too, and
// no file of it. The records stay one a finding.
TEST(FindingsModel, FolderTheCopyLacksIsOneRowWithItsFiles) {
  FindingsModel model;
  model.Reset(Sep("/r/control"), Sep("/r/copy"));
  const auto missing = [](const char* relative, std::size_t lacking, bool in_place = false) {
    return RunFinding{RunOutcome::kMissingInCopy, Sep(relative), kMissing, lacking, in_place};
  };
  EXPECT_EQ(model.Add({missing("d/e/1", 3), missing("d/e/2", 3), missing("d/x", 0)}),
            std::vector<std::size_t>{});
  EXPECT_EQ(model.Add({{RunOutcome::kMismatch, "m", kMismatch}, missing("d/e/f/3", 3),
                       missing("g/1", 1, true), missing("d/e/l/", 3), missing("z/", 1)}),
            std::vector<std::size_t>{0});
  EXPECT_EQ(AllCells(model),
            (std::vector<std::array<std::string, 3>>{
                {"Подкаталог отсутствует", Sep("d/e/"), "Нет в контролируемом каталоге; файлов в нём: 3"},
                {"Отсутствует", Sep("d/x"), kMissing},
                {"Несовпадение", "m", kMismatch},
                {"Подкаталог отсутствует", Sep("g/"),
                 "В контролируемом каталоге на его месте файл; файлов в нём: 1"},
                {"Подкаталог отсутствует", Sep("z/"), "Нет в контролируемом каталоге"},
            }));
  const std::string end = kRecordEnd;
  EXPECT_EQ(model.Records(), "missing\t" + Sep("d/e/1") + end + "missing\t" + Sep("d/e/2") + end +
                                 "missing\t" + Sep("d/x") + end + "differs\tm" + end +
                                 "missing\t" + Sep("d/e/f/3") + end + "missing\t" + Sep("g/1") + end +
                                 "missing\t" + Sep("d/e/l/") + end + "missing\t" + Sep("z/") + end);
  model.End({RunOutcome::kMissingInCopy, "", 8});
  EXPECT_EQ(model.Status(), "Различий: 1, отсутствует: 7, не проверено: 0");
}

// A click on a title sorts by its column, a second the other way; rows alike
// in it keep the list's order, and a new check shows the list's order.
TEST(FindingsModel, SortsByTheColumnClickedAgainTheOtherWay) {
  FindingsModel model;
  model.Reset("/r", "/c");
  model.Add({{RunOutcome::kMissingInCopy, Sep("b/z"), kMissing},
             {RunOutcome::kMismatch, Sep("a-b"), "с байта 3"},
             {RunOutcome::kMismatch, Sep("a/c"), "короче: 1 Б из 2 Б"},
             {RunOutcome::kTrouble, "c", kUnreadable}});
  const auto order = [&model] {
    std::vector<std::size_t> rows(model.Rows().size());
    std::iota(rows.begin(), rows.end(), 0);
    std::stable_sort(rows.begin(), rows.end(),
                     [&model](std::size_t a, std::size_t b) { return model.Before(a, b); });
    return rows;
  };
  using Column = FindingsModel::Column;
  const struct {
    Column click;
    bool descending;
    std::vector<std::size_t> rows;
  } clicks[] = {
      {Column::kWhat, false, {3, 1, 2, 0}},   {Column::kWhat, true, {0, 1, 2, 3}},
      {Column::kPath, false, {2, 1, 0, 3}},   {Column::kPath, true, {3, 0, 1, 2}},
      {Column::kPath, false, {2, 1, 0, 3}},   {Column::kReason, false, {3, 0, 2, 1}},
  };
  EXPECT_EQ(order(), (std::vector<std::size_t>{0, 1, 2, 3})) << "the list's order at first";
  for (const auto& c : clicks) {
    model.SortBy(c.click);
    EXPECT_EQ(model.SortColumn(), c.click);
    EXPECT_EQ(model.Descending(), c.descending);
    EXPECT_EQ(order(), c.rows) << int(c.click) << (c.descending ? " descending" : "");
  }
  model.Reset("/r", "/c");
  EXPECT_EQ(model.SortColumn(), Column::kNoColumn);
  EXPECT_FALSE(model.Descending());
}

TEST(FindingsModel, RecordsAreMirvelChecksAllRecords) {
  const FindingsModel model = ThreeRows();
  const std::string end = kRecordEnd;
  // Fields are parted by tabs and each record closes with kRecordEnd, the last one too. Only an
  // unreadable file has a third field, its reason.
  const std::string records = "differs\t" + Sep("a/x.bin") + end + "missing\ty.txt" + end +
                              "unreadable\t" + Sep("b/c/z") + "\t" + kUnreadable + end;
  EXPECT_EQ(model.Records(), records);
#ifdef _WIN32
  // The saved file starts with the UTF-8 byte order mark on Windows; Records() stays without it on
  // both systems.
  EXPECT_EQ(model.FileText(), "\xEF\xBB\xBF" + records);
#else
  EXPECT_EQ(model.FileText(), records);
#endif
  EXPECT_EQ(FindingsModel().Records(), "");
}

TEST(FindingsModel, SavesItsFileTextAndSaysWhyItCannot) {
  const fs::path dir = fs::temp_directory_path() / "mirvel-findings-save";
  // The folder has a fixed name, so leftovers of a run that broke off must go first.
  fs::remove_all(dir);
  fs::create_directories(dir);
  const FindingsModel model = ThreeRows();
  const fs::path file = dir / "Различия.txt";
  // Save returns something that tests false on success and true on failure, here provoked below by
  // a parent folder that does not exist.
  EXPECT_FALSE(model.Save(native::PathText(file)));
  // Binary, so that line ends are compared as they were written and not translated on Windows.
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), model.FileText());
  EXPECT_TRUE(model.Save(native::PathText(dir / "missing" / "x.txt")));
  fs::remove_all(dir);
}

TEST(FindingsModel, StatusIsWhereTheCheckStandsThenTheTotals) {
  FindingsModel model = ThreeRows();
  EXPECT_EQ(model.Status(), "Производится построение дерева подкаталогов");
  EXPECT_EQ(model.Share(), 0);
  const ProgressCount::Clock::time_point start{};
  RunProgress progress;
  progress.files_done = 4;
  progress.files_total = 9;
  model.SetProgress(progress, start);
  EXPECT_EQ(model.Status(), "Проверено файлов: 4 из 9") << "bytes not counted yet";
  progress.files_done = 1004;
  progress.files_total = 2018;
  progress.bytes_done = 1536;
  progress.bytes_total = 3072;
  model.SetProgress(progress, start + std::chrono::milliseconds(900));
  EXPECT_EQ(model.Status(), "Проверено файлов: 1 004 из 2 018, 1,50 КиБ из 3,00 КиБ")
      << "no guess within the first second";
  model.SetProgress(progress, start + std::chrono::seconds(2));
  EXPECT_EQ(model.Status(), "Проверено файлов: 1 004 из 2 018, 1,50 КиБ из 3,00 КиБ, осталось 0:02");
  EXPECT_EQ(model.Share(), 50);

  const struct {
    RunResult end;
    const char* status;
  } cases[] = {
      {{RunOutcome::kTrouble, "", 9}, "Различий: 1, отсутствует: 1, не проверено: 1"},
      {{RunOutcome::kTrouble, "Файл списка изменён во время сравнения", 9},
       "Сравнение не выполнено."},
      {{RunOutcome::kNoControlText, "Не указан контрольный каталог.", 0},
       "Сравнение не выполнено."},
      {{RunOutcome::kStopped, "", 5}, ""},
  };
  for (const auto& c : cases) {
    model.End(c.end);
    EXPECT_EQ(model.Status(), c.status) << c.end.last_word;
    EXPECT_EQ(model.Share(), std::nullopt);
  }
  FindingsModel none;
  none.Reset("/r", "/c");
  none.End({RunOutcome::kSuccess, "Сравнение закончено. ОК!", 3});
  EXPECT_EQ(none.Status(), "Различий: 0, отсутствует: 0, не проверено: 0");
}

// A check that also looks for what only the copy holds counts it, none
// found too.
TEST(FindingsModel, WhatOnlyTheCopyHoldsIsARowOfItsOwn) {
  FindingsModel model = ThreeRows();
  model.ShowExtras();
  model.End({RunOutcome::kMismatch, "", 9});
  EXPECT_EQ(model.Status(), "Различий: 1, отсутствует: 1, не проверено: 1, только в копии: 0");
  model.Add({{RunOutcome::kExtraInCopy, Sep("n/new.txt"), "Файл есть только в контролируемом каталоге"}});
  EXPECT_EQ(model.Cells(3), (std::array<std::string, 3>{"Только в копии", Sep("n/new.txt"),
                                                        "Файл есть только в контролируемом каталоге"}));
  EXPECT_EQ(model.Status(), "Различий: 1, отсутствует: 1, не проверено: 1, только в копии: 1");
  EXPECT_EQ(model.CopyPath(3), Sep("/r/copy/n/new.txt"));
  EXPECT_EQ(model.Records().substr(model.Records().rfind("extra")),
            "extra\t" + Sep("n/new.txt") + kRecordEnd);
}

// A row opens its file's folder in either tree, the nearest that is there,
// with the file selected when it is there too.
TEST(FindingsModel, RowOpensTheNearestFolderThatIsThereInEitherTree) {
  const fs::path dir = fs::temp_directory_path() / "mirvel-findings-open";
  fs::remove_all(dir);
  for (const char* folder : {"R/a/b", "R/d/e", "C/a/b", "C/d"}) fs::create_directories(dir / folder);
  for (const char* file : {"R/a/b/x", "C/a/b/x", "R/d/e/y", "R/top", "C/g"}) {
    std::ofstream(dir / file) << "x";
  }
  const std::string r = native::PathText(dir / "R"), c = native::PathText(dir / "C");
  const std::string sep(1, kSeparator);
  FindingsModel model;
  model.Reset(r, c + sep);
  model.Add({{RunOutcome::kMismatch, Sep("a/b/x"), kMismatch},
             {RunOutcome::kMissingInCopy, Sep("d/e/y"), kMissing, 3},
             {RunOutcome::kMissingInCopy, "top", kMissing},
             {RunOutcome::kMissingInCopy, Sep("g/h"), kMissing, 1, true}});
  fs::remove_all(dir / "C/a");  // gone since the check
  const struct {
    FolderToOpen copy, control;
    std::string copy_path;
  } rows[] = {
      {{c + sep, ""}, {r + Sep("/a/b"), r + Sep("/a/b/x")}, c + Sep("/a/b/x")},
      {{c + Sep("/d"), ""}, {r + Sep("/d"), r + Sep("/d/e")}, c + Sep("/d/e")},
      {{c + sep, ""}, {r, r + Sep("/top")}, c + Sep("/top")},
      {{c + sep, c + Sep("/g")}, {r, ""}, c + Sep("/g")},
  };
  ASSERT_EQ(model.Rows().size(), std::size(rows));
  for (std::size_t row = 0; row < std::size(rows); ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(model.InCopy(row), rows[row].copy);
    EXPECT_EQ(model.InControl(row), rows[row].control);
    EXPECT_EQ(model.CopyPath(row), rows[row].copy_path);
  }
  fs::remove_all(dir);
}

// A tree given relative opens from the current folder, whatever its name
// begins with: "-C" would be an option to the file manager.
TEST(FindingsModel, RowOfATreeGivenRelativeOpensItsAbsoluteFolder) {
  const fs::path dir = fs::temp_directory_path() / "mirvel-findings-relative";
  fs::remove_all(dir);
  for (const char* folder : {"-R/a", "-C/a"}) fs::create_directories(dir / folder);
  for (const char* file : {"-R/a/x", "-C/a/x", "-R/top"}) std::ofstream(dir / file) << "x";
  const fs::path was = fs::current_path();
  fs::current_path(dir);
  FindingsModel model;
  model.Reset("-R", Sep("./-C/"));
  model.Add({{RunOutcome::kMismatch, Sep("a/x"), kMismatch},
             {RunOutcome::kMissingInCopy, "top", kMissing}});
  const std::string r = native::PathText(dir / "-R"), c = native::PathText(dir / "." / "-C");
  const std::string sep(1, kSeparator);
  EXPECT_EQ(model.InCopy(0), (FolderToOpen{c + Sep("/a"), c + Sep("/a/x")}));
  EXPECT_EQ(model.InControl(0), (FolderToOpen{r + Sep("/a"), r + Sep("/a/x")}));
  EXPECT_EQ(model.InCopy(1), (FolderToOpen{c + sep, ""}));
  EXPECT_EQ(model.InControl(1), (FolderToOpen{r, r + Sep("/top")}));
  fs::current_path(was);
  fs::remove_all(dir);
}

// The list takes what the status line and the buttons leave; «Закрыть»
// follows the right edge, the others only the bottom.
TEST(ArrangeFindings, ListFillsTheWindowAboveTheStatusAndTheButtons) {
  using layout::Twips;
  const layout::FindingsPlaces a = layout::ArrangeFindings(8000, 5000);
  const float check_top = 5000 - 495 - 120 - 255;
  const float status_top = check_top - 60 - 480;
  EXPECT_EQ(a.lstFindings, (Twips{120, 120, 7760, status_top - 240}));
  EXPECT_EQ(a.lblStatus, (Twips{120, status_top, 7760, 480}));
  EXPECT_EQ(a.chkExtras, (Twips{120, check_top, 3600, 255}));
  EXPECT_EQ(a.cmdCopy, (Twips{120, 5000 - 495, 1455, 375}));
  EXPECT_EQ(a.cmdSave, (Twips{1695, 5000 - 495, 1455, 375}));
  EXPECT_EQ(a.cmdRecheck, (Twips{3270, 5000 - 495, 1935, 375})) << "after «Сохранить…»";
  EXPECT_EQ(a.prgCheck, (Twips{5325, 5000 - 495 + 60, 8000 - 120 - 1455 - 120 - 5325, 255}))
      << "between the buttons, its middle theirs";
  EXPECT_EQ(a.cmdClose, (Twips{8000 - 120 - 1455, 5000 - 495, 1455, 375}));
  const layout::FindingsPlaces narrowest = layout::ArrangeFindings(
      layout::kFindingsMinClientWidth, layout::kFindingsMinClientHeight);
  EXPECT_GE(narrowest.prgCheck.width, 1455);
  EXPECT_GT(narrowest.lstFindings.height, 1000);
  const layout::FindingsPlaces b = layout::ArrangeFindings(8000 + 700, 5000 + 300);
  EXPECT_EQ(b.lstFindings.width - a.lstFindings.width, 700);
  EXPECT_EQ(b.lstFindings.height - a.lstFindings.height, 300);
  EXPECT_EQ(b.cmdClose.left - a.cmdClose.left, 700);
  EXPECT_EQ(b.cmdSave.left, a.cmdSave.left);
  EXPECT_EQ(b.cmdSave.top - a.cmdSave.top, 300);
  EXPECT_EQ(b.cmdRecheck.left, a.cmdRecheck.left);
  EXPECT_EQ(b.prgCheck.width - a.prgCheck.width, 700);
  EXPECT_EQ(b.chkExtras.top - a.chkExtras.top, 300);
}

// Each column as wide as its widest text; the reason's takes the rest of a
// wide list, and a narrow one scrolls.
TEST(ArrangeColumns, EachColumnTakesItsWidestTextAndTheReasonTheRest) {
  const struct {
    float list, what, path, reason;
    layout::FindingsColumns columns;
  } cases[] = {
      {9000, 500, 500, 500, {1800, 1200, 6000}},
      {9000, 2000, 4000, 500, {2240, 4240, 3000}},
      {9000, 500, 6000, 4000, {1800, 6240, 4240}},
      {20000, 500, 6000, 4000, {1800, 6240, 11960}},
  };
  for (const auto& c : cases) {
    const layout::FindingsColumns got = layout::ArrangeColumns(c.list, c.what, c.path, c.reason);
    EXPECT_EQ(got.what, c.columns.what) << c.list << " " << c.path;
    EXPECT_EQ(got.path, c.columns.path) << c.list << " " << c.path;
    EXPECT_EQ(got.reason, c.columns.reason) << c.list << " " << c.path;
  }
}

// Records what the findings window is told.
class RecordingView final : public FindingsView {
 public:
  // The rows kept as a window keeps them: a row before `from` replaced,
  // the others appended in order.
  void ShowRows(const ShownRows& changed) override {
    shown.push_back(changed.from);
    if (changed.from == 0) rows.clear();
    for (const ShownRow& row : changed.rows) {
      if (row.row < changed.from) {
        rows.at(row.row) = row.cells;
      } else {
        EXPECT_EQ(row.row, rows.size()) << "new rows in order";
        rows.push_back(row.cells);
      }
    }
  }
  void ShowStatus(const std::string& text) override { status = text; }
  void ShowShare(std::optional<int> percent) override { share = percent; }
  void ShowRecheckable(bool can) override { recheckable = can; }
  void ShowWaitPointer(bool on) override { wait = on; }
  void ShowMessage(const std::string& text) override { boxes.push_back(text); }

  std::vector<std::size_t> shown;
  std::vector<std::array<std::string, 3>> rows;
  std::string status;
  std::optional<int> share;
  bool recheckable = false;
  bool wait = false;
  std::vector<std::string> boxes;
};

// The session's clock: the steady clock's, or where a test stopped it.
std::atomic<bool> clock_stopped{false};
std::atomic<std::int64_t> stopped_at{0};
RunSession::Clock::time_point TestClock() {
  if (!clock_stopped) return RunSession::Clock::now();
  return RunSession::Clock::time_point(RunSession::Clock::duration(stopped_at.load()));
}
void StopClock() {
  stopped_at = RunSession::Clock::now().time_since_epoch().count();
  clock_stopped = true;
}
void AdvanceClock(std::chrono::milliseconds by) {
  stopped_at += std::chrono::duration_cast<RunSession::Clock::duration>(by).count();
}

// The findings tree, the list's place, and the main window's session.
class FindingsCheck : public testing::Test {
 protected:
  FindingsCheck()
      : root_(fs::temp_directory_path() /
              ("mirvel-findings-" +
               std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()))),
        list_(native::PathText(root_ / "TREE.DAT")) {}
  void SetUp() override {
    test::WriteFindingsTree(
        [this](const std::string& relative, const char* content) { Write(relative, content); });
  }
  void TearDown() override {
    clock_stopped = false;
    fs::remove_all(root_);
  }

  // Creates missing parent folders and replaces old content. The stream is a temporary, so the
  // file is written and closed when the statement ends.
  void Write(const std::string& relative, const std::string& content) {
    const fs::path file = root_ / relative;
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
  }
  void Both(const std::string& relative, const std::string& content) {
    Write("R/" + relative, content);
    Write("C/" + relative, content);
  }
  std::string Dir(const char* side) const { return native::PathText(root_ / side); }

  // The start button's run, framed to its end.
  void MainRun(const std::string& control, const std::string& controlled) {
    ASSERT_TRUE(session_.Start(control, controlled, WindowRun(list_)));
    struct Quiet final : RunView {
      void ShowCaption(const std::string&) override {}
      void PaintCaptionNow() override {}
      void ShowWaitPointer(bool) override {}
      void ShowMessage(const std::string&) override {}
    } view;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (session_.Active()) {
      ASSERT_LT(std::chrono::steady_clock::now(), give_up);
      session_.Frame(view);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // Frames, as the findings window's timer gives them, until the check ends.
  void FrameToTheEnd(FindingsRun& findings) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (findings.Active()) {
      ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "the check did not end";
      findings.Frame(view_);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // b, missing in the copy at first, as a pair that takes minutes to compare.
  void HugeB() {
    for (const char* side : {"R/b", "C/b"}) {
      std::ofstream(root_ / side, std::ios::trunc);
      fs::resize_file(root_ / side, std::uintmax_t{64} << 30);
    }
  }
  static std::vector<std::string> Paths(const FindingsRun& findings) {
    std::vector<std::string> paths;
    for (const RunFinding& row : findings.Model().Findings()) paths.push_back(row.relative);
    return paths;
  }

  const fs::path root_;
  const std::string list_;
  RunSession session_{&TestClock};
  FindingsRun findings_{session_, list_};
  RecordingView view_;
};

TEST_F(FindingsCheck, GoesOnAfterTheLabelsFindingWhichIsTheFirstRow) {
  MainRun(" " + Dir("R") + " ", Dir("C"));
  ASSERT_TRUE(FindingsRun::Offered(session_.Result()));
  // An equal file before the finding that can no longer be read: never read again.
  fs::remove(root_ / "R/0");
  ASSERT_TRUE(findings_.Start(Dir("R"), Dir("C") + " ", view_));
  EXPECT_TRUE(findings_.Continued());
  EXPECT_EQ(Paths(findings_), std::vector<std::string>{"a"}) << "the label's finding first";
  EXPECT_EQ(view_.status, "Проверено файлов: 3 из 7");
  EXPECT_EQ(view_.share, 42) << "the bar from the start, 3 files of 7 done";
  FrameToTheEnd(findings_);
  const std::string end = kRecordEnd;
  EXPECT_EQ(findings_.Model().Records(),
            "differs\ta" + end + "missing\tb" + end + "differs\td" + end);
  EXPECT_EQ(view_.status, "Различий: 2, отсутствует: 1, не проверено: 0");
  EXPECT_EQ(view_.share, std::nullopt) << "no bar after the end";
  EXPECT_EQ(view_.shown.front(), 0u);
  EXPECT_FALSE(view_.wait);
  EXPECT_TRUE(view_.boxes.empty());
  EXPECT_TRUE(fs::exists(list_)) << "kept after findings";
  EXPECT_EQ(findings_.Model().InCopy(0), (FolderToOpen{Dir("C"), native::PathText(root_ / "C/a")}));
}

// The window is handed its rows themselves, the label's finding (the
// folder m the copy lacks) first: at the end they are the model's, the
// folder's count grown as its files came in, whatever the frames brought.
TEST_F(FindingsCheck, TheViewGetsEveryRowWithItsCellsTheFirstIncluded) {
  for (int i = 0; i < 40; ++i) Write("R/m/" + std::to_string(i), "lacked");
  MainRun(Dir("R"), Dir("C"));
  ASSERT_TRUE(findings_.Start(Dir("R"), Dir("C"), view_));
  ASSERT_EQ(view_.rows.size(), 1u) << "the label's finding, before any frame";
  EXPECT_EQ(view_.rows, AllCells(findings_.Model()));
  FrameToTheEnd(findings_);
  EXPECT_EQ(view_.rows, AllCells(findings_.Model()));
  EXPECT_EQ(view_.rows.size(), 4u) << "a, b, d and the folder m";
}

// Another copy in the box, the kept list gone, or edited in place (the same
// file and length, d's line made e's): the whole check again, its rows from
// the start.
TEST_F(FindingsCheck, ChangedBoxOrListNoLongerKeptChecksEverythingAgain) {
  fs::create_directories(root_ / "C2");
  fs::copy(root_ / "C", root_ / "C2", fs::copy_options::recursive);
  Write("C2/0", "changed");
  enum class List { kKept, kRemoved, kEdited };
  const struct {
    const char* name;
    const char* copy;
    List list;
    std::vector<std::string> paths;
  } cases[] = {
      {"another copy", "C2", List::kKept, {"0", "a", "b", "d"}},
      {"the list removed", "C", List::kRemoved, {"a", "b", "d"}},
      {"the list edited in place", "C", List::kEdited, {"a", "b", "d"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MainRun(Dir("R"), Dir("C"));
    ASSERT_TRUE(FindingsRun::Offered(session_.Result()));
    if (c.list == List::kRemoved) fs::remove(list_);
    if (c.list == List::kEdited) {
      std::fstream kept(list_, std::ios::in | std::ios::out | std::ios::binary);
      const std::string text((std::istreambuf_iterator<char>(kept)), {});
      kept.seekp(static_cast<std::streamoff>(text.find(kSeparator + std::string("d\r\n"))) + 1);
      kept.write("e", 1);
      ASSERT_TRUE(kept.good());
    }
    FindingsRun findings(session_, list_);
    view_.shown.clear();
    ASSERT_TRUE(findings.Start(Dir("R"), Dir(c.copy), view_));
    FrameToTheEnd(findings);
    EXPECT_FALSE(findings.Continued());
    EXPECT_EQ(Paths(findings), c.paths);
    EXPECT_EQ(view_.shown.front(), 0u) << "shown again from the first row";
  }
}

// Only after a run that stopped on a finding; a second opening takes up the
// same run again, and a run that ended otherwise offers nothing.
TEST_F(FindingsCheck, OfferedOnlyAfterARunThatStoppedOnAFinding) {
  EXPECT_FALSE(findings_.Start(Dir("R"), Dir("C"), view_)) << "no run yet";
  // A tree compared with itself has no findings, so the run ends in success.
  MainRun(Dir("R"), Dir("R"));
  EXPECT_FALSE(FindingsRun::Offered(session_.Result())) << "success";
  EXPECT_FALSE(findings_.Start(Dir("R"), Dir("R"), view_));
  MainRun("  ", Dir("C"));
  EXPECT_FALSE(FindingsRun::Offered(session_.Result())) << "refused";

  MainRun(Dir("R"), Dir("C"));
  // No main run comes between the two openings: the first check, though it ended with findings of
  // its own, must leave the stopped run's place for the second to start from.
  for (int opening = 0; opening < 2; ++opening) {
    SCOPED_TRACE(opening);
    ASSERT_TRUE(findings_.Start(Dir("R"), Dir("C"), view_));
    EXPECT_FALSE(findings_.Start(Dir("R"), Dir("C"), view_)) << "refused while it goes on";
    FrameToTheEnd(findings_);
    EXPECT_TRUE(findings_.Continued());
    EXPECT_EQ(Paths(findings_), (std::vector<std::string>{"a", "b", "d"}));
  }
}

// Closing the window during a long file: the session is free at once, the
// pointer back, and the main window's next run starts.
TEST_F(FindingsCheck, StopEndsTheCheckAtOnce) {
  MainRun(Dir("R"), Dir("C"));
  HugeB();
  ASSERT_TRUE(findings_.Start(Dir("R"), Dir("C"), view_));
  view_.wait = false;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!view_.wait) {
    ASSERT_LT(std::chrono::steady_clock::now(), give_up);
    findings_.Frame(view_);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  findings_.Frame(view_);
  ASSERT_TRUE(findings_.Active()) << "the long file ended too soon to tell";
  findings_.Stop(view_);
  EXPECT_FALSE(findings_.Active());
  EXPECT_FALSE(session_.Active());
  EXPECT_FALSE(view_.wait);
  EXPECT_EQ(session_.Result().outcome, RunOutcome::kStopped);
  EXPECT_EQ(Paths(findings_), std::vector<std::string>{"a"});
  Both("b", "same");
  MainRun(Dir("R"), Dir("C"));
  EXPECT_EQ(session_.Result().finding->relative, "a");
}

// The line and the bar are told where the check stands once a second, its
// start and end at once.
TEST_F(FindingsCheck, TheLineUnderTheListIsToldWhereTheCheckStandsOnceASecond) {
  MainRun(Dir("R"), Dir("C"));
  HugeB();
  StopClock();
  ASSERT_TRUE(findings_.Start(Dir("R"), Dir("C"), view_));
  const std::string first = view_.status;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (findings_.Model().Status() == first) {
    ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "no progress";
    findings_.Frame(view_);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  findings_.Frame(view_);
  EXPECT_EQ(view_.status, first) << "told again within the second";
  AdvanceClock(std::chrono::milliseconds(1000));
  findings_.Frame(view_);
  EXPECT_EQ(view_.status, findings_.Model().Status());
  EXPECT_NE(view_.status.find(" из 64,0 ГиБ"), std::string::npos) << view_.status;
  ASSERT_TRUE(findings_.Active());
  EXPECT_EQ(view_.share, findings_.Model().Share());
  findings_.Stop(view_);
  EXPECT_EQ(view_.share, std::nullopt);
}

// Ticked during a check, the box changes nothing of it, and the line says
// so; the next check walks both trees and adds what only the copy holds in
// its place; unticked again, the line says that too.
TEST_F(FindingsCheck, TheExtrasBoxAppliesFromTheNextCheck) {
  Write("C/n/new", "only in the copy");
  Write("C/s/z", "only in the copy");
  MainRun(Dir("R"), Dir("C"));
  ASSERT_TRUE(findings_.Start(Dir("R"), Dir("C"), view_));
  EXPECT_TRUE(findings_.Continued());
  findings_.ShowExtras(true, view_);
  EXPECT_EQ(view_.status.substr(view_.status.find('\n')),
            "\nЛишнее в копии будет показано со следующей проверки");
  FrameToTheEnd(findings_);
  EXPECT_EQ(Paths(findings_), (std::vector<std::string>{"a", "b", "d"}));
  EXPECT_EQ(view_.status,
            "Различий: 2, отсутствует: 1, не проверено: 0\n"
            "Лишнее в копии будет показано со следующей проверки");

  ASSERT_TRUE(findings_.Start(Dir("R"), Dir("C"), view_));
  EXPECT_FALSE(findings_.Continued()) << "a walk of both trees";
  FrameToTheEnd(findings_);
  const std::string end = kRecordEnd;
  EXPECT_EQ(findings_.Model().Records(),
            "extra\t" + Sep("s/z") + end + "differs\ta" + end + "missing\tb" + end +
                "differs\td" + end + "extra\tn" + end);
  EXPECT_EQ(view_.status, "Различий: 2, отсутствует: 1, не проверено: 0, только в копии: 2");
  findings_.ShowExtras(false, view_);
  EXPECT_EQ(view_.status,
            "Различий: 2, отсутствует: 1, не проверено: 0, только в копии: 2\n"
            "Лишнее в копии не будет показано со следующей проверки");
}

// «Проверить снова» after the check: the rows' pairs alone, in the folders
// of the check that made them; repaired rows go, a file still damaged
// keeps its row with what the re-check found, a file damaged since that was
// no row is not looked at, and the rows keep their sort.
TEST_F(FindingsCheck, RecheckComparesTheRowsPairsAlone) {
  MainRun(Dir("R"), Dir("C"));
  ASSERT_TRUE(findings_.Start(Dir("R"), Dir("C"), view_));
  FrameToTheEnd(findings_);
  ASSERT_EQ(Paths(findings_), (std::vector<std::string>{"a", "b", "d"}));
  EXPECT_TRUE(view_.recheckable);
  findings_.SortBy(FindingsModel::kPath);
  findings_.SortBy(FindingsModel::kPath);
  const std::string was = findings_.Model().Findings()[2].difference;
  Write("C/a", "one");
  Write("C/b", "only here");
  Write("C/d", "five and more");
  Write("C/c", "damaged since");
  ASSERT_TRUE(findings_.Recheck(view_));
  EXPECT_EQ(view_.status.substr(0, view_.status.find('\n')), "Проверяется снова: 3");
  EXPECT_FALSE(view_.recheckable) << "unavailable during the re-check";
  EXPECT_FALSE(findings_.Recheck(view_));
  view_.shown.clear();
  FrameToTheEnd(findings_);
  EXPECT_FALSE(session_.Active()) << "its run's end delivered: the main window's next may start";
  ASSERT_EQ(Paths(findings_), std::vector<std::string>{"d"});
  EXPECT_NE(findings_.Model().Findings()[0].difference, was) << "what the re-check found";
  EXPECT_EQ(view_.status,
            "Проверено снова: 3; исправлено: 2, осталось: 1\n"
            "Различий: 1, отсутствует: 0, не проверено: 0");
  EXPECT_EQ(view_.shown, std::vector<std::size_t>{0});
  EXPECT_TRUE(view_.recheckable);
  EXPECT_EQ(findings_.Model().SortColumn(), FindingsModel::kPath);
  EXPECT_TRUE(findings_.Model().Descending());
  EXPECT_TRUE(view_.boxes.empty());

  // Framed as fast as can be: each re-check's run has ended when it has.
  for (int again = 0; again < 100; ++again) {
    ASSERT_TRUE(findings_.Recheck(view_)) << again;
    while (findings_.Active()) findings_.Frame(view_);
    ASSERT_FALSE(session_.Active()) << again;
  }

  Write("C/d", "four");
  ASSERT_TRUE(findings_.Recheck(view_));
  FrameToTheEnd(findings_);
  EXPECT_TRUE(Paths(findings_).empty());
  EXPECT_FALSE(view_.recheckable) << "no rows";
  EXPECT_FALSE(findings_.Recheck(view_));
  EXPECT_TRUE(view_.boxes.empty()) << "no success box";
}

// What only the copy held goes once it is not there; a folder's row looks
// at every file under it and shows what is left of it.
TEST_F(FindingsCheck, RecheckLooksForExtrasAndAFoldersFiles) {
  Write("C/n/new", "only in the copy");
  Write("C/s/z", "only in the copy");
  Write("R/m/1", "1");
  Write("R/m/2", "2");
  MainRun(Dir("R"), Dir("C"));
  findings_.ShowExtras(true, view_);
  ASSERT_TRUE(findings_.Start(Dir("R"), Dir("C"), view_));
  FrameToTheEnd(findings_);
  ASSERT_EQ(Paths(findings_), (std::vector<std::string>{Sep("m/1"), Sep("m/2"), Sep("s/z"), "a",
                                                        "b", "d", "n"}));
  EXPECT_EQ(findings_.Model().Rows().size(), 6u) << "m/ one row";
  fs::remove_all(root_ / "C/n");
  Write("C/m/1", "1");
  ASSERT_TRUE(findings_.Recheck(view_));
  FrameToTheEnd(findings_);
  EXPECT_EQ(Paths(findings_),
            (std::vector<std::string>{Sep("m/2"), Sep("s/z"), "a", "b", "d"}));
  EXPECT_EQ(findings_.Model().Cells(0)[0], "Отсутствует") << "m/ is there now: a file's row";
  EXPECT_EQ(view_.status.substr(0, view_.status.find('\n')),
            "Проверено снова: 7; исправлено: 2, осталось: 5");
}

// Pressed while the check runs: the check waits after its current pair,
// the rows found so far are re-checked, and it goes on to add what it
// finds after them.
TEST_F(FindingsCheck, RecheckDuringTheCheckWaitsBetweenItsPairs) {
  MainRun(Dir("R"), Dir("C"));
  // b long enough to press the button during it, e to see the check go on.
  for (const char* side : {"R/b", "C/b", "R/e", "C/e"}) {
    std::ofstream(root_ / side, std::ios::trunc);
    fs::resize_file(root_ / side, std::uintmax_t{2} << 30);
  }
  ASSERT_TRUE(findings_.Start(Dir("R"), Dir("C"), view_));
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!view_.wait) {
    ASSERT_LT(std::chrono::steady_clock::now(), give_up);
    findings_.Frame(view_);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  Write("C/a", "one");
  ASSERT_TRUE(findings_.Recheck(view_));
  std::optional<std::string> rechecked;  // the line once the re-check is done
  while (findings_.Active()) {
    ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "the check did not end";
    findings_.Frame(view_);
    if (!rechecked && view_.status.starts_with("Проверено снова")) {
      rechecked = view_.status;
      const std::vector<std::string> paths = Paths(findings_);
      EXPECT_EQ(std::count(paths.begin(), paths.end(), "a"), 0) << "a repaired";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(rechecked);
  EXPECT_EQ(rechecked->substr(0, rechecked->find('\n')),
            "Проверено снова: 1; исправлено: 1, осталось: 0");
  EXPECT_NE(rechecked->find("\nПроверено файлов: "), std::string::npos)
      << "the check still going on: " << *rechecked;
  EXPECT_EQ(Paths(findings_), std::vector<std::string>{"d"}) << "found after it went on";
  EXPECT_EQ(view_.status,
            "Проверено снова: 1; исправлено: 1, осталось: 0\n"
            "Различий: 1, отсутствует: 0, не проверено: 0");
}

// Closing the window during a re-check that waits for the check's pair to
// end stops both.
TEST_F(FindingsCheck, StopEndsTheCheckAndTheRecheck) {
  MainRun(Dir("R"), Dir("C"));
  HugeB();
  ASSERT_TRUE(findings_.Start(Dir("R"), Dir("C"), view_));
  ASSERT_TRUE(findings_.Recheck(view_));
  findings_.Stop(view_);
  EXPECT_FALSE(findings_.Active());
  EXPECT_FALSE(session_.Active());
  EXPECT_TRUE(findings_.CanRecheck());
  EXPECT_EQ(Paths(findings_), std::vector<std::string>{"a"});
}

}  // namespace
}  // namespace mirvel
