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

std::string AppFolder() {
  const std::string executable = native::ExecutablePath();
  if (executable.empty()) return {};
  return AddSlash(native::PathText(native::SystemPath(executable).parent_path()));
}

void SetUpFolders() { StoredAppPath() = AppFolder(); }

const std::string& AppPath() { return StoredAppPath(); }

std::string ListPlace(const std::string& app_folder, bool app_folder_writable,
                      const std::string& state_folder) {
  if (app_folder_writable && !app_folder.empty()) return app_folder;
  return state_folder.empty() ? app_folder : state_folder;
}

std::string WindowListFolder(const std::string& app_folder) {
  const std::string folder = ListPlace(app_folder, FolderWritable(app_folder), StateFolder());
  if (folder != app_folder) MakePrivateFolders(folder);
  return folder;
}

}  // namespace mirvel
