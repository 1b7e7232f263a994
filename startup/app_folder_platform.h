// What each platform's app_folder file gives app_folder.cpp.
#pragma once

#include <string>

namespace mirvel {

// Makes folder (ending with a separator) and every missing folder above it,
// for the user alone (mode 0700 on POSIX; on Windows the folder inherits the
// user's profile's rights).
void MakeFolders(const std::string& folder);

}  // namespace mirvel
