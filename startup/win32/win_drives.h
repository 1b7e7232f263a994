// The drive letters of the system, with each drive's kind and volume label.
// A drive is looked at off the calling thread and given up after a time
// limit, so a network drive that does not answer freezes no window.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace mirvel::win {

struct Drive {
  std::wstring root;   // "C:\"
  unsigned kind = 0;   // GetDriveTypeW: DRIVE_FIXED, DRIVE_REMOTE...
  std::wstring label;  // the volume label
};

// The waits for one look at the drives.
inline constexpr std::chrono::milliseconds kDriveLookLimit{1500};

// GetLogicalDriveStringsW's drives in its order; the labels that come within
// limit (together, not each).
std::vector<Drive> Drives(std::chrono::milliseconds limit = kDriveLookLimit);

// How the drive list shows a drive: "c: [SYSTEM]", "c:" without a label.
std::wstring DriveText(const Drive& drive);

// The drive letter path lies on ("C:\"), or "" for a path without one.
std::wstring DriveOf(const std::wstring& path);

}  // namespace mirvel::win
