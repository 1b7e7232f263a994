// The pairs a caller names: the list read, their order, the refusals, and a
// run of those pairs alone, on either system.
#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compare/extras.h"
#include "compare/named_pairs.h"
#include "compare/run.h"
#include "tests/support/common_fixture.h"

namespace mirvel {
namespace {

using test::Native;
using test::TempDir;

// The path of UTF-8 text, on either system.
std::filesystem::path PathOf(const std::string& path) {
  // A path built from char8_t text is read as UTF-8 on every system. Built from a plain
  // std::string on Windows, it would go through the active code page, and the Cyrillic names could
  // come out wrong.
  return std::u8string(reinterpret_cast<const char8_t*>(path.data()), path.size());
}

// Findings as --all -v records them.
class NamedHost final : public RunHost {
 public:
  bool KeepGoing() override { return true; }
  void Finding(const RunFinding& finding) override {
    // With true the record carries its detail too, such as "с байта 1" for a difference, so one
    // comparison of the joined text checks kind, path, detail and order together.
    records += FindingRecord(finding, true) + "\n";
  }
  std::string records;
};

// Keeps order and repeats as they are, so a name lost, doubled or moved by the reader shows up in
// the comparison.
std::vector<std::string> Relatives(const std::vector<NamedPath>& named) {
  std::vector<std::string> relatives;
  for (const NamedPath& path : named) relatives.push_back(path.relative);
  return relatives;
}

TEST(ReadNamedPaths, EveryFormOfTheList) {
  const struct {
    const char* name;
    // The NUL-ended case passes its length, 14, because a string made from the bare pointer would
    // stop at the first NUL, after "a\nb".
    std::string text;
    bool nul_ended;
    // Tells whether records carry a detail after the path. Read as verbose, "differs\ta\tс байта
    // 1" gives "a"; read as plain, the tab and the text after it belong to the path. An unreadable
    // record has its reason cut off at the last tab even when read as plain.
    bool verbose;
    std::vector<std::string> paths;  // with "/"
    // Positions in the text as given, counted from 1. The empty line in "a\r\n\r\nb\r\n" is
    // counted though it names nothing, so b is on 3; in NUL-ended text a line feed inside a name
    // does not advance the count.
    std::vector<std::uint64_t> lines;
  } cases[] = {
      {"paths", "a\nb/c\n", false, false, {"a", "b/c"}, {1, 2}},
      {"records", "differs\ta\nmissing\tb/c\nunreadable\td\tПричина\nextra\te\n", false, false,
       {"a", "b/c", "d"}, {1, 2, 3}},
      {"verbose records", "differs\ta\tс байта 1\nmissing\tb\tФайл отсутствует\n", false, true,
       {"a", "b"}, {1, 2}},
      {"verbose records read plain keep their tab",
       "differs\ta\tс байта 1\n", false, false, {"a\tс байта 1"}, {1}},
      {"a tab in an unreadable path", "unreadable\tx\ty\tПричина\n", false, false, {"x\ty"}, {1}},
      {"BOM and CR LF, empty lines", "\xEF\xBB\xBF" "a\r\n\r\nb\r\n", false, false, {"a", "b"},
       {1, 3}},
      {"no final line end", "a\nb", false, false, {"a", "b"}, {1, 2}},
      {"NUL-ended", std::string("a\nb\0differs\tc\0", 14), true, false, {"a\nb", "c"}, {1, 2}},
      {"empty and dot names out", "./a//b/./c\n", false, false, {"a/b/c"}, {1}},
      {"a path like a record, as a record", "missing\tdiffers\tx\n", false, false, {"differs\tx"},
       {1}},
      {"a kind without its tab is a path", "differs\n", false, false, {"differs"}, {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<NamedPath> named = ReadNamedPaths(c.text, c.nul_ended, c.verbose);
    std::vector<std::string> expected;
    for (const std::string& path : c.paths) expected.push_back(Native(path));
    EXPECT_EQ(Relatives(named), expected);
    std::vector<std::uint64_t> lines;
    for (const NamedPath& path : named) lines.push_back(path.line);
    EXPECT_EQ(lines, c.lines);
  }
}

TEST(ReadNamedPaths, BackslashIsASeparatorOnlyOnWindows) {
  // On POSIX a backslash is an ordinary character of a name, so turning it into a separator there
  // would name another file.
  const std::vector<NamedPath> named = ReadNamedPaths("a\\b\\c\nd/e\n", false, false);
#ifdef _WIN32
  EXPECT_EQ(Relatives(named), (std::vector<std::string>{"a\\b\\c", "d\\e"}));
#else
  EXPECT_EQ(Relatives(named), (std::vector<std::string>{"a\\b\\c", "d/e"}));
#endif
}

TEST(Refusal, AbsoluteParentAndInside) {
  const TempDir dir;
  dir.Write("R/a/b", "x");
  const std::string root = dir / "R";
  const struct {
    std::string relative;
    // Null means the path is accepted. Paths that do not exist are accepted too, since their
    // absence is for the run to report. A path with ".." is refused even if it leads back into the
    // tree, as "a/../../R/a/b" does, while "..b" is just a name.
    const char* refusal;
  } cases[] = {
      {Native("a/b"), nullptr},
      {Native("a/none"), nullptr},
      {Native("none/none"), nullptr},
      {Native("/a/b"), "Путь в списке файлов абсолютный"},
      {Native(".."), "Путь в списке файлов содержит «..»"},
      {Native("a/../../R/a/b"), "Путь в списке файлов содержит «..»"},
      {Native("a/..b"), nullptr},
      // A name holds no NUL: opened, the path would end at it.
      {Native(std::string("b\0a/b", 5)), "Путь в списке файлов содержит нулевой байт"},
#ifdef _WIN32
      {"C:\\Windows\\win.ini", "Путь в списке файлов абсолютный"},
      {"C:a", "Путь в списке файлов абсолютный"},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.relative);
    const char* refusal = Refusal(root, c.relative);
    // A null pointer cannot be made into a std::string, so it is spelled "none"; comparing strings
    // also checks the text, not the pointers.
    EXPECT_EQ(refusal == nullptr ? std::string("none") : refusal,
              c.refusal == nullptr ? std::string("none") : c.refusal);
  }
}

// The named pairs come in the order a run of the whole tree gives them,
// whatever the list's order.
TEST(NamedRun, PairsComeInTheListingsOrderOnceEach) {
  const TempDir dir;
  // The names sit where orderings tend to disagree: "a0" and "a_" beside the folder "a", since "0"
  // comes right after "/" in ASCII, and capitals and Cyrillic among small Latin letters.
  const std::vector<std::string> files = {"a/b/c", "a/b/d", "a/Z", "a/y", "a0", "a_", "b", "D",
                                          "c/x", "Ж", "я/q", "ab/c"};
  for (const std::string& file : files) {
    dir.Write("R/" + file, "control");
    // Both contents are 7 bytes long, so each pair differs by its bytes and gives a finding, which
    // makes the records show the place of every file.
    dir.Write("C/" + file, "copy!!!");
  }
  NamedHost whole;
  const RunFolders folders{dir / "R", dir / "C"};
  ComparisonRun(whole, folders, dir / "TREE.DAT").Execute();
  std::vector<NamedPath> named;
  for (const std::string& file : files) named.push_back({Native(file)});
  std::shuffle(named.begin(), named.end(), std::mt19937(29));
  named.push_back(named.front());  // named twice, compared once
  RunOptions options;
  // The options hold a pointer, so the vector has to outlive the run.
  options.named = &named;
  NamedHost host;
  // Four workers may finish pairs out of turn, yet the records have to match those of the whole
  // run.
  const RunResult result = ComparisonRun(host, folders, dir / "TREE.DAT", 4, options).Execute();
  EXPECT_EQ(host.records, whole.records);
  EXPECT_EQ(result.outcome, RunOutcome::kMismatch);
  // 13 paths are named but 12 are counted, as the repeated one adds nothing.
  EXPECT_EQ(result.counts.differs, files.size());
  EXPECT_EQ(result.processed, files.size());
}

TEST(NamedRun, ReadsNothingButThePairsAndCountsByKind) {
  const TempDir dir;
  dir.Write("R/same", "s");
  dir.Write("C/same", "s");
  dir.Write("R/short", "long");
  dir.Write("C/short", "lo");
  dir.Write("R/gone", "g");
  dir.Write("R/other", "o");  // not named: damaged, and never read
  dir.Write("C/other", "O");
  std::vector<NamedPath> named = {{"same", 1}, {"short", 2}, {"gone", 3}, {"nowhere", 4}};
  RunOptions options;
  options.named = &named;
  NamedHost host;
  const RunResult result =
      ComparisonRun(host, {dir / "R", dir / "C"}, dir / "TREE.DAT", 0, options).Execute();
  EXPECT_EQ(host.records,
            "missing\tgone\tФайл отсутствует в контролируемом каталоге\n"
            "unreadable\tnowhere\tФайла нет в контрольном каталоге\n"
            "differs\tshort\tкороче: 2 Б из 4 Б\n");
  // One unreadable pair decides the outcome, though a missing and a differing one were found as
  // well.
  EXPECT_EQ(result.outcome, RunOutcome::kTrouble);
  EXPECT_EQ(result.counts, (RunCounts{1, 1, 1, 1, 0}));
  EXPECT_FALSE(std::filesystem::exists(PathOf(dir / "TREE.DAT"))) << "nothing listed";
}

// A host may hold the run between two pairs and work on its thread
// meanwhile, another run of named pairs among it; the run then goes on
// with its next pair.
class PausingHost final : public RunHost {
 public:
  PausingHost(RunFolders folders, std::string list) : folders_(folders), list_(list) {}
  bool KeepGoing() override { return true; }
  void Finding(const RunFinding& finding) override { calls.push_back("found " + finding.relative); }
  bool WantsProgress() override { return true; }
  void Progress(const RunProgress& now) override {
    // Progress may come many times for one pair, so only a change of path is logged.
    if (!now.relative.empty() && now.relative != at_) calls.push_back("pair " + now.relative);
    at_ = now.relative;
  }
  void BetweenPairs() override {
    // Calls in a row are logged as one, so the expected sequence does not depend on how often the
    // run calls while it waits.
    if (!calls.empty() && calls.back() == "between") return;
    calls.push_back("between");
    // The sixth entry is the "between" after "pair b": between, pair a, found a, between, pair b,
    // between. The log only grows, so the inner run is started once.
    if (calls.size() != 6) return;  // after the first finding
    std::vector<NamedPath> named = {{"a"}};
    RunOptions options;
    options.named = &named;
    NamedHost again;
    // The inner run goes from start to end inside this callback, while the outer one waits with
    // its next pair still to come.
    ComparisonRun(again, folders_, list_, 0, options).Execute();
    calls.push_back("again " + again.records);
  }
  std::vector<std::string> calls;

 private:
  const RunFolders folders_;
  const std::string list_;
  std::string at_;
};

TEST(BetweenPairs, HostHoldsTheRunAndWorksOnItsThread) {
  const TempDir dir;
  for (const char* file : {"a", "b", "c"}) dir.Write(std::string("R/") + file, file);
  dir.Write("C/a", "A");
  dir.Write("C/b", "b");
  dir.Write("C/c", "C");
  const RunFolders folders{dir / "R", dir / "C"};
  PausingHost host(folders, dir / "AGAIN.DAT");
  const RunResult result = ComparisonRun(host, folders, dir / "TREE.DAT", 1).Execute();
  // Pair b is equal, so no "found b" follows it. The inner run's record of a lands between b and
  // c, and c is then compared as usual.
  EXPECT_EQ(host.calls,
            (std::vector<std::string>{"between", "pair a", "found a", "between", "pair b",
                                      "between", "again differs\ta\tс байта 1\n", "pair c",
                                      "found c", "between"}));
  EXPECT_EQ(result.counts, (RunCounts{1, 2, 0, 0, 0}));
}

// Whether what only the copy held is still there: a fresh look at the path.
TEST(StillInCopy, TrueWhileSomethingStandsThere) {
  const TempDir dir;
  dir.Write("C/file", "x");
  dir.Write("C/folder/inside", "x");
  const struct {
    const char* relative;
    bool there;
  } cases[] = {{"file", true}, {"folder", true}, {"gone", false}, {"file/below", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.relative);
    // Starts as a failure, so the check below passes only if the call clears it. That holds for
    // "file/below" as well: a path under a plain file counts as gone, not as an error.
    std::error_code error = std::make_error_code(std::errc::io_error);
    EXPECT_EQ(StillInCopy(dir / "C", Native(c.relative), error), c.there);
    EXPECT_FALSE(error) << error.message();
  }
}

TEST(GroupedDigits, ByThrees) {
  EXPECT_EQ(GroupedDigits(0), "0");
  EXPECT_EQ(GroupedDigits(999), "999");
  EXPECT_EQ(GroupedDigits(1000), "1 000");
  // Groups are counted from the right and keep their zeros: 400, 000, 001.
  EXPECT_EQ(GroupedDigits(400000001), "400 000 001");
}

}  // namespace
}  // namespace mirvel
