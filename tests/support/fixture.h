// Test helpers of POSIX: children run with or without the power to read any
// file, sockets, bind mounts; the temporary trees of both systems with them.
#pragma once

#include <cerrno>
#include <cstdio>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/common_fixture.h"

namespace mirvel::test {

// A UNIX socket bound at path, closed when it goes.
class BoundSocket {
 public:
  explicit BoundSocket(const std::string& path) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      throw std::system_error(errno, std::generic_category(), "bind " + path);
    }
  }
  BoundSocket(const BoundSocket&) = delete;
  BoundSocket& operator=(const BoundSocket&) = delete;
  ~BoundSocket() { ::close(fd_); }

 private:
  int fd_;
};

// Removes CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH from this process and
// from what it may exec, so that file modes bind it as they bind a user.
// False when the system refuses (only then does a root child keep them).
inline bool DropReadOverride() {
  for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
    if (::prctl(PR_CAPBSET_READ, cap) == 1 && ::prctl(PR_CAPBSET_DROP, cap) != 0 &&
        ::geteuid() == 0) {
      return false;
    }
  }
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  const unsigned mask = ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
  data[0].effective &= mask;
  data[0].permitted &= mask;
  data[0].inheritable &= mask;
  return ::syscall(SYS_capset, &header, data) == 0;
}

// Takes CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH out of the calling thread's
// effective set while it lives, and gives them back when it goes: file modes
// bind the thread as they bind a user, also where the test must stay in
// this process. Held() is false when the system refuses.
class ReadOverrideSuspended {
 public:
  ReadOverrideSuspended() {
    if (::syscall(SYS_capget, &header_, before_) != 0) return;
    __user_cap_data_struct without[2] = {before_[0], before_[1]};
    without[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    held_ = ::syscall(SYS_capset, &header_, without) == 0;
  }
  ReadOverrideSuspended(const ReadOverrideSuspended&) = delete;
  ReadOverrideSuspended& operator=(const ReadOverrideSuspended&) = delete;
  ~ReadOverrideSuspended() {
    if (held_) ::syscall(SYS_capset, &header_, before_);
  }
  bool Held() const { return held_; }

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct before_[2]{};
  bool held_ = false;
};

struct ChildOptions {
  bool without_read_override = false;
  std::chrono::milliseconds timeout{20000};
  std::vector<std::string> environment;  // "NAME=value" set in the child
  int stdout_fd = -1;  // where the child's standard output goes; else captured
  int stderr_fd = -1;  // where the child's standard error goes; else captured
};

inline ChildOptions WithTimeout(std::chrono::milliseconds timeout) {
  ChildOptions options;
  options.timeout = timeout;
  return options;
}
inline ChildOptions WithoutReadOverride() {
  ChildOptions options;
  options.without_read_override = true;
  return options;
}

struct ChildResult {
  int exit_code = -1;  // -1 when the child did not exit normally
  bool timed_out = false;
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs body in a forked child whose standard output and error are captured;
// the child exits with body's result. A child that outlives the timeout is
// killed.
inline ChildResult RunChild(const std::function<int()>& body, const ChildOptions& options = {}) {
  int out_pipe[2];
  int err_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) {
    throw std::system_error(errno, std::generic_category(), "pipe");
  }
  std::fflush(nullptr);  // else the child writes the parent's buffered output again
  const pid_t pid = ::fork();
  if (pid < 0) throw std::system_error(errno, std::generic_category(), "fork");
  if (pid == 0) {
    ::dup2(options.stdout_fd >= 0 ? options.stdout_fd : out_pipe[1], STDOUT_FILENO);
    ::dup2(options.stderr_fd >= 0 ? options.stderr_fd : err_pipe[1], STDERR_FILENO);
    for (const std::string& setting : options.environment) {
      const std::size_t eq = setting.find('=');
      ::setenv(setting.substr(0, eq).c_str(), setting.substr(eq + 1).c_str(), 1);
    }
    if (options.without_read_override && !DropReadOverride()) ::_exit(125);
    const int code = body();
    std::fflush(nullptr);
    ::_exit(code);
  }
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);

  ChildResult result;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  const auto deadline = std::chrono::steady_clock::now() + options.timeout;
  int open_pipes = 2;
  while (open_pipes > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timed_out = true;
      ::kill(pid, SIGKILL);
      break;
    }
    if (::poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open_pipes;
      }
    }
  }
  for (const pollfd& fd : fds) {
    if (fd.fd >= 0) ::close(fd.fd);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  return result;
}

// Whether a child can be made to run without the read override.
inline bool CanDropReadOverride() {
  return RunChild([] { return 0; }, WithoutReadOverride()).exit_code == 0;
}

// Runs the program argv[0] with arguments argv[1...] in a child.
inline ChildResult RunProgram(const std::vector<std::string>& argv, const ChildOptions& options = {}) {
  return RunChild(
      [&argv] {
        std::vector<char*> args;
        for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        return 127;
      },
      options);
}

// source mounted again at target (a folder), undone when it goes; Ready()
// is false where this process may not mount.
class BindMount {
 public:
  BindMount(const std::string& source, const std::string& target) : target_(target) {
    ready_ = ::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) == 0;
  }
  BindMount(const BindMount&) = delete;
  BindMount& operator=(const BindMount&) = delete;
  ~BindMount() {
    if (ready_) ::umount2(target_.c_str(), MNT_DETACH);
  }
  bool Ready() const { return ready_; }

 private:
  std::string target_;
  bool ready_ = false;
};

}  // namespace mirvel::test
