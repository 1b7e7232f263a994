// The walk on a file system that gives different directories one identity
// (device and inode), as some FUSE and network file systems do.
#include <sched.h>

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compare/ordered_compare.h"
#include "compare/run.h"
#include "compare/system/native_fs.h"
#include "compare/tree_listing.h"
#include "tests/support/identity_fs.h"

namespace mirvel {
namespace {

struct Case {
  const char* name;
  const char* tree;  // for identity_fs.py
  // The directory the walk cannot tell apart, below the mount; or, when
  // empty, the lines it lists.
  const char* cannot_tell;
  std::vector<std::string> lines;
};

TEST(RepeatedIdentity, OnlyWhatIsProvedIsSkipped) {
  const Case cases[] = {
      // a/deep is a real directory, not a loop, though it shows a's identity.
      {"RealSubdirectoryRepeatsAnAncestor",
       R"({"": {"dir": 1}, "a": {"dir": 2}, "a/deep": {"dir": 2}, "a/deep/f": {"file": "x"}})",
       "a/deep", {}},
      // a/l leads to b, which shows a's identity but is not a.
      {"LinkToAnotherWithAnAncestorsIdentity",
       R"({"": {"dir": 1}, "a": {"dir": 2}, "a/l": {"link": "../b"}, "b": {"dir": 2},
           "b/f": {"file": "x"}})",
       "a/l", {}},
      // Siblings that share an identity are each listed, through a link too.
      {"SiblingsShareAnIdentity",
       R"({"": {"dir": 1}, "0": {"link": "b"}, "a": {"dir": 2}, "a/x": {"file": "x"},
           "b": {"dir": 2}, "b/y": {"file": "y"}})",
       "", {"0/y", "a/x", "b/y"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const test::IdentityFsMount mount(c.tree);
    if (!mount.Mounted()) GTEST_SKIP() << "FUSE cannot be mounted here";
    const test::TempDir dir;
    const std::string list = dir / "TREE.DAT";
    const std::optional<ListingError> failure = BuildTree(mount.path(), list);
    if (*c.cannot_tell != '\0') {
      ASSERT_TRUE(failure);
      EXPECT_EQ(failure->step, ListingStep::kCannotTellApart);
      EXPECT_EQ(failure->path, mount.path() + "/" + c.cannot_tell);
      continue;
    }
    ASSERT_FALSE(failure) << failure->path;
    std::string expected;
    for (const std::string& line : c.lines) expected += mount.path() + "/" + line + "\r\n";
    EXPECT_EQ(test::ReadFile(list), expected);
  }
}

// A FUSE mount is taken for a network file system, whose opens wait for a
// server, and gets more readers than cores; a local folder is not.
TEST(NetworkFileSystem, FuseMountIsOneAndLocalFolderIsNot) {
  const test::IdentityFsMount mount(R"({"": {"dir": 1}, "f": {"file": "x"}})");
  if (!mount.Mounted()) GTEST_SKIP() << "FUSE cannot be mounted here";
  const test::TempDir dir;
  EXPECT_TRUE(native::OnNetworkFileSystem(mount.path()));
  EXPECT_FALSE(native::OnNetworkFileSystem(dir.path()));
  EXPECT_EQ(AutomaticJobs(dir.path(), mount.path()), 64u);
  EXPECT_EQ(AutomaticJobs(mount.path(), dir.path()), 64u);
}

// A local folder gets the reads its disk serves in flight, not one reader
// per processor: 16 on two processors, as on one.
TEST(LocalDisk, FewProcessorsStillGetTheDisksReads) {
  const test::TempDir dir;
  if (native::OnSpinningDisk(dir.path())) GTEST_SKIP() << "a spinning disk gets one reader";
  cpu_set_t all;
  ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
  for (const int processors : {1, 2}) {
    SCOPED_TRACE(processors);
    cpu_set_t few;
    CPU_ZERO(&few);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < processors; ++cpu) {
      if (CPU_ISSET(cpu, &all)) CPU_SET(cpu, &few), ++taken;
    }
    ASSERT_EQ(::sched_setaffinity(0, sizeof few, &few), 0);
    EXPECT_EQ(AutomaticJobs(dir.path(), dir.path()), 16u);
    ASSERT_EQ(::sched_setaffinity(0, sizeof all, &all), 0);
  }
}

// Against an empty copy, the run that cannot tell a directory apart is
// trouble, never all equal.
TEST(RepeatedIdentity, RunIsTroubleNamingTheDirectory) {
  const test::IdentityFsMount mount(
      R"({"": {"dir": 1}, "a": {"dir": 2}, "a/deep": {"dir": 2}, "a/deep/f": {"file": "x"}})");
  if (!mount.Mounted()) GTEST_SKIP() << "FUSE cannot be mounted here";
  const test::TempDir dir;
  RunHost quiet;
  const RunResult result =
      ComparisonRun(quiet, {mount.path(), dir.MakeDir("empty copy")}, dir / "TREE.DAT").Execute();
  EXPECT_EQ(result.outcome, RunOutcome::kTrouble);
  EXPECT_EQ(result.last_word, "Подкаталог не удаётся отличить от другого каталога дерева\n" +
                                  mount.path() + "/a/deep\nСравнение не выполнено.");
}

}  // namespace
}  // namespace mirvel
