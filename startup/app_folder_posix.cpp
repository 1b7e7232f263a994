// The list place's platform answers on POSIX systems.
#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "startup/app_folder.h"

namespace mirvel {
namespace {

// The environment variable's value, or "" when it is unset.
std::string Environment(const char* name) {
  // Building a std::string from a null pointer is undefined, so an unset variable becomes "" and
  // looks the same as an empty one.
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

bool FolderWritable(const std::string& folder) {
  return !folder.empty() && ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

std::string StateFolder() {
  const std::string state = Environment("XDG_STATE_HOME");
  if (!state.empty() && state.front() == kSeparator) return AddSlash(state) + "mirvel/";
  std::string home = Environment("HOME");
  if (home.empty()) {
    // The entry lies in static storage that later lookups may overwrite, so its home path is
    // copied at once.
    const passwd* user = ::getpwuid(::geteuid());
    if (user != nullptr && user->pw_dir != nullptr) home = user->pw_dir;
  }
  if (home.empty()) return {};
  return AddSlash(home) + ".local/state/mirvel/";
}

std::string PrivateTemporaryFolder() {
  const std::string runtime = Environment("XDG_RUNTIME_DIR");
  if (!runtime.empty() && runtime.front() == kSeparator) return AddSlash(runtime) + "mirvel/";
  return "/tmp/mirvel-" + std::to_string(::geteuid()) + "/";
}

bool MakeOwnFolder(const std::string& folder) {
  if (folder.empty()) return false;
  // With a trailing slash lstat would follow a link, so "/tmp/mirvel-7/" is checked as
  // "/tmp/mirvel-7".
  const std::string path = folder.substr(0, folder.find_last_not_of(kSeparator) + 1);
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  // Mode 0700 & 077 is 0 and passes; 0750 leaves 050 and is refused.
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & 077) == 0;
}

void MakePrivateFolders(const std::string& folder) {
  // Each separator ends one prefix, parents first: "/a/b/" makes "/a", then "/a/b". Starting at 1
  // skips the root, and text after the last separator is not made.
  for (std::size_t end = folder.find(kSeparator, 1); end != std::string::npos;
       end = folder.find(kSeparator, end + 1)) {
    ::mkdir(folder.substr(0, end).c_str(), 0700);
  }
}

}  // namespace mirvel
