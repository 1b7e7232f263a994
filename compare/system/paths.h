// Path rules that are the same on every system.
#pragma once

#include <algorithm>
#include <filesystem>

namespace mirvel {

// Whether path is folder or lies below it, name by name: "/a/b" lies within
// "/a", "/a/bc" does not lie within "/a/b". Both are taken as written, not
// resolved. When below is given and path lies within, it is set to the names
// of path that follow folder's: empty for folder itself.
inline bool PathWithin(const std::filesystem::path& path, const std::filesystem::path& folder,
                       std::filesystem::path* below = nullptr) {
  const auto [in_folder, in_path] =
      std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  if (in_folder != folder.end()) return false;
  if (below != nullptr) {
    below->clear();
    for (auto name = in_path; name != path.end(); ++name) *below /= *name;
  }
  return true;
}

}  // namespace mirvel
