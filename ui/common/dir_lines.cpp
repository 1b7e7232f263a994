/*
 * Walks the open path down from its root, one line for each directory on the way, then adds its
 * subdirectories as lines that are not open.
 */
#include "ui/common/dir_lines.h"

#include <filesystem>

#include "compare/system/native_fs.h"

namespace mirvel::picker {

DirLines LinesOf(const DirView& view) {
  namespace fs = std::filesystem;
  DirLines result;
  const fs::path open = native::SystemPath(view.path);
  fs::path at = open.root_path();
  result.lines.push_back({native::PathText(at), native::PathText(at), 0, true});
  for (const fs::path& part : open.relative_path()) {
    at /= part;
    result.lines.push_back(
        {native::PathText(at), native::PathText(part), int(result.lines.size()), true});
  }
  // Taken before the subdirectories are added, while the open directory is still the last line:
  // for /a/b it is 2, and they get depth 3.
  result.open = result.lines.size() - 1;
  const int depth = int(result.lines.size());
  for (const std::string& name : view.subdirectories) {
    result.lines.push_back({native::PathText(open / native::SystemPath(name)), name, depth, false});
  }
  return result;
}

}  // namespace mirvel::picker
