// The application folder, the folder-path helper and the place of the
// window's list file.
#pragma once

#include <string>

namespace mirvel {

// The folder path separator of this platform.
#ifdef _WIN32
inline constexpr char kSeparator = '\\';
#else
inline constexpr char kSeparator = '/';
#endif

// text with one separator at its end: unchanged when it already ends with one.
std::string AddSlash(const std::string& text);

// The folder of the running executable, ending with a separator; empty when
// the system cannot tell it.
std::string AppFolder();

// Sets AppPath() to AppFolder(). Called once at start-up.
void SetUpFolders();

// The application folder as SetUpFolders left it.
const std::string& AppPath();

// Where the window's list file lives: app_folder while the program can write
// there (a copy unpacked into a folder of one's own), else state_folder, the
// user's own folder for it. An app_folder the system could not tell (empty)
// counts as not writable; with no state_folder known it stays app_folder,
// where the run then says it cannot write. Plain text in, plain text out: each platform
// passes its own answers. On Windows, app_folder is AppPath(), writable is
// the same access check as FolderWritable (AccessCheck on the folder's
// security descriptor for FILE_ADD_FILE with the process token, or
// _waccess(W_OK)), and state_folder is %LOCALAPPDATA%\Mirvel\.
std::string ListPlace(const std::string& app_folder, bool app_folder_writable,
                      const std::string& state_folder);

// Whether this process may create a file in folder, asked of the kernel with
// the process's effective user and groups (faccessat with AT_EACCESS, write
// and search): access modes, ACLs and read-only mounts all count, and nothing
// is written in the folder to find out, so a probe file can neither be left
// behind nor change the folder's time.
bool FolderWritable(const std::string& folder);

// The user's state folder for Мирвель, ending with a separator:
// $XDG_STATE_HOME/mirvel/ when that is an absolute path, else
// $HOME/.local/state/mirvel/ (the home from the password database when HOME
// is unset). Empty when no home is known. Made nowhere.
std::string StateFolder();

// The folder of the window's list file by ListPlace for app_folder (the
// window passes AppPath()). When that is the state folder, the folders
// missing on its way are made, mode 0700; a failure there is left for the
// run to meet and report when it creates the list.
std::string WindowListFolder(const std::string& app_folder);

}  // namespace mirvel
