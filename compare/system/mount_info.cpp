/*
 * Reads the kernel's mount table into entries: SystemMounts fetches the whole text and
 * ParseMountInfo picks the wanted fields out of each line. Lines are split at blanks first and
 * escapes undone after, so a blank inside a path does not break it in two.
 */
#include "compare/system/mount_info.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

namespace mirvel {
namespace {

bool Octal(char c) { return c >= '0' && c <= '7'; }

// A field with its \ooo escapes undone.
std::string Unescaped(std::string_view field) {
  std::string text;
  for (std::size_t i = 0; i < field.size(); ++i) {
    // "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a blank. A backslash without three octal digits after
    // it stays as it is.
    if (field[i] == '\\' && i + 3 < field.size() && Octal(field[i + 1]) && Octal(field[i + 2]) &&
        Octal(field[i + 3])) {
      text += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                (field[i + 3] - '0'));
      i += 3;
    } else {
      text += field[i];
    }
  }
  return text;
}

}  // namespace

std::vector<MountEntry> ParseMountInfo(std::string_view text) {
  std::vector<MountEntry> mounts;
  std::istringstream lines{std::string(text)};
  std::string line;
  while (std::getline(lines, line)) {
    // id parent major:minor root point options [optional...] - type source ...
    std::istringstream fields(line);
    const std::vector<std::string> words{std::istream_iterator<std::string>(fields),
                                         std::istream_iterator<std::string>()};
    const auto dash = std::find(words.begin(), words.end(), "-");
    // The optional fields vary in number, so the type is found from the dash: in "25 1 8:2 / /home
    // rw - ext4 /dev/sda2 rw" it is word 6, the least allowed.
    if (dash == words.end() || dash - words.begin() < 6 || std::next(dash) == words.end()) {
      continue;
    }
    mounts.push_back({words[2], Unescaped(words[3]), Unescaped(words[4]), *std::next(dash)});
  }
  return mounts;
}

std::vector<MountEntry> SystemMounts() {
  // A table that does not open reads as empty text, which gives no mounts.
  std::ifstream table("/proc/self/mountinfo", std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(table), std::istreambuf_iterator<char>()};
  return ParseMountInfo(text);
}

}  // namespace mirvel
