// The drives of a system without drive letters: the mount points of the file
// systems that hold data.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "compare/system/mount_info.h"

namespace mirvel::drives {

// False for pseudo file systems (proc, sysfs, cgroup, devpts...) and for the
// memory file systems the system keeps under /dev, /run, /proc and /sys.
bool HoldsData(const MountEntry& mount);

// The drives: "/" first, then the other mount points that hold data, in
// ascending byte order, each once. Read from the mount table alone: no mount
// point is touched, so a mount that does not answer holds nobody here.
std::vector<std::string> Drives();

// Replaces the system's drives for tests; an empty source restores them.
void SetDriveSource(std::function<std::vector<std::string>()> source);

// The drive on which path lies: the longest mount point that is path or one
// of its ancestors; "/" when none is.
std::string DriveOf(const std::vector<std::string>& drives, const std::string& path);

}  // namespace mirvel::drives
