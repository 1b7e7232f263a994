#include "startup/qt/drives.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <utility>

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

// True when path is ancestor or path itself.
bool Within(std::string_view path, std::string_view ancestor) {
  if (ancestor == kRoot) return !path.empty() && path.front() == '/';
  if (!path.starts_with(ancestor)) return false;
  return path.size() == ancestor.size() || path[ancestor.size()] == '/';
}

// Undoes the \ooo escapes mountinfo writes for blanks and backslashes.
std::string Unescape(std::string_view field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      const std::string_view digits = field.substr(i + 1, 3);
      if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '7'; })) {
        out += char((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0'));
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

std::vector<std::string> SystemDrives() {
  std::ifstream file("/proc/self/mountinfo", std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  std::set<std::string> points;
  // The table alone: a mount point is not touched, since a mount that does
  // not answer would hold the caller. A bind-mounted file is listed too, and
  // is a drive that is not ready when chosen.
  for (const Mount& mount : ParseMountInfo(text)) {
    if (mount.point != kRoot && HoldsData(mount)) points.insert(mount.point);
  }
  std::vector<std::string> drives{std::string(kRoot)};
  drives.insert(drives.end(), points.begin(), points.end());
  return drives;
}

}  // namespace

std::vector<Mount> ParseMountInfo(std::string_view text) {
  std::vector<Mount> mounts;
  std::istringstream lines{std::string(text)};
  std::string line;
  while (std::getline(lines, line)) {
    // id parent major:minor root point options [optional...] - type source ...
    std::istringstream fields(line);
    std::vector<std::string> words{std::istream_iterator<std::string>(fields),
                                   std::istream_iterator<std::string>()};
    const auto dash = std::find(words.begin(), words.end(), "-");
    if (words.size() < 5 || dash == words.end() || dash - words.begin() < 6 ||
        std::next(dash) == words.end()) {
      continue;
    }
    mounts.push_back({Unescape(words[4]), *std::next(dash)});
  }
  return mounts;
}

bool HoldsData(const Mount& mount) {
  if (Contains(kPseudoTypes, mount.type)) return false;
  if (Contains(kMemoryTypes, mount.type)) {
    return std::none_of(kSystemTrees.begin(), kSystemTrees.end(),
                        [&](std::string_view tree) { return Within(mount.point, tree); });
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
    if (drive.size() > best.size() && Within(path, drive)) best = drive;
  }
  return best;
}

}  // namespace mirvel::drives
