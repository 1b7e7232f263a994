// The mount table of Linux, /proc/self/mountinfo, read as text: no mount is
// touched, so a mount that does not answer holds no reader of it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mirvel {

// One mount: one line of the table.
struct MountEntry {
  std::string device;  // the file system's, "major:minor"
  std::string root;    // the folder of that file system that is mounted
  std::string point;   // where it is mounted
  std::string type;    // the file system type
};

// The mounts of a mountinfo text, in its order, with the octal escapes of
// root and point ("\040" a blank, "\134" a backslash) undone. Lines that do
// not parse are skipped.
std::vector<MountEntry> ParseMountInfo(std::string_view text);

// The mounts of /proc/self/mountinfo; none where there is no such table.
std::vector<MountEntry> SystemMounts();

}  // namespace mirvel
