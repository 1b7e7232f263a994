// The drives: which mount points hold data, the drives of the mount table,
// and the drive a path lies on.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "startup/qt/drives.h"

namespace mirvel::drives {
namespace {

// Checks HoldsData on hand-picked mounts, DriveOf on a fixed drive list, and Drives on whatever
// this machine has mounted. The first two are table-driven, so each row runs as a test of its own.
// The live mount table differs between machines, so that test compares Drives with SystemMounts
// and checks order and uniqueness instead of exact names. SetDriveSource changes what later calls
// to Drives return, so the test that sets a source also clears it.
struct DataCase {
  const char* type;
  const char* point;
  bool holds_data;
};

class HoldsDataTest : public ::testing::TestWithParam<DataCase> {};

TEST_P(HoldsDataTest, PseudoAndSystemMemoryFileSystemsAreNoDrives) {
  MountEntry mount;
  mount.point = GetParam().point;
  mount.type = GetParam().type;
  EXPECT_EQ(HoldsData(mount), GetParam().holds_data);
}

// The type alone does not settle it: tmpfs counts at "/tmp" but not at "/dev/shm" or
// "/run/user/1000". The place alone does not either, since a vfat stick below "/run" counts.
// "/runner" starts with the letters of "/run" without lying below it, so a bare prefix comparison
// would fail that row.
INSTANTIATE_TEST_SUITE_P(
    Types, HoldsDataTest,
    ::testing::Values(DataCase{"ext4", "/", true}, DataCase{"overlay", "/", true},
                      DataCase{"vfat", "/run/media/user/STICK", true},
                      DataCase{"nfs4", "/srv/share", true}, DataCase{"tmpfs", "/tmp", true},
                      DataCase{"proc", "/proc", false}, DataCase{"sysfs", "/sys", false},
                      DataCase{"cgroup2", "/sys/fs/cgroup", false},
                      DataCase{"devpts", "/dev/pts", false},
                      DataCase{"devtmpfs", "/dev", false}, DataCase{"tmpfs", "/dev/shm", false},
                      DataCase{"tmpfs", "/run/user/1000", false},
                      DataCase{"tmpfs", "/sys/fs/cgroup", false},
                      DataCase{"tmpfs", "/runner", true}));

struct DriveCase {
  const char* path;
  const char* drive;
};

class DriveOfTest : public ::testing::TestWithParam<DriveCase> {};

TEST_P(DriveOfTest, TheLongestMountPointAboveThePath) {
  const std::vector<std::string> drives = {"/", "/home", "/home2", "/home/user/disk"};
  EXPECT_EQ(DriveOf(drives, GetParam().path), GetParam().drive);
}

// A mount point matches only whole path names. "/home/user/diskette" starts with the text
// "/home/user/disk", but the next character is "t" rather than a slash, so the answer drops back
// to "/home". In the same way "/homes" belongs to "/".
INSTANTIATE_TEST_SUITE_P(
    Paths, DriveOfTest,
    ::testing::Values(DriveCase{"/", "/"}, DriveCase{"/usr/lib", "/"}, DriveCase{"/home", "/home"},
                      DriveCase{"/home/user", "/home"}, DriveCase{"/home2/a", "/home2"},
                      DriveCase{"/homes", "/"}, DriveCase{"/home/user/disk", "/home/user/disk"},
                      DriveCase{"/home/user/disk/x", "/home/user/disk"},
                      DriveCase{"/home/user/diskette", "/home"}));

TEST(Drives, TheRootFirstThenMountPointsOfTheTableEachOnceInByteOrder) {
  const std::vector<std::string> drives = Drives();
  std::vector<std::string> points;
  for (const MountEntry& mount : SystemMounts()) points.push_back(mount.point);
  // Stops the test here on an empty list, since front() and begin() + 1 below need at least one
  // element.
  ASSERT_FALSE(drives.empty());
  EXPECT_EQ(drives.front(), "/");
  const std::vector<std::string> rest(drives.begin() + 1, drives.end());
  EXPECT_TRUE(std::is_sorted(rest.begin(), rest.end()));
  // Finding equal neighbours is enough to find any duplicate, because the list is sorted.
  EXPECT_EQ(std::adjacent_find(rest.begin(), rest.end()), rest.end());
  for (const std::string& drive : rest) {
    EXPECT_NE(drive, "/");
    // Taken from the table, never touched: a hung mount may be among them.
    EXPECT_NE(std::find(points.begin(), points.end(), drive), points.end()) << drive;
    EXPECT_FALSE(drive.starts_with("/proc") || drive.starts_with("/sys")) << drive;
  }
}

TEST(Drives, ASourceSetForTestsReplacesTheSystemsUntilCleared) {
  SetDriveSource([] { return std::vector<std::string>{"/", "/nowhere"}; });
  EXPECT_EQ(Drives(), (std::vector<std::string>{"/", "/nowhere"}));
  // An empty function brings the system's own drives back.
  SetDriveSource({});
  const std::vector<std::string> drives = Drives();
  EXPECT_EQ(drives.front(), "/");
  EXPECT_EQ(std::find(drives.begin(), drives.end(), "/nowhere"), drives.end());
}

}  // namespace
}  // namespace mirvel::drives
