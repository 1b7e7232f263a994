// The picker's looks: what a look finds, the time limit, the drive change
// with its revert, and where the picker opens.
#include "ui/common/picker_drive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/ui/common/gate.h"

namespace mirvel::picker {
namespace {

namespace fs = std::filesystem;
using testing::Gate;

// Gives a test a small real directory tree of its own. The starting directory is saved because a
// look may change the current directory, which belongs to the whole process and would carry over
// into later tests.
class LookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    start_ = fs::current_path();
    // The test's name keeps the trees of different tests apart, and removing the tree first clears
    // whatever an aborted run left behind.
    root_ = fs::temp_directory_path() /
            ("mirvel-look-" + std::string(
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(root_);
    // The nested "deeper" and the plain file below are there to be left out: a look lists one
    // level, and directories only.
    for (const char* dir : {"top/b", "top/a", "top/.hidden", "top/Z", "top/a/deeper"}) {
      fs::create_directories(root_ / dir);
    }
    std::ofstream(root_ / "top/file.txt") << "not a directory";
  }
  void TearDown() override {
    // Going back comes first, since a test may have made a directory under root_ current, and
    // removing that one would leave the process without a valid current directory.
    fs::current_path(start_);
    fs::remove_all(root_);
  }
  std::string Path(const char* relative) const { return (root_ / relative).string(); }

  fs::path start_;
  fs::path root_;
};

TEST_F(LookTest, ALookListsTheSubdirectoriesInByteOrderAndMakesCurrentOnlyWhenAsked) {
  DirView view = LookAt(Path("top") + "//", false);
  EXPECT_TRUE(view.answered);
  EXPECT_TRUE(view.listed);
  EXPECT_FALSE(view.made_current);
  EXPECT_EQ(view.path, Path("top"));
  // Byte order puts '.' (0x2E) before 'Z' (0x5A) and 'Z' before 'a' (0x61); an order that ignored
  // case would put "Z" last.
  EXPECT_EQ(view.subdirectories, (std::vector<std::string>{".hidden", "Z", "a", "b"}));
  EXPECT_EQ(fs::current_path(), start_);

  view = LookAt(Path("top/a"), true);
  EXPECT_TRUE(view.made_current && view.listed);
  EXPECT_EQ(fs::current_path(), root_ / "top/a");
}

TEST_F(LookTest, WhatIsNoDirectoryAnswersButIsNotListed) {
  // A missing name, a file, and a path whose parent is missing. All are looked at with the request
  // to make them current, which must leave the current directory alone.
  for (const std::string& path : {Path("missing"), Path("top/file.txt"), Path("top/none/x")}) {
    const DirView view = LookAt(path, true);
    EXPECT_TRUE(view.answered) << path;
    EXPECT_FALSE(view.listed || view.made_current) << path;
    EXPECT_TRUE(view.subdirectories.empty()) << path;
  }
  EXPECT_EQ(fs::current_path(), start_);
}

TEST_F(LookTest, ALookThatAnswersInTimeIsTheAnswer) {
  const DirView view = LookWithin(Path("top"), false, kLookLimit);
  EXPECT_TRUE(view.answered && view.listed);
  EXPECT_EQ(view.subdirectories.size(), 4u);
}

TEST_F(LookTest, ALookThatDoesNotAnswerInTimeIsNotReadyAndTheWaitGoesOnServing) {
  // Shared ownership, captured by value below, keeps the gates and the counter alive for a look
  // that may still be running when the test body is over.
  auto release = std::make_shared<Gate>();
  auto ended = std::make_shared<Gate>();
  auto looks = std::make_shared<std::atomic<int>>(0);
  const Look never = [release, ended, looks](const std::string& path, bool make_current) {
    ++*looks;
    release->Wait();  // as a call stuck in the kernel
    DirView late = LookAt(path, make_current);
    // Opens before the look has returned, so a waiter on this gate cannot yet count on the path
    // being free for a new look.
    ended->Open();
    return late;
  };
  int served = 0;
  // The limit is cut to 100 ms because this look is certain to use all of it. The trailing slash
  // is dropped from the reported path even though nothing was read.
  const DirView view = LookWithin(Path("top") + "/", true, std::chrono::milliseconds(100),
                                  [&] { ++served; }, never);
  EXPECT_FALSE(view.answered || view.listed || view.made_current);
  EXPECT_EQ(view.path, Path("top"));
  EXPECT_GT(served, 0) << "the window kept being served while it waited";
  // While it is stuck, the same path is not answered at once: no new look.
  served = 0;
  // Here the full limit is given, yet nothing is served: the refusal comes without any waiting.
  // The path was first asked for as "top/", so both spellings count as the same one.
  EXPECT_FALSE(LookWithin(Path("top"), false, kLookLimit, [&] { ++served; }, never).answered);
  EXPECT_EQ(served, 0);
  EXPECT_EQ(*looks, 1);
  // The stuck look is left on its own; its late answer goes nowhere, and
  // the path is looked at again once it came.
  release->Open();
  ended->Wait();
  DirView again;
  // The late look may still be finishing after its gate opened, so an unanswered try is repeated
  // after a millisecond, up to 5000 times. The release gate stays open, so new looks pass straight
  // through it.
  for (int i = 0; i < 5000 && !again.answered; ++i) {
    again = LookWithin(Path("top"), false, kLookLimit, {}, never);
    if (!again.answered) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(again.listed);
  // The retries ask not to make the path current, so only the first, late look can have done it.
  EXPECT_EQ(fs::current_path(), root_ / "top") << "the late look made it current";
}

// A look over a made-up tree: paths listed, paths that answer without being
// directories, paths on a drive that does not answer.
struct FakeTree {
  std::vector<std::string> directories;
  std::string hung_drive;
  std::vector<std::string> looked_at;

  // The returned function points back at this tree, so the tree must outlive it. A path is
  // recorded before it is judged, so looks that get no answer are counted too.
  Look AsLook() {
    return [this](const std::string& path, bool make_current) {
      looked_at.push_back(path);
      DirView view;
      view.path = path;
      // The added slash limits the match to whole names: with "/net/hung", the path "/net/hung/x"
      // gets no answer but "/net/hungry" does. An empty hung_drive makes every path answer.
      view.answered = hung_drive.empty() || !(path == hung_drive || path.starts_with(hung_drive + "/"));
      const bool there =
          std::find(directories.begin(), directories.end(), path) != directories.end();
      view.listed = view.answered && there;
      view.made_current = view.listed && make_current;
      return view;
    };
  }
  // Knows two drives at most: the hung one, and "/" for everything else.
  DriveOf AsDriveOf() const {
    return [this](const std::string& path) {
      return !hung_drive.empty() && path.starts_with(hung_drive) ? hung_drive : std::string("/");
    };
  }
};

struct ChangeCase {
  const char* chosen;
  const char* shown;  // the drive the list shows afterwards
  bool opened;
};

class ChangeDriveTest : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(ChangeDriveTest, AChosenDriveThatIsNotReadyRevertsToTheOpenDirectorysDrive) {
  FakeTree tree{{"/", "/media/usb"}, "/net/hung", {}};
  // "/home" is not among the tree's directories, so the drive shown after a revert cannot come
  // from a look that found it.
  const DriveChange change = ChangeDrive(GetParam().chosen, "/home", tree.AsLook());
  EXPECT_EQ(change.drive, GetParam().shown);
  EXPECT_EQ(change.opened.listed, GetParam().opened);
  if (GetParam().opened) {
    EXPECT_EQ(change.opened.path, GetParam().chosen);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Drives, ChangeDriveTest,
    ::testing::Values(ChangeCase{"/media/usb", "/media/usb", true},
                      ChangeCase{"/", "/", true},
                      ChangeCase{"/media/gone", "/home", false},   // not ready
                      ChangeCase{"/net/hung", "/home", false}));  // does not answer

// In opened, "cwd" is a marker for the process's current directory, which is known only at run
// time and so cannot stand in the table.
struct OpenCase {
  const char* start;
  const char* opened;
};

class OpenNearestTest : public ::testing::TestWithParam<OpenCase> {};

TEST_P(OpenNearestTest, ThePathElseTheNearestAboveElseTheCurrentDirectory) {
  const std::string cwd = fs::current_path().string();
  // The current directory is added to the tree so that the empty start has a listed place to end
  // in.
  FakeTree tree{{"/", "/net", "/data", "/data/a", cwd}, "/net/hung", {}};
  const std::string start = GetParam().start;
  const DirView view = OpenNearest(start, tree.AsDriveOf(), tree.AsLook());
  EXPECT_TRUE(view.listed) << start;
  EXPECT_EQ(view.path, std::string(GetParam().opened) == "cwd" ? cwd : GetParam().opened) << start;
  // Below a drive that does not answer nothing more is looked at.
  EXPECT_LE(std::count_if(tree.looked_at.begin(), tree.looked_at.end(),
                          [&](const std::string& p) { return p.starts_with(tree.hung_drive); }),
            1)
      << start;
}

// "/data/a/gone/deeper" climbs past two missing levels to "/data/a". "/net/hung/deep/er" must get
// to "/net" with at most one look on the hung drive, where climbing level by level would take
// three.
INSTANTIATE_TEST_SUITE_P(
    Starts, OpenNearestTest,
    ::testing::Values(OpenCase{"/data/a", "/data/a"}, OpenCase{"/data/a/", "/data/a"},
                      OpenCase{"/data/a/gone/deeper", "/data/a"}, OpenCase{"", "cwd"},
                      OpenCase{"/net/hung/deep/er", "/net"}, OpenCase{"/net/hung", "/net"}));

}  // namespace
}  // namespace mirvel::picker
