// A run that takes up the list a stopped run kept, from the pair after its
// finding; and a run its host stops.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "compare/run.h"
#include "tests/support/findings_tree.h"
#include "tests/support/fixture.h"

namespace mirvel {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

constexpr char kMismatch[] = "Несовпадение файлов";

// Records findings as mirvel-check --all does, and the pairs it was told of.
class FromPlaceHost final : public RunHost {
 public:
  explicit FromPlaceHost(bool keep_going = true) : keep_going_(keep_going) {}
  bool KeepGoing() override { return keep_going_; }
  void Finding(const RunFinding& finding) override {
    records += FindingRecord(finding) + "\n";
    if (stop_after_findings > 0 && --stop_after_findings == 0) stop = true;
  }
  bool WantsProgress() override { return true; }
  void Progress(const RunProgress& now) override {
    if (!now.relative.empty() && (compared.empty() || compared.back() != now.relative)) {
      compared.push_back(now.relative);
    }
    last = now;
  }
  void Pulse() override {
    if (stop_on_pulse) stop = true;
  }
  bool StopAsked() override { return stop; }

  std::string records;
  std::vector<std::string> compared;  // every pair begun, in order
  RunProgress last;
  int stop_after_findings = 0;
  bool stop_on_pulse = false;
  bool stop = false;

 private:
  const bool keep_going_;
};

class FromPlace : public testing::Test {
 protected:
  FromPlace() : control_(dir_.MakeDir("R")), copy_(dir_.MakeDir("C")), list_(dir_ / "TREE.DAT") {
    test::WriteFindingsTree([this](const std::string& relative, const char* content) {
      dir_.Write(relative, content);
    });
  }
  void Both(const std::string& relative) {
    dir_.Write("R/" + relative, "same");
    dir_.Write("C/" + relative, "same");
  }
  // The window's run: stops on the first finding.
  RunResult FirstRun(unsigned jobs = 0) {
    FromPlaceHost host(false);
    return ComparisonRun(host, Folders(), list_, jobs).Execute();
  }
  RunFolders Folders() const { return {control_, copy_}; }

  TempDir dir_;
  std::string control_;
  std::string copy_;
  std::string list_;
};

TEST_F(FromPlace, StoppedRunSaysItsFindingAndWhereItsListGoesOn) {
  const RunResult first = FirstRun();
  EXPECT_EQ(first.outcome, RunOutcome::kMismatch);
  ASSERT_TRUE(first.finding);
  EXPECT_EQ(*first.finding, (RunFinding{.outcome = RunOutcome::kMismatch,
                                        .relative = "a",
                                        .reason = kMismatch,
                                        .difference = "с байта 1"}));
  EXPECT_EQ(first.place.list_path, list_);
  EXPECT_EQ(first.place.entries, 7u);
  EXPECT_EQ(first.place.taken, 3u);
  EXPECT_EQ(first.place.found, RunOutcome::kMismatch);
  EXPECT_TRUE(fs::exists(list_));

  // A run that ends otherwise names no finding.
  FromPlaceHost same(false);
  EXPECT_FALSE(ComparisonRun(same, {control_, control_}, dir_ / "OTHER.DAT").Execute().finding);
}

// The rest of the findings in list order, at every worker count; nothing
// before the place is read again: an earlier pair made unreadable is never
// reported. The list stays.
TEST_F(FromPlace, GoesOnAfterTheFindingWithoutReadingWhatCameBefore) {
  for (const unsigned jobs : {1u, 3u, 0u}) {
    SCOPED_TRACE(testing::Message() << jobs << " jobs");
    const RunResult first = FirstRun(jobs);
    ASSERT_TRUE(first.finding);
    fs::remove(dir_ / "R/0");  // compared equal before the finding
    FromPlaceHost host;
    const RunResult rest = ComparisonRun(host, Folders(), list_, jobs).ExecuteFrom(first.place);
    EXPECT_EQ(host.records, "missing\tb\ndiffers\td\n");
    EXPECT_EQ(host.compared, (std::vector<std::string>{"b", "c", "d", "e"}));
    EXPECT_EQ(rest.outcome, RunOutcome::kMismatch);
    EXPECT_EQ(rest.processed, 7u);
    EXPECT_EQ(host.last.files_done, 7u);
    EXPECT_EQ(host.last.files_total, 7u);
    EXPECT_FALSE(rest.list_not_kept);
    EXPECT_TRUE(fs::exists(list_));
    Both("0");
  }
}

// A folder link the copy lacks is one record at its place, and no file: the
// run that stopped on it goes on after it, to the next such record.
TEST_F(FromPlace, FolderRecordsKeepTheirPlaces) {
  fs::create_symlink("s", dir_ / "R/t");
  fs::create_symlink("s", dir_ / "R/u");
  for (const unsigned jobs : {1u, 3u}) {
    SCOPED_TRACE(testing::Message() << jobs << " jobs");
    const RunResult first = FirstRun(jobs);
    ASSERT_TRUE(first.finding);
    EXPECT_EQ(first.finding->relative, "t/");
    EXPECT_EQ(first.place.taken, 2u);
    FromPlaceHost host;
    const RunResult rest = ComparisonRun(host, Folders(), list_, jobs).ExecuteFrom(first.place);
    EXPECT_EQ(host.records, "missing\tu/\ndiffers\ta\nmissing\tb\ndiffers\td\n");
    EXPECT_EQ(rest.outcome, RunOutcome::kMissingInCopy);
    EXPECT_EQ(rest.processed, 9u);
    EXPECT_EQ(host.last.files_done, 7u);
    EXPECT_EQ(host.last.files_total, 7u);
  }
}

// Names the list cannot hold are compared at their places: one before the
// place is where the first run stopped, and is not compared again; one after
// it is compared in its turn.
TEST_F(FromPlace, NamesTheListCannotHoldKeepTheirPlaces) {
  dir_.Write("R/0\nz", "same");
  dir_.Write("C/0\nz", "damaged");
  dir_.Write("R/c\nx", "same");
  dir_.Write("C/c\nx", "damaged");
  for (const unsigned jobs : {1u, 3u}) {
    SCOPED_TRACE(testing::Message() << jobs << " jobs");
    const RunResult first = FirstRun(jobs);
    ASSERT_TRUE(first.finding);
    EXPECT_EQ(first.finding->relative, "0\nz");
    EXPECT_EQ(first.place.entries, 9u);
    FromPlaceHost host;
    const RunResult rest = ComparisonRun(host, Folders(), list_, jobs).ExecuteFrom(first.place);
    EXPECT_EQ(host.records, "differs\ta\nmissing\tb\ndiffers\tc\nx\ndiffers\td\n");
    EXPECT_EQ(rest.outcome, RunOutcome::kMismatch);
    EXPECT_EQ(rest.processed, 9u);
  }
}

// The finding was the last entry: nothing is left, the finding stands.
TEST_F(FromPlace, FindingAtTheEndLeavesNothingToCompare) {
  Both("a");
  Both("d");
  dir_.Write("C/e", "changed");
  dir_.Write("C/b", "same");
  dir_.Write("R/b", "same");
  const RunResult first = FirstRun();
  ASSERT_TRUE(first.finding);
  EXPECT_EQ(first.finding->relative, "e");
  FromPlaceHost host;
  const RunResult rest = ComparisonRun(host, Folders(), list_).ExecuteFrom(first.place);
  EXPECT_EQ(rest.outcome, RunOutcome::kMismatch);
  EXPECT_EQ(host.records, "");
  EXPECT_TRUE(host.compared.empty());
  EXPECT_TRUE(fs::exists(list_));
}

// Another list at the path, or none: nothing is compared, and what stands
// there is left as it is.
TEST_F(FromPlace, ListNoLongerKeptComparesNothing) {
  const RunResult first = FirstRun();
  ASSERT_TRUE(first.finding);
  const std::string kept = test::ReadFile(list_);
  const struct {
    const char* name;
    bool write_again;
  } cases[] = {{"replaced by another run's list", true}, {"removed", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // As a run puts its list in place: written beside it, then renamed.
    if (c.write_again) {
      dir_.Write("TREE.DAT.new", kept);
      fs::rename(dir_ / "TREE.DAT.new", list_);
    } else {
      fs::remove(list_);
    }
    FromPlaceHost host;
    const RunResult rest = ComparisonRun(host, Folders(), list_).ExecuteFrom(first.place);
    EXPECT_TRUE(rest.list_not_kept);
    EXPECT_EQ(rest.outcome, RunOutcome::kTrouble);
    EXPECT_EQ(host.records, "");
    EXPECT_TRUE(host.compared.empty());
    EXPECT_EQ(fs::exists(list_), c.write_again);
    if (c.write_again) {
      EXPECT_EQ(test::ReadFile(list_), kept);
    }
  }
}

// The run taken up counts the whole list, what came before its place done.
TEST_F(FromPlace, ProgressCountsTheWholeListTheEntriesBeforeThePlaceDone) {
  const RunResult first = FirstRun(1);
  ASSERT_TRUE(first.finding);
  struct Host final : RunHost {
    bool KeepGoing() override { return true; }
    bool WantsProgress() override { return true; }
    void Progress(const RunProgress& now) override { seen.push_back(now); }
    std::vector<RunProgress> seen;
  } host;
  ComparisonRun(host, Folders(), list_).ExecuteFrom(first.place);
  ASSERT_FALSE(host.seen.empty());
  // s/f, 0 and a before; b, c, d and e after: 4 + 4 + 3, then 9 + 4 + 4 + 4.
  EXPECT_EQ(host.seen.front().files_done, 3u);
  EXPECT_EQ(host.seen.front().bytes_done, 11u);
  EXPECT_EQ(host.seen.front().bytes_total, 32u);
  EXPECT_EQ(host.seen.back().bytes_done, 32u);
}

// A kept list edited in place, its identity and length as they were, is no
// longer the list that run wrote: edited before the run, nothing of it is
// compared; edited after it was found whole, while it is read again for the
// pairs, the run ends as one that could not be made. A finding is never lost.
TEST_F(FromPlace, ListEditedInPlaceIsNotTakenUp) {
  Both("zbad");
  Both("zgud");
  dir_.Write("C/zbad", "damaged");
  class EditingHost final : public RunHost {
   public:
    explicit EditingHost(std::function<void()> edit) : edit_(std::move(edit)) {}
    bool KeepGoing() override { return true; }
    void Finding(const RunFinding& finding) override { records += FindingRecord(finding) + "\n"; }
    bool WantsProgress() override { return true; }
    // The totals come once the list is found whole, before its pairs.
    void Progress(const RunProgress&) override {
      if (edit_) std::exchange(edit_, nullptr)();
    }
    std::string records;

   private:
    std::function<void()> edit_;
  };
  for (const bool while_read_again : {false, true}) {
    SCOPED_TRACE(while_read_again ? "while read again" : "before the run");
    const RunResult first = FirstRun();
    ASSERT_TRUE(first.finding);
    const std::size_t at = test::ReadFile(list_).find("/zbad");
    const auto edit = [&] {
      std::fstream file(list_, std::ios::in | std::ios::out | std::ios::binary);
      file.seekp(static_cast<std::streamoff>(at));
      file.write("/zgud", 5);
      ASSERT_TRUE(file.good());
    };
    if (!while_read_again) edit();
    EditingHost host(while_read_again ? std::function<void()>(edit) : nullptr);
    const RunResult rest = ComparisonRun(host, Folders(), list_).ExecuteFrom(first.place);
    EXPECT_EQ(rest.list_not_kept, !while_read_again);
    EXPECT_EQ(rest.outcome, RunOutcome::kTrouble);
    if (while_read_again) {
      EXPECT_EQ(rest.last_word.rfind("Файл списка изменён во время сравнения", 0), 0u)
          << rest.last_word;
    } else {
      EXPECT_EQ(host.records, "");
    }
  }
}

// A host's stop ends the run with nothing more reported: after a finding,
// and part way through a long file.
TEST_F(FromPlace, StopEndsTheRunAtOnce) {
  FromPlaceHost after_finding;
  after_finding.stop_after_findings = 1;
  const RunResult stopped = ComparisonRun(after_finding, Folders(), list_, 1).Execute();
  EXPECT_EQ(stopped.outcome, RunOutcome::kStopped);
  EXPECT_EQ(after_finding.records, "differs\ta\n");
  EXPECT_EQ(after_finding.compared, (std::vector<std::string>{"s/f", "0", "a"}));

  const std::string big(8 << 20, 'x');
  dir_.Write("R/0", big);
  dir_.Write("C/0", big);
  for (const unsigned jobs : {1u, 4u}) {
    SCOPED_TRACE(testing::Message() << jobs << " jobs");
    FromPlaceHost mid_file;
    mid_file.stop_on_pulse = true;
    const RunResult result = ComparisonRun(mid_file, Folders(), list_, jobs).Execute();
    EXPECT_EQ(result.outcome, RunOutcome::kStopped);
    EXPECT_EQ(mid_file.records, "");
    EXPECT_LT(mid_file.last.bytes_done, big.size());
  }
}

TEST(FindingRecord, KindTabPathAndReasonForUnreadable) {
  const struct {
    RunFinding finding;
    const char* record;
    const char* verbose;
  } cases[] = {
      {{.outcome = RunOutcome::kMismatch,
        .relative = "d/x",
        .reason = kMismatch,
        .difference = "с байта 5 001"},
       "differs\td/x",
       "differs\td/x\tс байта 5 001"},
      {{RunOutcome::kMissingInCopy, "y", "Файл отсутствует в контролируемом каталоге"},
       "missing\ty", "missing\ty\tФайл отсутствует в контролируемом каталоге"},
      {{RunOutcome::kTrouble, "z", "Не читается контрольный файл: Permission denied"},
       "unreadable\tz\tНе читается контрольный файл: Permission denied",
       "unreadable\tz\tНе читается контрольный файл: Permission denied"},
      {{RunOutcome::kExtraInCopy, "e", "Файл есть только в контролируемом каталоге"}, "extra\te",
       "extra\te"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FindingRecord(c.finding), c.record);
    EXPECT_EQ(FindingRecord(c.finding, true), c.verbose);
  }
}

}  // namespace
}  // namespace mirvel
