// The application folder and the folder-path helper.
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

}  // namespace mirvel
