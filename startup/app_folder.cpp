#include "startup/app_folder.h"

#include "compare/native_fs.h"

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

std::string FolderOf(const std::string& file) {
  return AddSlash(native::PathText(native::SystemPath(file).parent_path()));
}

std::string AppFolder() {
  const std::string executable = native::ExecutablePath();
  return executable.empty() ? std::string{} : FolderOf(executable);
}

void SetUpFolders() { StoredAppPath() = AppFolder(); }

const std::string& AppPath() { return StoredAppPath(); }

}  // namespace mirvel
