// The picker's directory list as lines, for any toolkit: the open directory
// with the directories above it and its subdirectories below.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "ui/common/picker_drive.h"

namespace mirvel::picker {

struct DirLine {
  std::string path;  // the directory the line opens (UTF-8 names)
  std::string name;  // what the line shows: a root's path, else the name
  int depth = 0;     // 0 for the root; each level one more
  bool open = false; // the open directory or one above it; its subdirectories not
  bool operator==(const DirLine&) const = default;
};

struct DirLines {
  std::vector<DirLine> lines;
  std::size_t open = 0;  // the open directory's line
};

// The lines for a look that listed its directory: the chain from its root
// down to the open directory, then its subdirectories one level deeper, in
// the look's order.
DirLines LinesOf(const DirView& view);

}  // namespace mirvel::picker
