/*
 * Runs ComparisonRun against real files in temporary folders and checks three things: the
 * RunResult, the calls the host received, and what is left at the list's path. The fixture lays
 * out a control tree and a copy, and each test damages, removes or links parts of them before it
 * executes a run. Small hosts steer the run from inside its own callbacks: they replace the list
 * after the listing, throw, or move the copy away between two reads. Expected texts depend on
 * listing order, in which a directory's subdirectories come before its own files, and on whether
 * the control text ends in a separator. The last tests check the ordering against a separate
 * model, the progress figures and the SplitFirst helper.
 */
#include "compare/run.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <new>
#include <random>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "compare/exclusions.h"
#include "compare/file_compare.h"
#include "compare/list_file.h"
#include "compare/system/native_fs.h"
#include "compare/tree_listing.h"
#include "tests/compare/run_hosts.h"
#include "tests/support/fixture.h"

namespace mirvel {
namespace {

namespace fs = std::filesystem;
using test::ProgressText;
using test::TempDir;
using namespace test::run_texts;
using test::KeepGoingHost;
using test::RecordingHost;

// A control tree R, a copy C and the list file's place.
class Run : public testing::Test {
 protected:
  // Creates both directories but not TREE.DAT: list_ is only a path, so a test that finds a file
  // there knows that something wrote it after setup.
  Run() : control_(dir_.MakeDir("R")), copy_(dir_.MakeDir("C")), list_(dir_ / "TREE.DAT") {}

  // Writes the same file under R and C.
  void Both(const std::string& relative, const std::string& content = "same") {
    // Equal bytes on both sides make a pair that compares equal. Tests that want a difference
    // write the two sides separately, or overwrite one side afterwards.
    dir_.Write("R/" + relative, content);
    dir_.Write("C/" + relative, content);
  }
  // Uses the fixture's list path and leaves the worker count and the options at their defaults.
  // Tests that need another list, a worker count or options build ComparisonRun themselves.
  RunResult Execute(RunHost& host, RunFolders folders) {
    return ComparisonRun(host, std::move(folders), list_).Execute();
  }

  // Must stay declared before the three paths: members are initialised in declaration order, and
  // the constructor builds each of the paths from dir_.
  TempDir dir_;
  std::string control_;
  std::string copy_;
  std::string list_;
};

// Compares the whole call sequence, so an additional or a reordered call fails as well. One
// directory gives one "events", and a file of four bytes is read without a pulse. The box comes
// only after the default pointer is back.
TEST_F(Run, SuccessCallsTheHostInOrder) {
  Both("x");
  RecordingHost host;
  // With the final separator in the control text the caption names "x". Without it the caption
  // would name "/x", as other tests here expect.
  const RunResult result = Execute(host, {control_ + "/", copy_ + "/"});
  EXPECT_EQ(result.outcome, RunOutcome::kSuccess);
  EXPECT_EQ(result.last_word, kOk);
  EXPECT_EQ(result.processed, 1u);
  EXPECT_EQ(host.calls, (std::vector<std::string>{
                            "wait", std::string("caption: ") + kBuilding, "events",
                            std::string("caption: ") + kBuilt, "caption: " + ProgressText("x", 1),
                            "repaint", "default pointer", std::string("box: ") + kOk}));
  // Success removes the list.
  EXPECT_FALSE(fs::exists(list_));
}

// The text check comes before the listing: no caption and no event servicing appear between the
// two pointer calls, and no list is created.
TEST_F(Run, BlankDirectoryTextIsReportedAndNothingWritten) {
  struct Case {
    const char* control;
    const char* controlled;
    const char* box;
  };
  // With both texts blank the control directory is the one reported, so the control text is
  // checked first.
  const Case cases[] = {
      {"", "", "Не указан контрольный каталог."},
      {"", "/tmp", "Не указан контрольный каталог."},
      {"/tmp", "", "Не указан контролируемый каталог."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.control << "\" \"" << c.controlled << '"');
    RecordingHost host;
    Execute(host, {c.control, c.controlled});
    EXPECT_EQ(host.calls, (std::vector<std::string>{"wait", "default pointer",
                                                    std::string("box: ") + c.box}));
    EXPECT_FALSE(fs::exists(list_));
  }
}

// The window trims its boxes; the run takes a blank as part of the name.
TEST_F(Run, FolderTextsAreUsedAsGiven) {
  // The folder "R " is a sibling of R, and its x differs from the copy's. A run that trimmed the
  // text would compare R/x instead, find it equal and succeed, so the mismatch shows that the
  // blank was kept.
  Both("x");
  dir_.Write("R /x", "other");
  RecordingHost host;
  const RunResult result = Execute(host, {control_ + " ", copy_});
  EXPECT_EQ(result.outcome, RunOutcome::kMismatch);
  EXPECT_EQ(result.last_word, ProgressText("/x", 1) + "\n" + kMismatch);
}

// Only the space character is removed, and only at the ends: "/a b" keeps its inner blank, and
// "\t/a " loses the trailing space but keeps the tab. A text of nothing but blanks becomes empty.
TEST(DirectoryText, RemovesBlanksAtBothEnds) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""}, {"   ", ""}, {"  /a b/  ", "/a b/"}, {"/a", "/a"}, {"\t/a ", "\t/a"},
  };
  for (const auto& [box, text] : cases) EXPECT_EQ(DirectoryText(box), text) << '"' << box << '"';
}

// An empty subdirectory is no entry to compare. Nothing is processed, so no progress caption
// replaces the "built" one, and the run still ends as a success with its box.
TEST_F(Run, ControlTreeWithoutFilesSucceeds) {
  dir_.MakeDir("R/empty");
  RecordingHost host;
  const RunResult result = Execute(host, {control_, copy_});
  EXPECT_EQ(result.outcome, RunOutcome::kSuccess);
  EXPECT_EQ(result.processed, 0u);
  EXPECT_EQ(host.caption, kBuilt);
  EXPECT_EQ(host.Boxes(), std::vector<std::string>{kOk});
  EXPECT_FALSE(fs::exists(list_));
}

// Order matters here: a is listed before b, so the difference in a stops the run and b is not
// reached, though b is equal on both sides.
TEST_F(Run, FirstPairThatDiffersEndsTheRun) {
  dir_.Write("R/a", "one");
  dir_.Write("C/a", "two");
  Both("b");
  RecordingHost host;
  const RunResult result = Execute(host, {control_ + "/", copy_});
  EXPECT_EQ(result.outcome, RunOutcome::kMismatch);
  EXPECT_EQ(result.processed, 1u);
  const std::string text = ProgressText("a", 1) + "\n" + kMismatch;
  EXPECT_EQ(result.last_word, text);
  EXPECT_EQ(host.caption, text);
  // A difference is announced in the caption and followed by a repaint, not by a message box. That
  // is why the last call is "repaint" and the boxes are empty.
  EXPECT_EQ(host.calls.back(), "repaint");
  EXPECT_TRUE(host.Boxes().empty());
  // The caption for b as second file would appear only if the run went on after the mismatch.
  EXPECT_EQ(host.Count("caption: " + ProgressText("b", 2)), 0);
  // The list stays, whole.
  EXPECT_EQ(test::ReadFile(list_), control_ + "/a\r\n" + control_ + "/b\r\n");
}

// The pair that differs is counted too: nine equal files come before f10, and the text says 10.
TEST_F(Run, TenthPairShowsItsCount) {
  for (int i = 1; i <= 12; ++i) {
    char name[8];
    // Two digits keep byte order equal to number order. Unpadded, "f10" would sort before "f2" and
    // would not be the tenth pair.
    std::snprintf(name, sizeof name, "f%02d", i);
    dir_.Write(std::string("R/") + name, "same");
    dir_.Write(std::string("C/") + name, i == 10 ? "diff" : "same");
  }
  RecordingHost host;
  const RunResult result = Execute(host, {control_ + "/", copy_ + "/"});
  EXPECT_EQ(result.outcome, RunOutcome::kMismatch);
  EXPECT_EQ(result.processed, 10u);
  // Spelled out in full instead of built with ProgressText, so that the wording and the line
  // breaks are pinned here independently of that helper.
  EXPECT_EQ(result.last_word,
            "Обрабатываю файл\n[f10]\nКоличество обработанных файлов - (10)\nНесовпадение файлов");
}

// The comparison goes from the control tree to the copy. A file that exists only in the copy is no
// finding under the default options.
TEST_F(Run, OnlyControlFilesAreChecked) {
  Both("a");
  dir_.Write("C/only_in_copy", "extra");
  RecordingHost host;
  EXPECT_EQ(Execute(host, {control_, copy_}).outcome, RunOutcome::kSuccess);

  // The same directory may be given on both sides; each file is then compared with itself and the
  // run succeeds.
  RecordingHost same;
  EXPECT_EQ(Execute(same, {control_, control_}).outcome, RunOutcome::kSuccess);
  EXPECT_EQ(same.Boxes(), std::vector<std::string>{kOk});
}

// The tree under s is listed before the root's own file a, so the missing s/b is the first pair
// and the count is 1.
TEST_F(Run, FileMissingInCopyIsNamed) {
  Both("a");
  dir_.Write("R/s/b");
  // The copy is given with and without a final separator, and the result must be the same. The
  // second pass starts with the list that the first one kept.
  for (const std::string& controlled : {copy_, copy_ + "/"}) {
    SCOPED_TRACE(controlled);
    RecordingHost host;
    const RunResult result = Execute(host, {control_ + "/", controlled});
    EXPECT_EQ(result.outcome, RunOutcome::kMissingInCopy);
    EXPECT_EQ(result.last_word, ProgressText("s/b", 1) + "\n" + kMissing);
    EXPECT_TRUE(host.Boxes().empty());
    EXPECT_TRUE(fs::exists(list_));
  }
}

// A directory, a fifo and a device behind a link all exist at the copy's path, so the outcome is a
// mismatch and not a missing file.
TEST_F(Run, CopyThatIsNoRegularFileDiffers) {
  Both("a");
  dir_.Write("R/dir");
  dir_.MakeDir("C/dir");
  dir_.Write("R/fifo");
  ASSERT_EQ(::mkfifo((copy_ + "/fifo").c_str(), 0644), 0);
  dir_.Write("R/null");
  fs::create_symlink("/dev/null", copy_ + "/null");
  for (const char* name : {"dir", "fifo", "null"}) {
    SCOPED_TRACE(name);
    // A control tree of its own holds just this one name, so the run meets this kind of entry
    // first and the count in the text is 1.
    TempDir tree;
    tree.Write(name);
    // Opening a fifo for reading normally blocks until a writer comes. The run therefore goes in a
    // child process with a time limit, and a run that hangs fails the test instead of stopping the
    // whole suite.
    const test::ChildResult child = test::RunChild(
        [&] {
          RecordingHost host;
          const RunResult result =
              ComparisonRun(host, {tree.path() + "/", copy_ + "/"}, list_).Execute();
          // The child's objects are out of the parent's reach, so the last word travels over
          // stdout and the outcome as the exit code.
          std::fputs(result.last_word.c_str(), stdout);
          return result.outcome == RunOutcome::kMismatch ? 0 : 1;
        },
        test::WithTimeout(std::chrono::seconds(5)));
    EXPECT_FALSE(child.timed_out) << "the run waited on " << name;
    EXPECT_EQ(child.exit_code, 0);
    EXPECT_EQ(child.out, ProgressText(name, 1) + "\n" + kMismatch);
  }
}

// Whatever final separators the two texts carry, one separator joins the
// directory and the relative path. A sibling Cs or Cx would be met by plain
// concatenation.
TEST_F(Run, ControlledPathTakesExactlyOneSeparator) {
  // Joined by plain concatenation, C and x would give the sibling Cx, and C and s/y would give
  // Cs/y. Both siblings hold other content, so a wrong join shows up as a mismatch.
  Both("x");
  Both("s/y");
  dir_.Write("Cx", "other");
  dir_.Write("Cs/y", "other");
  for (const char* control_end : {"", "/", "//"}) {
    for (const char* copy_end : {"", "/", "//"}) {
      SCOPED_TRACE(testing::Message() << "R" << control_end << " C" << copy_end);
      RecordingHost host;
      const RunResult result = Execute(host, {control_ + control_end, copy_ + copy_end});
      EXPECT_EQ(result.outcome, RunOutcome::kSuccess) << result.last_word;
      // Two processed files show that both the nested and the top-level path were joined
      // correctly, in each of the nine combinations of endings.
      EXPECT_EQ(result.processed, 2u);
    }
  }
}

// Events follow directories, not files: the empty R/d counts as one, and top adds none.
TEST_F(Run, EventsAreServicedOncePerDirectoryDuringTheListingOnly) {
  Both("a/b/x");
  Both("a/y");
  Both("c/z");
  Both("top");
  dir_.MakeDir("R/d");
  RecordingHost host;
  EXPECT_EQ(Execute(host, {control_, copy_}).outcome, RunOutcome::kSuccess);
  EXPECT_EQ(host.Count("events"), 5);  // R, a, a/b, c, d
  // From the "built" caption to the end of the calls no event may be serviced, so the comparison
  // itself does not call back into the window's event handling.
  const auto built = std::find(host.calls.begin(), host.calls.end(), std::string("caption: ") + kBuilt);
  EXPECT_EQ(std::count(built, host.calls.end(), "events"), 0);
}

TEST_F(Run, PulsesBetweenTheReadsOfALongFile) {
  // The length splits into kReadSize, kReadSize and 1 byte. Pulses fall between reads, so three
  // reads give two pulses.
  Both("long", std::string(2 * kReadSize + 1, 'q'));  // three reads
  RecordingHost host;
  EXPECT_EQ(Execute(host, {control_ + "/", copy_}).outcome, RunOutcome::kSuccess);
  const auto progress = std::find(host.calls.begin(), host.calls.end(),
                                  "caption: " + ProgressText("long", 1));
  // Must be fatal: the next check forms iterators past this position, which is not allowed from
  // end().
  ASSERT_NE(progress, host.calls.end());
  EXPECT_EQ(std::vector<std::string>(progress + 1, progress + 4),
            (std::vector<std::string>{"repaint", "pulse", "pulse"}));
  // Together with the sequence above, this shows that no pulse follows the last read.
  EXPECT_EQ(host.Count("pulse"), 2);
}

// A check that could not be made ends with a box naming what, where and why,
// never with the all-equal box, whatever list an earlier run left.
TEST_F(Run, ListingTroubleIsABoxNamingPathAndReason) {
  Both("a");
  // arrange prepares the disk just before the case's run, and each text in box_holds must occur
  // somewhere in the box. The rest of the box is left open except for the closing "not compared"
  // text.
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string control;
    std::string list;
    std::vector<std::string> box_holds;
  };
  const std::string missing = dir_ / "missing";
  const std::string bad_name = "bad\nname";
  const std::string list_elsewhere = dir_ / "no folder/TREE.DAT";
  // The four cases fail at different points: opening the control directory, creating the list, a
  // root whose own name holds a line break, and a list path taken by a link. The line break is
  // shown as "?", so the box keeps the path on one line.
  const Case cases[] = {
      {"ControlMissing", [] {}, missing, list_,
       {"Не удалось прочитать контрольный каталог", missing, "No such file or directory"}},
      {"ListCannotBeCreated", [] {}, control_, list_elsewhere,
       {"Не удалось создать файл списка", list_elsewhere, "No such file or directory"}},
      {"RootWithLineBreak", [&] { dir_.Write(bad_name + "/a"); }, dir_ / bad_name, list_,
       {"Имя файла содержит перевод строки", dir_ / "bad?name"}},
      {"ListPathIsALink", [&] { fs::create_symlink("/dev/stdout", dir_ / "to_stdout"); },
       control_, dir_ / "to_stdout",
       {"Путь файла списка занят не обычным файлом", dir_ / "to_stdout"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    // A stale list of a run that matched.
    dir_.Write("TREE.DAT", control_ + "/a\r\n");
    RecordingHost host;
    const RunResult result = ComparisonRun(host, {c.control, copy_}, c.list).Execute();
    EXPECT_EQ(result.outcome, RunOutcome::kTrouble);
    EXPECT_EQ(result.processed, 0u);
    // Fatal, because the next line takes the first box by index.
    ASSERT_EQ(host.Boxes().size(), 1u);
    const std::string box = host.Boxes()[0];
    EXPECT_EQ(box, result.last_word);
    for (const std::string& part : c.box_holds) EXPECT_NE(box.find(part), std::string::npos) << part;
    EXPECT_NE(box.find(kNotCompared), std::string::npos);
    // The caption must not stay at a text about the listing, which would look like a run still in
    // progress.
    EXPECT_EQ(host.caption, kNotCompared);
    EXPECT_EQ(host.Count("repaint"), 0);  // no pair was taken from the list
    host.ExpectPointerRestored();
  }
}

// A list inside either tree, as reached through links, would replace a file
// of it: the run refuses before anything is written, naming the list and the
// tree.
TEST_F(Run, ListInsideEitherTreeIsRefusedBeforeAnythingIsWritten) {
  Both("keep", "original");
  Both("sub/keep", "original");
  // These links give other spellings of places inside R and C. A check that only compared the path
  // texts would miss them.
  fs::create_symlink(control_ + "/sub", dir_ / "into_control");
  fs::create_symlink(copy_, dir_ / "into_copy");
  fs::create_symlink(control_, dir_ / "control_link");
  struct Case {
    std::string control;
    std::string controlled;
    std::string list;
    const char* what;
    std::string tree;
  };
  const char* in_control = "Файл списка лежит внутри контрольного каталога";
  const char* in_copy = "Файл списка лежит внутри контролируемого каталога";
  // The list's place is judged after links and ".." are resolved, and whether or not the file
  // exists yet: control_/TREE.DAT is refused as well as the existing keep. With "/" as the copy,
  // every absolute list path lies inside it.
  const Case cases[] = {
      {control_, copy_, control_ + "/keep", in_control, control_},
      {control_, copy_, control_ + "/../R/sub/keep", in_control, control_},
      {control_, copy_, dir_ / "into_control/keep", in_control, control_},
      {control_, copy_, control_ + "/TREE.DAT", in_control, control_},
      {dir_ / "control_link", copy_, control_ + "/TREE.DAT", in_control, dir_ / "control_link"},
      {control_, copy_, copy_ + "/keep", in_copy, copy_},
      {control_, copy_, dir_ / "into_copy/sub/keep", in_copy, copy_},
      {control_, "/", list_, in_copy, "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    RecordingHost host;
    const RunResult result = ComparisonRun(host, {c.control, c.controlled}, c.list).Execute();
    EXPECT_EQ(result.outcome, RunOutcome::kTrouble);
    // The message quotes the list and the tree as they were given, not in resolved form, so that
    // the user recognises what was typed.
    EXPECT_EQ(result.last_word,
              std::string(c.what) + "\n" + c.list + "\n" + c.tree + "\n" + kNotCompared);
    // The list paths of several cases point at these very files, so their content shows whether a
    // refused run had already opened its list for writing.
    for (const char* side : {"R/", "C/"}) {
      EXPECT_EQ(test::ReadFile(dir_ / (std::string(side) + "keep")), "original");
      EXPECT_EQ(test::ReadFile(dir_ / (std::string(side) + "sub/keep")), "original");
    }
    EXPECT_FALSE(fs::exists(control_ + "/TREE.DAT"));
    // The five entries are R, C and the three links. A TREE.DAT or a temporary file beside it
    // would make six.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), {}), 5);  // nothing new
  }
}

// A copy that is not there, or not a directory, is no copy: a mistyped path
// is trouble, not a difference, and nothing is written.
TEST_F(Run, ControlledDirectoryThatCannotBeOpenedIsTrouble) {
  // The control tree is in order here, so the only cause of trouble is the copy's path. No list
  // may appear, so the copy has to be opened before the listing is written.
  Both("a");
  const std::string file = dir_.Write("file");
  struct Case {
    std::string controlled;
    const char* reason;
  };
  // A final separator after a regular file's name changes nothing in the reason, and the message
  // repeats the path with that separator.
  for (const Case& c : {Case{dir_ / "no copy", "No such file or directory"},
                        Case{file, "Not a directory"}, Case{file + "/", "Not a directory"}}) {
    SCOPED_TRACE(c.controlled);
    RecordingHost host;
    const RunResult result = Execute(host, {control_, c.controlled});
    EXPECT_EQ(result.outcome, RunOutcome::kTrouble);
    EXPECT_EQ(result.last_word, "Не удалось открыть контролируемый каталог\n" + c.controlled +
                                    "\n" + c.reason + "\n" + kNotCompared);
    EXPECT_EQ(host.Boxes(), std::vector<std::string>{result.last_word});
    EXPECT_FALSE(fs::exists(list_));
    host.ExpectPointerRestored();
  }
}

// Another run that writes the same list path once this one has listed: its
// list has as many lines, of files that match. This run never reads it.
class ReplacingHost final : public RunHost {
 public:
  ReplacingHost(std::string list, std::string lines)
      : list_(std::move(list)), lines_(std::move(lines)) {}
  void ShowMessage(const std::string& text) override { box = text; }
  // Acts on the "built" caption, which falls between the listing and the first pair. Removing the
  // old file before writing puts a new file at the path, instead of changing the bytes of the list
  // the run wrote.
  void SetCaption(const std::string& text) override {
    if (text != kBuilt) return;
    fs::remove(list_);
    std::ofstream(list_, std::ios::binary) << lines_;
  }
  // Stays empty unless the run shows a box, which lets a test tell a mismatch from an ending that
  // shows one.
  std::string box;

 private:
  std::string list_, lines_;
};

TEST_F(Run, ListReplacedDuringTheListingIsNeverRead) {
  Both("good");
  dir_.Write("R/bad", "original");
  dir_.Write("C/bad", "damaged");
  // The planted list names the equal file twice. A run that read it would compare two equal pairs
  // and succeed, with the line count as expected; only the run's own list leads to bad.
  ReplacingHost host(list_, control_ + "/good\r\n" + control_ + "/good\r\n");
  const RunResult result = ComparisonRun(host, {control_, copy_}, list_).Execute();
  EXPECT_EQ(result.outcome, RunOutcome::kMismatch) << result.last_word;
  EXPECT_NE(result.last_word.find("[/bad]"), std::string::npos) << result.last_word;
  EXPECT_EQ(host.box, "");
}

// Two runs that share a list path: the one that ends first in success leaves
// the other's list alone.
TEST_F(Run, SuccessDeletesOnlyItsOwnList) {
  Both("good");
  // This is the very text the run's own list holds. Only the identity of the file tells the two
  // apart, so a deletion decided by path or by content would remove the other run's list.
  const std::string other = control_ + "/good\r\n";
  ReplacingHost host(list_, other);
  const RunResult result = ComparisonRun(host, {control_, copy_}, list_).Execute();
  EXPECT_EQ(result.outcome, RunOutcome::kSuccess) << result.last_word;
  EXPECT_EQ(test::ReadFile(list_), other);
}

// Every ending restores the default pointer, and only success deletes the list.
TEST_F(Run, EveryEndingRestoresThePointer) {
  // The copy used below has an equal a, a different b and no c. Since b comes before c, the run
  // against it ends as a mismatch and never reaches the missing file.
  Both("a");
  dir_.Write("R/b", "one");
  dir_.Write("C/b", "two");
  dir_.Write("R/c");
  dir_.Write("R2/a", "same");
  struct Case {
    std::string control;
    std::string controlled;
    RunOutcome outcome;
    bool list_kept;
  };
  // Each row states whether a list remains. Blank texts and folders that cannot be opened leave
  // none, success deletes it, and a mismatch or a missing file keeps it.
  const Case cases[] = {
      {"", copy_, RunOutcome::kNoControlText, false},
      {control_, "", RunOutcome::kNoControlledText, false},
      {dir_ / "R2", copy_, RunOutcome::kSuccess, false},
      {control_, copy_, RunOutcome::kMismatch, true},
      {control_, dir_.MakeDir("empty"), RunOutcome::kMissingInCopy, true},
      {dir_ / "nothing", copy_, RunOutcome::kTrouble, false},
      {control_, dir_ / "nothing", RunOutcome::kTrouble, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.control << " " << c.controlled);
    // Clears what the previous case kept, so that the existence check below speaks of this run
    // alone.
    fs::remove(list_);
    RecordingHost host;
    EXPECT_EQ(Execute(host, {c.control, c.controlled}).outcome, c.outcome);
    host.ExpectPointerRestored();
    EXPECT_EQ(fs::exists(list_), c.list_kept);
    // The all-equal box appears once on success and not at all on the other endings.
    EXPECT_EQ(host.Count(std::string("box: ") + kOk), c.outcome == RunOutcome::kSuccess ? 1 : 0);
  }
}

// Throws what it is given from the listing's event servicing, or from the
// n-th progress report.
class ThrowingHost final : public RunHost {
 public:
  // A value of 0 throws at the first event servicing, which happens during the listing. A positive
  // n passes the listing and throws at the n-th progress report.
  ThrowingHost(std::function<void()> raise, int listing_or_progress)
      : raise_(std::move(raise)), at_(listing_or_progress) {}
  void ServiceEvents() override {
    if (at_ == 0) raise_();
  }
  bool WantsProgress() override { return true; }
  void Progress(const RunProgress&) override {
    // Counts down and throws only on reaching 0. For n = 60 the first 59 reports pass and leave 1,
    // and the 60th throws.
    if (--at_ == 0) raise_();
  }
  void ShowMessage(const std::string& text) override { box = text; }

  std::string box;

 private:
  std::function<void()> raise_;
  int at_;
};

// An exception anywhere in a run, on the run's thread while workers read,
// ends it as a check not made that says why; the workers are joined and no
// fresh list is left beside the list's path.
TEST_F(Run, AnExceptionEndsTheRunAsNotMadeAndLeavesNothingBehind) {
  // A hundred files of 0 to 9900 bytes give more than enough progress reports to reach the 60th
  // while others are still to be compared.
  for (int i = 0; i < 100; ++i) Both("f" + std::to_string(i), std::string(i * 100, 'x'));
  // The system's own message is taken from the error code, since its wording belongs to the
  // platform.
  const std::error_code no_memory = std::make_error_code(std::errc::not_enough_memory);
  const std::error_code no_thread = std::make_error_code(std::errc::resource_unavailable_try_again);
  struct Case {
    const char* what;
    std::function<void()> raise;
    int at;  // 0: in the listing, else the progress report that throws
    std::string box;
  };
  // The last case throws an int, which is not derived from std::exception. It shows that the run
  // has a handler for every type, with a text that needs nothing from the exception.
  const Case cases[] = {
      {"no memory while listing", [] { throw std::bad_alloc(); }, 0,
       "Не хватило памяти\n" + no_memory.message()},
      {"no memory while comparing", [] { throw std::bad_alloc(); }, 60,
       "Не хватило памяти\n" + no_memory.message()},
      {"no thread while comparing", [&] { throw std::system_error(no_thread); }, 60,
       "Не хватило ресурсов системы\n" + no_thread.message()},
      {"anything else", [] { throw 7; }, 60, "Сравнение прервано ошибкой программы"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(list_);
    ThrowingHost host(c.raise, c.at);
    // Asks for eight workers, so the exception on the run's thread has to be carried past threads
    // that may be busy reading.
    const RunResult result = ComparisonRun(host, {control_, copy_}, list_, 8).Execute();
    EXPECT_EQ(result.outcome, RunOutcome::kTrouble);
    EXPECT_EQ(result.last_word, c.box + "\n" + kNotCompared);
    EXPECT_EQ(host.box, result.last_word);
    // An exception in the listing leaves no list at the path. One in the comparison comes after
    // the list was finished, and the list is kept as after any other unsuccessful ending.
    EXPECT_EQ(fs::exists(list_), c.at != 0);
    // A name that starts with "TREE.DAT." would be a list begun beside its final path and never
    // moved or removed.
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      EXPECT_FALSE(entry.path().filename().string().starts_with("TREE.DAT.")) << entry.path();
    }
  }
}

// Checks the counts on one very large directory, in the list as well as in the result. The names
// run from 100000 to 139999, all of six digits, so byte order is number order and the last entry
// is known.
TEST(RunCounts, FortyThousandFilesInOneDirectory) {
  constexpr int kFiles = 40000;
  const TempDir dir(test::MemoryFolder());
  const std::string control = dir.MakeDir("R");
  const std::string list_path = dir / "TREE.DAT";
  for (int i = 0; i < kFiles; ++i) {
    const std::string path = control + "/" + std::to_string(100000 + i);
    ::close(::creat(path.c_str(), 0644));
  }
  const std::string last = std::to_string(100000 + kFiles - 1);
  // BuildTree returns something that tests false when it succeeds.
  ASSERT_FALSE(BuildTree(control, list_path));
  const std::string list = test::ReadFile(list_path);
  EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), kFiles);
  EXPECT_TRUE(list.ends_with("/" + last + "\r\n"));

  RecordingHost host;
  // The run lists again over the list that BuildTree left at the same path, and compares the
  // directory with itself.
  const RunResult result = ComparisonRun(host, {control, control + "/"}, list_path).Execute();
  EXPECT_EQ(result.outcome, RunOutcome::kSuccess);
  EXPECT_EQ(result.processed, static_cast<std::uint64_t>(kFiles));
  EXPECT_EQ(host.Count("caption: " + ProgressText("/" + last, kFiles)), 1);
}

// Every finding in list order; the run ends as the worst of them, without a
// last word, and keeps its list.
TEST_F(Run, KeepGoingReportsEveryFindingInListOrder) {
  // Whether this process can shed the right to read everything decides which result is possible.
  // Without that, u is left readable, compares equal and gives no finding.
  const bool unreadable = test::CanDropReadOverride();
  Both("a");
  dir_.Write("R/b", "one");
  dir_.Write("C/b", "two");
  dir_.Write("R/s/c");
  Both("u");
  if (unreadable) {
    ASSERT_EQ(::chmod((copy_ + "/u").c_str(), 0), 0);
  }
  // Run as a user who cannot read every file, since root reads any.
  const test::ChildResult child = test::RunChild(
      [&] {
        KeepGoingHost host;
        const RunResult result = ComparisonRun(host, {control_, copy_ + "/"}, list_).Execute();
        // The child prints all that the parent has to check: the findings in the order received,
        // then the outcome, the count and the last word in brackets, where "[]" means none.
        std::printf("%s%d %zu [%s]", host.findings.c_str(), static_cast<int>(result.outcome),
                    static_cast<std::size_t>(result.processed), result.last_word.c_str());
        return 0;
      },
      unreadable ? test::WithoutReadOverride() : test::ChildOptions{});
  // s/c leads because the folder s is listed before the root's own files. All four files count as
  // processed, with or without a finding. The outcome ranks trouble above missing and missing
  // above mismatch, independent of the order they were found in.
  std::string expected = "missing s/c: " + std::string(kMissing) + "\ndiffers b: " + kMismatch + "\n";
  if (unreadable) {
    expected += "unreadable u: Не читается контролируемый файл: Permission denied\n" +
                std::to_string(static_cast<int>(RunOutcome::kTrouble));
  } else {
    expected += std::to_string(static_cast<int>(RunOutcome::kMissingInCopy));
  }
  EXPECT_EQ(child.out, expected + " 4 []");
  EXPECT_TRUE(fs::exists(list_));

  // Without findings it is an ordinary success.
  KeepGoingHost host;
  const RunResult result = Execute(host, {control_, control_});
  EXPECT_EQ(result.outcome, RunOutcome::kSuccess);
  EXPECT_EQ(result.last_word, kOk);
  EXPECT_EQ(host.findings, "");
}

// A file the copy lacks says which folder above it the copy lacks as well,
// the topmost, or holds a file in the place of.
TEST_F(Run, MissingFileSaysTheTopmostFolderTheCopyLacks) {
  dir_.Write("R/x");
  Both("p/here");
  dir_.Write("R/p/q/r/deep");
  dir_.Write("R/f/under");
  dir_.Write("C/f", "a file where R has a folder");
  dir_.Write("R/g/h/under");
  dir_.MakeDir("C/g");
  dir_.Write("C/g/h", "a file one level down");
  KeepGoingHost host;
  Execute(host, {control_, copy_});
  // lacking is a length within the relative path, and the prefix it cuts off is the topmost folder
  // the copy lacks. For p/q/r/deep it is 3, which is "p/q", since the copy has p. For g/h/under it
  // is also 3, "g/h", but a file stands there. For x no folder is above it, so it is 0.
  const struct {
    const char* relative;
    std::size_t lacking;
    bool file_in_place;
  } cases[] = {
      {"f/under", 1, true}, {"g/h/under", 3, true}, {"p/q/r/deep", 3, false}, {"x", 0, false}};
  // Fatal, since the loop below indexes found by the position in cases.
  ASSERT_EQ(host.found.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].relative);
    const RunFinding& finding = host.found[i];
    EXPECT_EQ(finding.outcome, RunOutcome::kMissingInCopy);
    EXPECT_EQ(finding.relative, cases[i].relative);
    EXPECT_EQ(finding.reason, kMissing);
    EXPECT_EQ(finding.lacking, cases[i].lacking);
    EXPECT_EQ(finding.file_in_place, cases[i].file_in_place);
  }
}


// A folder link's target listed already under another path: passed over only
// where the copy holds the very folder it holds there; one record where it
// holds nothing; walked at the link's path where it holds another folder.
// Trees under w/c (the control) and cp (the copy), links as "path=target".
TEST_F(Run, FolderLinkToAListedFolderAsksTheCopy) {
  // records holds the expected findings as FindingRecord writes them; a path that ends in "/"
  // stands for a whole folder. exclude is one pattern or null for none, and extras turns on
  // findings for what only the copy has.
  struct Case {
    const char* name;
    std::vector<std::string> control;  // files, "link=target" for a link
    std::vector<std::string> copy;
    std::vector<std::string> records;
    const char* exclude = nullptr;
    bool extras = false;
  };
  // The exclusion cases show why a listed target is not always done with. "/a/sub" leaves sub out
  // under a only, so its files were not compared there and must be compared under b, even where
  // the copy's links are the same. The pattern "sub" leaves it out at both paths, so nothing
  // remains to compare.
  const Case cases[] = {
      {"the copy lacks the link", {"a/f", "z=a"}, {"a/f"}, {"missing\tz/"}},
      {"the copy holds the same link", {"a/f", "z=a"}, {"a/f", "z=a"}, {}},
      {"the copy holds another folder there",
       {"a/f", "z=a"}, {"a/f", "z/f:other", "z/g"}, {"differs\tz/f", "extra\tz/g"}, nullptr, true},
      {"the link sorts first", {"z/f", "a=z"}, {"z/f"}, {"missing\ta/f"}},
      {"a link above the root", {"b/f", "up=..", "z=b"}, {"b/f", "up=.."}, {"missing\tz/"}},
      {"a loop is no record", {"a/f", "a/up=..", "z=a"}, {"a/f", "z=a"}, {}},
      {"links outside the tree", {"x=../../o/t/sub", "y=../../o/t/sub"}, {"x/s"},
       {"missing\ty/"}},
      {"an exclusion, the copy's folders apart",
       {"a=../../o/t", "b=../../o/t"}, {"a/sub/s", "b/sub/s:other"}, {"differs\tb/sub/s"},
       "/a/sub"},
      {"an exclusion, the copy's links the same",
       {"a=../../o/t", "b=../../o/t"}, {"a=../ot", "b=../ot", "../ot/sub/s:other"},
       {"differs\tb/sub/s"}, "/a/sub"},
      {"an exclusion by name alone", {"a=../../o/t", "b=../../o/t"}, {"a=../ot", "b=../ot", "../ot/sub/s"},
       {}, "sub"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir dir;
    // Lies outside the control tree. Links in w/c reach it as "../../o/t", which is why the
    // control stands two levels deep; the copy's "../ot" leads to a folder beside cp.
    dir.Write("o/t/sub/s");
    // Reads three kinds of entry: "link=target" makes a symbolic link, "path:content" a file with
    // that content, and a bare path an empty file. Two bare files of the same name are therefore
    // equal.
    const auto make = [&](const std::string& tree, const std::vector<std::string>& entries) {
      for (const std::string& entry : entries) {
        const std::size_t equals = entry.find('=');
        const std::size_t colon = entry.find(':');
        if (equals == std::string::npos) {
          dir.Write(tree + "/" + entry.substr(0, colon),
                    colon == std::string::npos ? "" : entry.substr(colon + 1));
          continue;
        }
        const fs::path link = dir / (tree + "/" + entry.substr(0, equals));
        // Creating a link does not create the folders above it, so they are made first.
        fs::create_directories(link.parent_path());
        fs::create_symlink(entry.substr(equals + 1), link);
      }
    };
    dir.MakeDir("w/c");
    dir.MakeDir("cp");
    make("w/c", c.control);
    make("cp", c.copy);
    // Declared beside the options and outside the if, because the options hold only a pointer to
    // it and the run reads it later.
    Exclusions exclusions;
    RunOptions options;
    if (c.exclude != nullptr) {
      exclusions.Add(c.exclude);
      options.exclusions = &exclusions;
    }
    options.extras = c.extras;
    KeepGoingHost host;
    const RunResult result =
        ComparisonRun(host, {dir / "w/c", dir / "cp"}, list_, 0, options).Execute();
    std::vector<std::string> records;
    for (const RunFinding& finding : host.found) records.push_back(FindingRecord(finding));
    EXPECT_EQ(records, c.records);
    // Takes the expected outcome from the first record alone. That works because no case mixes
    // missing files with differences; an extra record stands only after a differing one.
    EXPECT_EQ(result.outcome, c.records.empty() ? RunOutcome::kSuccess
                                                : c.records[0].starts_with("missing")
                                                      ? RunOutcome::kMissingInCopy
                                                      : RunOutcome::kMismatch);
  }
}

// Changes the list form alone, so the other options keep their defaults.
RunOptions InForm(ListForm form) {
  RunOptions options;
  options.list_form = form;
  return options;
}

// A name TREE.DAT cannot hold is left out of the file and compared at its
// place as any other, as the private form compares it; the list keeps the
// other names, and the run keeps where the name stands.
TEST_F(Run, NameTheListCannotHoldIsComparedAtItsPlace) {
  // The listing order is a, then the name with the line break, then d. The mismatch in d at count
  // 3 shows that the middle name was counted and compared.
  Both("a");
  Both("b\nc");
  dir_.Write("R/d", "one");
  dir_.Write("C/d", "two");
  struct Case {
    const char* name;
    ListForm form;
    bool keep_going;
    RunOutcome outcome;
    std::string last_word;
    std::string findings;
  };
  const Case cases[] = {
      {"Lines", ListForm::kLines, false, RunOutcome::kMismatch,
       ProgressText("/d", 3) + "\n" + kMismatch, ""},
      {"LinesKeepGoing", ListForm::kLines, true, RunOutcome::kMismatch, "",
       "differs d: " + std::string(kMismatch) + "\n"},
      {"Private", ListForm::kPrivate, false, RunOutcome::kMismatch,
       ProgressText("/d", 3) + "\n" + kMismatch, ""},
      {"PrivateKeepGoing", ListForm::kPrivate, true, RunOutcome::kMismatch, "",
       "differs d: " + std::string(kMismatch) + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Whether the run goes on is chosen per case, so the same trees cover both modes. Any finding
    // other than a mismatch is labelled "unreadable", which would fail the comparison with the
    // expected text.
    class Host final : public RunHost {
     public:
      explicit Host(bool keep_going) : keep_going_(keep_going) {}
      void ShowMessage(const std::string& text) override { boxes += text; }
      bool KeepGoing() override { return keep_going_; }
      void Finding(const RunFinding& finding) override {
        findings += std::string(finding.outcome == RunOutcome::kMismatch ? "differs" : "unreadable") +
                    " " + finding.relative + ": " + finding.reason + "\n";
      }
      std::string boxes;
      std::string findings;

     private:
      bool keep_going_;
    } host(c.keep_going);
    const RunResult result = ComparisonRun(host, {control_, copy_}, list_, 1, InForm(c.form)).Execute();
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(result.last_word, c.last_word);
    EXPECT_EQ(host.findings, c.findings);
    EXPECT_EQ(host.boxes, "");
    if (c.form == ListForm::kLines) {
      EXPECT_EQ(test::ReadFile(list_), control_ + "/a\r\n" + control_ + "/d\r\n");
      // A later reader of the kept list, given what the run kept, takes
      // the name at its place.
      native::ReadOnlyFile kept;
      ASSERT_FALSE(kept.Open(list_));
      // Reads the kept file together with the names the run set aside. A name from unlisted comes
      // back with a line-break fault, which marks it "unheld" in the text below and shows that it
      // is returned between a and d.
      ListReader reader(kept, ListForm::kLines, &result.unlisted);
      std::string read;
      for (std::string path; reader.Next(path);) {
        read += (reader.Fault() == NameFault::kLineBreak ? "unheld " : "") + path + "|";
      }
      EXPECT_EQ(read, control_ + "/a|unheld " + control_ + "/b\nc|" + control_ + "/d|");
    } else {
      // The private form can hold every name, so nothing is set aside.
      EXPECT_TRUE(result.unlisted.empty());
    }
  }

  // The name's own difference is found in either form; with it equal and
  // all else too, an exact copy is equal in TREE.DAT's form as well.
  dir_.Write("C/b\nc", "damaged");
  // Makes d equal again, leaving the name with the line break as the only difference.
  dir_.Write("C/d", "one");
  for (const ListForm form : {ListForm::kLines, ListForm::kPrivate}) {
    RecordingHost any;
    const RunResult result = ComparisonRun(any, {control_, copy_}, list_, 1, InForm(form)).Execute();
    // The shown path has "?" for the line break, and the count of 2 is the name's place between a
    // and d.
    EXPECT_EQ(result.last_word, ProgressText("/b?c", 2) + "\n" + kMismatch);
  }
  fs::remove(dir_ / "C/b\nc");
  RecordingHost missing;
  EXPECT_EQ(Execute(missing, {control_, copy_}).outcome, RunOutcome::kMissingInCopy);
  dir_.Write("C/b\nc", "same");
  RecordingHost lines;
  const RunResult result = Execute(lines, {control_, copy_});
  EXPECT_EQ(result.outcome, RunOutcome::kSuccess);
  EXPECT_EQ(lines.Boxes(), std::vector<std::string>{kOk});
  // The name is still reported as unlisted after a success, although the list itself is gone by
  // then.
  EXPECT_EQ(result.unlisted.size(), 1u);
  EXPECT_FALSE(fs::exists(list_));
}

// Whether relative path a comes before b in a listing: each directory's
// subdirectory trees before its own files, names in byte order.
bool ListedBefore(const std::string& a, const std::string& b) {
  // Splits at each "/": "s/b" gives "s" and "b". The minimum turns a failed search into the end of
  // the text, so the last name is taken as well, and the next start lies past the end and stops
  // the loop.
  const auto parts = [](const std::string& path) {
    std::vector<std::string> names;
    for (std::size_t at = 0, end; at <= path.size(); at = end + 1) {
      end = std::min(path.find('/', at), path.size());
      names.push_back(path.substr(at, end - at));
    }
    return names;
  };
  const std::vector<std::string> x = parts(a), y = parts(b);
  // Passes the folders both paths share, but stops before the last name of either. For "a/x/1" and
  // "a/y" it ends at 1, where the first path has a folder and the second its file.
  std::size_t i = 0;
  while (i + 1 < x.size() && i + 1 < y.size() && x[i] == y[i]) ++i;
  const bool x_folder = i + 1 < x.size(), y_folder = i + 1 < y.size();
  // At the first place where the paths part, a folder comes before a file whatever their names:
  // "s/b" precedes "a". Two of a kind are ordered by name, and std::string compares chars as
  // unsigned bytes, so Cyrillic names follow ASCII ones.
  if (x_folder != y_folder) return x_folder;
  return x[i] < y[i];
}

// Seeded random trees with names TREE.DAT cannot hold, files and folders, at
// random places: at every worker count each form reports what a model of
// the listing order says, every name compared in its place, and the first
// finding when the run stops there; TREE.DAT's form holds the other names.
TEST(OrderedRun, NamesTheListCannotHoldKeepTheirPlaceAtEveryWorkerCount) {
  const std::vector<std::string> names = {"a", "файл", "line\nfeed", "z", "Б", "\nfirst", "last\n",
                                          "cr\rname", "0"};
  // The seed is fixed and appears in the trace, so a failing tree can be built again.
  for (unsigned seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    const TempDir dir(test::MemoryFolder());
    enum Damage { kIntact, kDamaged, kAbsent };
    std::vector<std::pair<std::string, Damage>> files;
    // Draws 30 to 89 files, each zero to two folders deep.
    for (int i = 0, count = 30 + static_cast<int>(pick(60)); i < count; ++i) {
      std::string relative;
      for (std::size_t depth = pick(3); depth > 0; --depth) relative += names[pick(names.size())] + "/";
      // The number makes each file's name unique. It also keeps files apart from folders: a file's
      // name always has a digit after one of the names, while a folder is one of the names alone.
      relative += names[pick(names.size())] + std::to_string(i);
      // About one file in six is damaged, and one in twelve of the rest is absent from the copy.
      const Damage damage = pick(6) == 0 ? kDamaged : pick(12) == 0 ? kAbsent : kIntact;
      const std::string content = std::string(pick(9000), 'c') + std::to_string(i);
      dir.Write("R/" + relative, content);
      // The damage is one byte appended, so the damaged copy also differs in length.
      if (damage != kAbsent) dir.Write("C/" + relative, damage == kDamaged ? content + "!" : content);
      files.emplace_back(relative, damage);
    }
    std::sort(files.begin(), files.end(),
              [](const auto& a, const auto& b) { return ListedBefore(a.first, b.first); });
    for (const ListForm form : {ListForm::kLines, ListForm::kPrivate}) {
      SCOPED_TRACE(form == ListForm::kLines ? "TREE.DAT's form" : "private form");
      // The model: each entry's finding, or "" for an equal pair.
      std::vector<std::string> findings;
      std::string list;
      std::size_t unheld = 0;
      for (const auto& [relative, damage] : files) {
        // The whole relative path is searched, so a line break in a folder's name sets aside every
        // file below it.
        if (form == ListForm::kLines && relative.find_first_of("\r\n") != std::string::npos) {
          ++unheld;
        } else {
          list += dir / ("R/" + relative) + "\r\n";
        }
        findings.push_back(damage == kDamaged  ? "differs " + relative + ": " + kMismatch
                           : damage == kAbsent ? "missing " + relative + ": " + kMissing
                                                : "");
      }
      std::string expected;
      std::string first;
      std::size_t first_at = 0;
      for (std::size_t i = 0; i < findings.size(); ++i) {
        if (findings[i].empty()) continue;
        expected += findings[i] + "\n";
        if (first.empty()) {
          // Keeps the finding at which a stopping run must end. Its place is counted from 1, so it
          // equals the number of files processed, the differing one included.
          first = findings[i];
          first_at = i + 1;
        }
      }
      // A tree without a finding would leave nothing for the stopping run to be checked against.
      ASSERT_FALSE(expected.empty());
      // The number of workers may change the order of the reads but not what is reported, so each
      // count is held to the same expected text.
      for (const unsigned jobs : {1u, 2u, 8u, 0u}) {
        SCOPED_TRACE(testing::Message() << jobs << " jobs");
        KeepGoingHost all;
        RunResult result =
            ComparisonRun(all, {dir / "R", dir / "C"}, dir / "TREE.DAT", jobs, InForm(form)).Execute();
        EXPECT_EQ(all.findings, expected);
        EXPECT_EQ(result.processed, findings.size());
        EXPECT_EQ(result.unlisted.size(), unheld);
        if (form == ListForm::kLines) {
          EXPECT_EQ(test::ReadFile(dir / "TREE.DAT"), list);
        }

        RecordingHost host;
        result = ComparisonRun(host, {dir / "R", dir / "C"}, dir / "TREE.DAT", jobs, InForm(form)).Execute();
        EXPECT_EQ(result.processed, first_at);
        // Takes the finding apart again: the path starts after the first space and ends at the
        // last ": ". The names contain neither, so the cuts fall where the text was joined.
        const std::size_t path_at = first.find(' ') + 1, reason_at = first.rfind(": ");
        std::string path = "/" + first.substr(path_at, reason_at - path_at);
        // The last word shows "?" for each carriage return or line feed, while the findings above
        // keep the name's real bytes.
        std::replace_if(path.begin(), path.end(), [](char c) { return c == '\r' || c == '\n'; }, '?');
        EXPECT_EQ(result.last_word,
                  ProgressText(path, static_cast<int>(first_at)) + "\n" + first.substr(reason_at + 2));
      }
    }
  }
}

// A copy's folder renamed and replaced, or the whole copy moved away, while
// the folder's first file is read: its files, opened through a handle on
// the folder that left, are read again at their paths, and that outcome
// stands, at every worker count and in either mode.
TEST_F(Run, FolderReplacedDuringTheRunIsReadAtItsPath) {
  const std::string big(3 * kReadSize, 'a');  // read in three, a pulse between
  const std::string gone = dir_ / "C.gone";
  struct Case {
    const char* name;
    std::function<void()> change;
    RunOutcome outcome;
    std::string last_word;
    std::string findings;
  };
  // In the first case the new a equals the control's and only the new b differs, so a run that
  // stayed with the old folder would find both equal. In the second nothing is left at the paths,
  // although a handle on the moved folder could still read both files.
  const Case cases[] = {
      {"the folder replaced",
       [&] {
         fs::rename(copy_ + "/sub", copy_ + "/sub.old");
         dir_.Write("C/sub/a", big);
         dir_.Write("C/sub/b", "other");
       },
       RunOutcome::kMismatch, ProgressText("/sub/b", 2) + "\n" + kMismatch,
       "differs sub/b: " + std::string(kMismatch) + "\n"},
      {"the copy moved away", [&] { fs::rename(copy_, gone); }, RunOutcome::kMissingInCopy,
       ProgressText("/sub/a", 1) + "\n" + kMissing,
       "missing sub/a: " + std::string(kMissing) + "\nmissing sub/b: " + kMissing + "\n"},
  };
  // Applies the change once, at the first pulse, when a part of sub/a has been read and the rest
  // has not.
  class ChangingHost final : public RunHost {
   public:
    ChangingHost(bool keep_going, std::function<void()> change)
        : keep_going_(keep_going), change_(std::move(change)) {}
    void Pulse() override {
      // exchange empties change_ before the change runs, so later pulses do nothing and Changed()
      // can tell that it happened.
      if (change_) std::exchange(change_, nullptr)();
    }
    bool KeepGoing() override { return keep_going_; }
    void Finding(const RunFinding& finding) override {
      findings += std::string(finding.outcome == RunOutcome::kMismatch ? "differs" : "missing") +
                  " " + finding.relative + ": " + finding.reason + "\n";
    }
    bool Changed() const { return !change_; }
    std::string findings;

   private:
    const bool keep_going_;
    std::function<void()> change_;
  };
  for (const Case& c : cases) {
    for (const unsigned jobs : {1u, 0u}) {
      for (const bool keep_going : {false, true}) {
        SCOPED_TRACE(testing::Message() << c.name << ", " << jobs << " jobs"
                                        << (keep_going ? ", every finding" : ""));
        // The previous round replaced or moved the copy, so both places are cleared and the trees
        // are written anew.
        fs::remove_all(copy_);
        fs::remove_all(gone);
        Both("sub/a", big);
        Both("sub/b");
        ChangingHost host(keep_going, c.change);
        const RunResult result = ComparisonRun(host, {control_, copy_}, list_, jobs).Execute();
        // Without a pulse the trees would have stayed as they were, and the checks below would say
        // nothing about a replaced folder.
        ASSERT_TRUE(host.Changed());
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.last_word, keep_going ? "" : c.last_word);
        EXPECT_EQ(host.findings, keep_going ? c.findings : "");
      }
    }
  }
}

// The totals come after the listing; the bytes move between the reads of a
// long file, before its pair ends.
TEST_F(Run, ProgressCountsFilesAndBytes) {
  // The listing order is a with 4 bytes, long, and short with 3 bytes in the control tree and 5 in
  // the copy. The total takes the control's sizes, so short adds 3.
  const std::uint64_t length = 2 * kReadSize + 1;  // three reads
  Both("a", "four");
  Both("long", std::string(length, 'q'));
  dir_.Write("R/short", "one");
  dir_.Write("C/short", "three");
  KeepGoingHost host;
  EXPECT_EQ(Execute(host, {control_, copy_}).outcome, RunOutcome::kMismatch);
  ASSERT_FALSE(host.progress.empty());
  const RunProgress& first = host.progress.front();
  EXPECT_EQ(first.files_total, 3u);
  EXPECT_EQ(first.bytes_total, 4u + length + 3u);
  EXPECT_EQ(first.files_done, 0u);
  EXPECT_EQ(first.bytes_done, 0u);

  // Collects the byte count of each report that names long, to follow it inside a single file.
  std::vector<std::uint64_t> during_long;
  for (const RunProgress& now : host.progress) {
    if (now.relative == "long") during_long.push_back(now.bytes_done);
  }
  // The first value is the 4 bytes of a, before any of long is counted; the next two follow the
  // two full reads. The final single byte is not reported under this name.
  EXPECT_EQ(during_long, (std::vector<std::uint64_t>{4, 4 + kReadSize, 4 + 2 * kReadSize}));
  const RunProgress& last = host.progress.back();
  EXPECT_EQ(last.files_done, 3u);
  EXPECT_EQ(last.bytes_done, 4u + length + 3u);  // a pair that differs in length counts too
  // The closing report names no file, as no pair is in progress any more.
  EXPECT_EQ(last.relative, "");
}

// One call has two results: result is what SplitFirst returns, and rest is what it leaves in the
// text passed to it.
struct SplitCase {
  const char* text;
  const char* separator;
  const char* result;
  const char* rest;
};

// When the separator is absent or empty, the text stays whole and "" is returned. A separator at
// the very start returns "" as well, so only the remaining text tells the two apart. The search
// respects case. Cutting "/r" rather than "/r/" leaves "/sub/a.txt" with its leading slash.
TEST(SplitFirst, CutsAtTheFirstOccurrence) {
  const SplitCase cases[] = {
      {"ab12cd12ef", "12", "ab", "cd12ef"},
      {"ab12cd12ef", "ef", "ab12cd12", ""},
      {"ab12cd12ef", "ab", "", "12cd12ef"},
      {"ab12cd12ef", "34", "", "ab12cd12ef"},
      {"ab12cd12ef", "", "", "ab12cd12ef"},
      {"", "12", "", ""},
      {"abc", "B", "", "abc"},
      {"/r/sub/a.txt", "/r/", "", "sub/a.txt"},
      {"/r/sub/a.txt", "/r", "", "/sub/a.txt"},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << " at " << c.separator);
    std::string text = c.text;
    EXPECT_EQ(SplitFirst(text, c.separator), c.result);
    EXPECT_EQ(text, c.rest);
  }
}

}  // namespace
}  // namespace mirvel
