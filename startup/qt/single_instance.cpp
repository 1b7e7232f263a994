#include "startup/qt/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace mirvel {

std::string InstanceLockPath() {
  std::string folder = "/tmp";
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime) {
    struct stat info {};
    if (::stat(runtime, &info) == 0 && S_ISDIR(info.st_mode)) folder = runtime;
  }
  return folder + "/mirvel-" + std::to_string(::getuid()) + ".lock";
}

bool AnotherCopyRuns(const std::string& lock_path) {
  // The descriptor stays open, and the lock held, until the process ends.
  const int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  // A lock another user made (in a shared /tmp) speaks for no copy of ours.
  struct stat info {};
  if (::fstat(fd, &info) != 0 || info.st_uid != ::getuid()) {
    ::close(fd);
    return false;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return false;
  const bool held = errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

}  // namespace mirvel
