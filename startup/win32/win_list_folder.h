// Where mirvel.exe keeps its list file: the program's folder while the
// program may write there, else %LOCALAPPDATA%\Mirvel\ (ListPlace's rule).
#pragma once

#include <string>

namespace mirvel::win {

// Whether this process may create a file in folder: AccessCheck of the
// folder's security descriptor for FILE_ADD_FILE with the process's token.
// Nothing is written in the folder to find out.
bool FolderWritable(const std::string& folder);

// %LOCALAPPDATA%\Mirvel\, or "" when the system names no such folder.
std::string StateFolder();

// The list file's folder for app_folder (AppPath()); the state folder is
// made when it is the answer, and a failure there is left for the run.
std::string WindowListFolder(const std::string& app_folder);

}  // namespace mirvel::win
