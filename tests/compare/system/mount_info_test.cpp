/*
 * Feeds ParseMountInfo one text that mixes good and broken mount lines, then compares the entries
 * it returns, in order, with a table. Broken lines must vanish without stopping the lines after
 * them.
 */
#include "compare/system/mount_info.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace mirvel {
namespace {

TEST(ParseMountInfo, TakesDeviceRootPointAndTypeAndUndoesEscapes) {
  // Zero, one or two optional fields may stand before the lone "-", so the type is found from that
  // mark and not by a fixed position. Octal \040 is a space and \134 a backslash.
  const std::string text =
      "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
      "28 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
      "40 28 8:17 / /media/usb\\040stick rw master:3 shared:7 - vfat /dev/sdb1 rw\n"
      "41 28 254:0 /srv/back\\134slash /mnt/bound rw - ext4 /dev/vda rw\n"
      "not a mount line\n"
      "42 28 8:19 / /mnt/short rw\n"
      "43 28 8:20 / /mnt/no-type rw -\n"
      "44 28 8:21 /a\\04 /b\\x rw - ext4 /dev/sdc rw";
  const std::vector<MountEntry> mounts = ParseMountInfo(text);
  struct Expected {
    const char* device;
    const char* root;
    const char* point;
    const char* type;
  };
  const Expected expected[] = {
      {"0:21", "/", "/proc", "proc"},
      {"254:0", "/", "/", "ext4"},
      {"8:17", "/", "/media/usb stick", "vfat"},
      {"254:0", "/srv/back\\slash", "/mnt/bound", "ext4"},
      {"8:21", "/a\\04", "/b\\x", "ext4"},  // no escape: kept as written
  };
  // Three of the eight lines give no entry; a wrong count must stop here, since the loop indexes
  // the table by mounts.size().
  ASSERT_EQ(mounts.size(), std::size(expected));
  for (std::size_t i = 0; i < mounts.size(); ++i) {
    SCOPED_TRACE(expected[i].point);
    EXPECT_EQ(mounts[i].device, expected[i].device);
    EXPECT_EQ(mounts[i].root, expected[i].root);
    EXPECT_EQ(mounts[i].point, expected[i].point);
    EXPECT_EQ(mounts[i].type, expected[i].type);
  }
}

}  // namespace
}  // namespace mirvel
