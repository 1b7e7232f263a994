#include "startup/qt/drives.h"

#include <algorithm>
#include <array>
#include <set>
#include <utility>

#include "compare/system/paths.h"

namespace mirvel::drives {
namespace {

constexpr std::string_view kRoot = "/";

// File systems that hold no files of their own.
constexpr std::array<std::string_view, 22> kPseudoTypes = {
    "autofs",   "binfmt_misc", "bpf",     "cgroup",    "cgroup2",    "configfs",
    "debugfs",  "devpts",      "devtmpfs", "efivarfs", "fusectl",    "hugetlbfs",
    "mqueue",   "nsfs",        "proc",    "pstore",    "rootfs",     "rpc_pipefs",
    "securityfs", "selinuxfs", "sysfs",   "tracefs"};

// Memory file systems: data only where the user keeps some (/tmp, say).
constexpr std::array<std::string_view, 2> kMemoryTypes = {"tmpfs", "ramfs"};
constexpr std::array<std::string_view, 4> kSystemTrees = {"/dev", "/run", "/proc", "/sys"};

std::function<std::vector<std::string>()>& Source() {
  static std::function<std::vector<std::string>()> source;
  return source;
}

bool Contains(auto const& list, std::string_view item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

std::vector<std::string> SystemDrives() {
  std::set<std::string> points;
  // The table alone: a mount point is not touched, since a mount that does
  // not answer would hold the caller. A bind-mounted file is listed too, and
  // is a drive that is not ready when chosen.
  for (const MountEntry& mount : SystemMounts()) {
    if (mount.point != kRoot && HoldsData(mount)) points.insert(mount.point);
  }
  std::vector<std::string> drives{std::string(kRoot)};
  drives.insert(drives.end(), points.begin(), points.end());
  return drives;
}

}  // namespace

bool HoldsData(const MountEntry& mount) {
  if (Contains(kPseudoTypes, mount.type)) return false;
  if (Contains(kMemoryTypes, mount.type)) {
    return std::none_of(kSystemTrees.begin(), kSystemTrees.end(),
                        [&](std::string_view tree) { return PathWithin(mount.point, tree); });
  }
  return true;
}

std::vector<std::string> Drives() { return Source() ? Source()() : SystemDrives(); }

void SetDriveSource(std::function<std::vector<std::string>()> source) {
  Source() = std::move(source);
}

std::string DriveOf(const std::vector<std::string>& drives, const std::string& path) {
  std::string best(kRoot);
  for (const std::string& drive : drives) {
    if (drive.size() > best.size() && PathWithin(path, drive)) best = drive;
  }
  return best;
}

}  // namespace mirvel::drives
