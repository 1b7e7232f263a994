// The application folder, the folder-path helper and the place of the
// window's list file. The platform's answers for the list's place
// (FolderWritable, StateFolder, MakePrivateFolders, PrivateTemporaryFolder,
// MakeOwnFolder) come from a backend the build chooses: app_folder_posix.cpp
// or app_folder_win.cpp.
#pragma once

#include <string>

#include "compare/system/native_fs.h"

namespace mirvel {

// text with one separator at its end: unchanged when it already ends with one.
std::string AddSlash(const std::string& text);

// The folder that holds file, ending with one separator: C:\Tools\ for
// C:\Tools\mirvel.exe, D:\ (never D:) for D:\mirvel.exe, / for /mirvel.
std::string FolderOf(const std::string& file);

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
// where the run then says it cannot write. Plain text in, plain text out, so
// both platforms share the rule.
std::string ListPlace(const std::string& app_folder, bool app_folder_writable,
                      const std::string& state_folder);

// Whether this process may create a file in folder. POSIX asks the kernel
// with the process's effective user and groups (faccessat with AT_EACCESS,
// write and search): access modes, ACLs and read-only mounts all count, and
// nothing is written in the folder to find out, so no probe file can be left
// behind or change the folder's time. A Windows backend asks the same of the
// folder's security descriptor (AccessCheck for FILE_ADD_FILE with the
// process's token, so a filtered administrator under UAC is refused Program
// Files as a user is).
bool FolderWritable(const std::string& folder);

// The user's state folder for Мирвель, ending with a separator. POSIX:
// $XDG_STATE_HOME/mirvel/ when that is an absolute path, else
// $HOME/.local/state/mirvel/ (the home from the password database when HOME
// is unset). Windows: %LOCALAPPDATA%\Mirvel\. Empty when none is known.
std::string StateFolder();

// Makes folder (ending with a separator) and every missing folder above it,
// each private to the user (POSIX: mode 0700; Windows: the rights inherited
// from the user's own %LOCALAPPDATA%); folders already there are left as
// they are. Failures are not reported here.
void MakePrivateFolders(const std::string& folder);

// The user's private temporary folder for Мирвель, ending with a
// separator; not made here. POSIX: $XDG_RUNTIME_DIR/mirvel/ when that is an
// absolute path, else /tmp/mirvel-UID/ with the effective user's number.
// Windows: Mirvel\ in the user's temporary folder (GetTempPath: %TMP%, else
// %TEMP%). Empty when none is known.
std::string PrivateTemporaryFolder();

// Makes folder (ending with a separator, its parent there already) for the
// user alone, or finds it so; true when it is fit to hold the list. POSIX:
// made with mode 0700; one already there must be a directory, not a link,
// owned by the effective user and closed to everyone else, and is left as
// it is either way. Windows: a directory, not a reparse point; the user's
// temporary folder is the user's own.
bool MakeOwnFolder(const std::string& folder);

// The window's list file for a run over the two box texts (trimmed as the
// window trims them): TREE.DAT in the first of these folders that lies inside
// neither tree, reached through links as the run reaches them:
// ListPlace for app_folder, the state folder, PrivateTemporaryFolder. Only
// folders outside both trees are made, in that order until one is there
// (the state folder's missing folders private, the temporary one by
// MakeOwnFolder): one that cannot be made (no home folder) is passed over
// for the next. When none will do (each lies inside a tree or cannot be
// made, or the temporary folder is not fit), the path is in the first of
// them that exists, ListPlace when none does, for the run to refuse.
std::string WindowListPath(const std::string& app_folder, const std::string& control_text,
                           const std::string& controlled_text);
// The same for AppPath(); what the windows' runs use, chosen at each start.
std::string WindowListPath(const std::string& control_text, const std::string& controlled_text);

}  // namespace mirvel
