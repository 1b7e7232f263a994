#include "startup/app_folder.h"

#include <vector>

#include "compare/list_file.h"
#include "compare/run.h"
#include "compare/system/native_fs.h"

namespace mirvel {
namespace {

constexpr const char* kListFileName = "TREE.DAT";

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

std::string ListPlace(const std::string& app_folder, bool app_folder_writable,
                      const std::string& state_folder) {
  if (app_folder_writable && !app_folder.empty()) return app_folder;
  return state_folder.empty() ? app_folder : state_folder;
}

std::string WindowListPath(const std::string& app_folder, const std::string& control_text,
                           const std::string& controlled_text) {
  const std::string state = StateFolder();
  const std::string usual = ListPlace(app_folder, FolderWritable(app_folder), state);
  const std::string temporary = PrivateTemporaryFolder();
  std::vector<std::string> folders{usual};
  if (!state.empty() && state != usual) folders.push_back(state);
  if (!temporary.empty()) folders.push_back(temporary);

  // Each place outside both trees in turn, made as it is reached; one that
  // cannot be made is passed over for the next.
  const std::string tree = DirectoryText(control_text);
  const std::string other_tree = DirectoryText(controlled_text);
  for (const std::string& folder : folders) {
    const std::vector<std::string> one{folder};
    if (FirstFolderOutside(one, tree, other_tree) == one.end()) continue;
    if (folder == temporary) {
      if (MakeOwnFolder(folder)) return folder + kListFileName;
      continue;
    }
    if (folder == state) MakePrivateFolders(state);
    native::ResolvedDirectory there;
    if (!native::ResolveDirectory(folder, there)) return folder + kListFileName;
  }
  // None will do: a folder that exists, so the run can say the list lies in
  // a tree, and never the temporary folder, which may be someone else's.
  for (const std::string& folder : folders) {
    native::ResolvedDirectory there;
    if (folder != temporary && !native::ResolveDirectory(folder, there)) {
      return folder + kListFileName;
    }
  }
  return usual + kListFileName;
}

std::string WindowListPath(const std::string& control_text, const std::string& controlled_text) {
  return WindowListPath(AppPath(), control_text, controlled_text);
}

}  // namespace mirvel
