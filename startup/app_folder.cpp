#include "startup/app_folder.h"

#include <filesystem>
#include <system_error>

namespace mirvel {
namespace {

std::string& StoredAppPath() {
  static std::string path;
  return path;
}

}  // namespace

std::string AddSlash(const std::string& text) {
  if (!text.empty() && text.back() == kSeparator) return text;
  return text + kSeparator;
}

std::string AppFolder() {
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || executable.empty()) return {};
  return AddSlash(executable.parent_path().native());
}

void SetUpFolders() { StoredAppPath() = AppFolder(); }

const std::string& AppPath() { return StoredAppPath(); }

}  // namespace mirvel
