// A mount of identity_fs.py: a small read-only FUSE tree whose directories
// report the inode numbers a test gives them.
#pragma once

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/fixture.h"

namespace mirvel::test {

class IdentityFsMount {
 public:
  // Mounts the tree described by tree_json (see identity_fs.py) in a folder
  // of its own. Mounted() tells whether this machine let it.
  explicit IdentityFsMount(const std::string& tree_json) : mount_point_(folder_ / "mnt") {
    if (::mkdir(mount_point_.c_str(), 0755) != 0 || ::access("/dev/fuse", R_OK | W_OK) != 0) {
      return;
    }
    const std::string script = MIRVEL_TEST_SUPPORT_DIR "/identity_fs.py";
    pid_ = ::fork();
    if (pid_ == 0) {
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, STDOUT_FILENO);
      ::dup2(null, STDERR_FILENO);
      ::execl("/usr/bin/python3", "python3", script.c_str(), tree_json.c_str(),
              mount_point_.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    struct stat folder {}, point {};
    ::stat(folder_.path().c_str(), &folder);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      if (::stat(mount_point_.c_str(), &point) == 0 && point.st_dev != folder.st_dev) {
        mounted_ = true;
        return;
      }
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {  // it could not mount
        pid_ = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  IdentityFsMount(const IdentityFsMount&) = delete;
  IdentityFsMount& operator=(const IdentityFsMount&) = delete;
  // Ends the file system, which unmounts it on SIGTERM.
  ~IdentityFsMount() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }

  bool Mounted() const { return mounted_; }
  const std::string& path() const { return mount_point_; }

 private:
  TempDir folder_;
  std::string mount_point_;
  pid_t pid_ = -1;
  bool mounted_ = false;
};

}  // namespace mirvel::test
