#include "compare/system/native_fs.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/uio.h>
#include <unistd.h>

#include "compare/system/mount_info.h"
#include "compare/system/paths.h"

namespace mirvel::native {
namespace {

std::error_code LastError() { return {errno, std::generic_category()}; }

FileId IdOf(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// Retries a system call that a signal interrupted.
template <typename Call>
auto Retry(Call call) {
  decltype(call()) result;
  do {
    result = call();
  } while (result == -1 && errno == EINTR);
  return result;
}

// Opens path, relative to the directory at (or AT_FDCWD), with O_NOATIME,
// so that reading writes no access time; for a file of another owner, which
// the kernel refuses it for, without.
int OpenNoAtime(int at, const char* path, int flags) {
  const int fd = Retry([&] { return ::openat(at, path, flags | O_NOATIME); });
  if (fd >= 0 || errno != EPERM) return fd;
  return Retry([&] { return ::openat(at, path, flags); });
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Whether this system runs under a hypervisor, whose disks report
// themselves rotational whatever stands behind them.
bool UnderHypervisor() {
  static const bool under = [] {
    const std::string cpuinfo = ReadText("/proc/cpuinfo");
    return cpuinfo.find(" hypervisor") != std::string::npos;
  }();
  return under;
}

// Whether the block device at its /sys folder spins, or, for a mapped or
// RAID device, any device below it. depth bounds stacked devices.
bool Spins(const std::string& device, int depth) {
  if (depth > 8) return false;
  if (device.find("/virtio") != std::string::npos) return false;
  if (DIR* slaves = ::opendir((device + "/slaves").c_str())) {
    bool any = false;
    bool spins = false;
    while (const dirent* entry = ::readdir(slaves)) {
      if (entry->d_name[0] == '.') continue;
      any = true;
      char resolved[PATH_MAX];
      const std::string link = device + "/slaves/" + entry->d_name;
      if (::realpath(link.c_str(), resolved) != nullptr && Spins(resolved, depth + 1)) spins = true;
    }
    ::closedir(slaves);
    if (any) return spins;
  }
  return ReadText(device + "/queue/rotational").starts_with("1");
}

// Whether the file system of device makes every lookup and open wait for a
// server, as the mount table names its type. The table is read again only
// for a device it did not hold: one mounted since.
bool OnNetworkDevice(dev_t device) {
  static std::mutex mutex;
  static std::vector<MountEntry> mounts;
  const std::string id = std::to_string(major(device)) + ":" + std::to_string(minor(device));
  std::lock_guard lock(mutex);
  for (int pass = 0; pass < 2; ++pass) {
    for (const MountEntry& mount : mounts) {
      if (mount.device != id) continue;
      const std::string_view type = mount.type;
      return type == "nfs" || type == "nfs4" || type == "cifs" || type == "smb3" ||
             type == "9p" || type == "fuse" || type.starts_with("fuse.");
    }
    if (pass == 0) mounts = SystemMounts();
  }
  return false;
}

}  // namespace

ReadOnlyFile::~ReadOnlyFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::string_view Folder::Of(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

Folder::~Folder() {
  if (handle_ >= 0) ::close(handle_);
}

int Folder::Descriptor() const {
  std::call_once(opened_, [this] {
    // A handle that reads nothing needs only the right to search the
    // directory, as a path through it does.
#ifdef O_PATH
    handle_ = Retry([&] { return ::open(path_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); });
#else
    handle_ = OpenNoAtime(AT_FDCWD, path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#endif
    // Nothing may leave: an exception through the system's once-only call
    // needs the unwinder loaded, which a process out of memory cannot.
    try {
      struct stat st {};
      if (handle_ >= 0 && ::fstat(handle_, &st) != 0) {
        ::close(handle_);
        handle_ = -1;  // a handle of unknown identity could not be checked later
      }
      if (handle_ >= 0) id_ = IdOf(st);
      networked_ = handle_ >= 0 && OnNetworkDevice(st.st_dev);
    } catch (const std::exception&) {
      networked_ = false;  // opened as on a local disk: the same outcomes
    }
  });
  return handle_;
}

bool Folder::HandleId(FileId& id) const {
  if (Descriptor() < 0) return false;
  id = id_;
  return true;
}

std::error_code ReadOnlyFile::Open(const std::string& path, bool listed_regular,
                                   const Folder* folder) {
  constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  const int at = folder != nullptr ? folder->Descriptor() : -1;
  // Opened relative to the folder's handle when there is one: by its name.
  const char* const name = at >= 0 ? path.c_str() + (path.rfind('/') + 1) : path.c_str();
  const int base = at >= 0 ? at : AT_FDCWD;
  // Only a regular file is opened: opening a FIFO or device runs its driver
  // or releases its writer. What is opened must still be what was looked at.
  struct stat seen {};
#ifdef O_PATH
  if (!listed_regular && at >= 0 && folder->networked_) {
    // Where each lookup waits for a server: looked at through a handle that
    // opens nothing, then opened through that handle, so that the file read
    // is the one looked at, with one lookup. Elsewhere a second lookup costs
    // less than the walk through /proc.
    const int look = Retry([&] { return ::openat(base, name, O_PATH | O_CLOEXEC); });
    if (look < 0) return LastError();
    if (::fstat(look, &seen) != 0 || !S_ISREG(seen.st_mode)) {
      const std::error_code error = seen.st_mode == 0 ? LastError() : std::error_code{};
      ::close(look);
      return error;
    }
    const std::string same = "/proc/self/fd/" + std::to_string(look);
    fd_ = OpenNoAtime(AT_FDCWD, same.c_str(), kFlags);
    const std::error_code error = fd_ < 0 ? LastError() : std::error_code{};
    ::close(look);
    if (fd_ >= 0) {
      regular_ = true;
      size_ = static_cast<std::uint64_t>(seen.st_size);
      return {};
    }
    if (error != std::errc::no_such_file_or_directory) return error;
    // No /proc: looked at and opened by its name as elsewhere.
  }
#endif
  if (!listed_regular) {
    if (::fstatat(base, name, &seen, 0) != 0) return LastError();
    if (!S_ISREG(seen.st_mode)) return {};
  }
  fd_ = OpenNoAtime(base, name, kFlags);
  if (fd_ < 0) return LastError();
  struct stat opened {};
  if (::fstat(fd_, &opened) != 0) return LastError();
  replaced_ = !S_ISREG(opened.st_mode) || (!listed_regular && !(IdOf(opened) == IdOf(seen)));
  regular_ = !replaced_;
  size_ = regular_ ? static_cast<std::uint64_t>(opened.st_size) : 0;
  return {};
}

std::error_code ReadOnlyFile::OpenSame(std::FILE* stream) {
  fd_ = ::fcntl(::fileno(stream), F_DUPFD_CLOEXEC, 0);
  if (fd_ < 0) return LastError();
  return Describe();
}

std::error_code ReadOnlyFile::Describe() {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return LastError();
  regular_ = S_ISREG(st.st_mode);
  size_ = regular_ ? static_cast<std::uint64_t>(st.st_size) : 0;
  return {};
}

void ReadOnlyFile::AdviseSequential() const { ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL); }

bool ReadOnlyFile::PagesInMemory(std::uint64_t offset, std::uint64_t length,
                                 std::uint64_t& in_memory, std::uint64_t& pages) const {
#if defined(__linux__) && !defined(__alpha__)
  // cachestat(2), not yet in every system's headers; the same number on
  // every architecture but alpha.
  constexpr long kCachestat = 451;
  const auto page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  const std::uint64_t begin = offset / page * page;
  const std::uint64_t end = std::min(size_, offset + length);
  struct {
    std::uint64_t offset, length;
  } range{begin, end > begin ? end - begin : 1};
  struct {
    std::uint64_t cached, dirty, writeback, evicted, recently_evicted;
  } counts{};
  if (::syscall(kCachestat, fd_, &range, &counts, 0) != 0) return false;
  in_memory = counts.cached;
  pages = (range.length + page - 1) / page;
  return true;
#else
  return false;
#endif
}

// A read of one byte that fails with EAGAIN rather than wait for the disk.
// Kernels and file systems without RWF_NOWAIT for cached reads refuse it
// (EOPNOTSUPP, EINVAL, ENOSYS): not known.
InMemory ReadOnlyFile::Cached(std::uint64_t offset) const {
  // A read that finds the page missing still starts read-ahead around it.
  ::posix_fadvise(fd_, 0, 0, POSIX_FADV_RANDOM);
  char byte;
  iovec into{&byte, 1};
  const ssize_t n =
      Retry([&] { return ::preadv2(fd_, &into, 1, static_cast<off_t>(offset), RWF_NOWAIT); });
  if (n >= 0) return InMemory::kYes;
  return errno == EAGAIN ? InMemory::kNo : InMemory::kUnknown;
}

std::error_code ReadOnlyFile::ReadAt(std::uint64_t offset, char* buffer, std::size_t count,
                                     std::size_t& got, std::size_t enough) const {
  got = 0;
  while (got < count) {
    const std::size_t asked = count - got;
    const ssize_t n = Retry([&] {
      return ::pread(fd_, buffer + got, asked, static_cast<off_t>(offset + got));
    });
    if (n < 0) return LastError();
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
    if (static_cast<std::size_t>(n) < asked && got >= enough) break;
  }
  return {};
}

std::error_code Identify(const std::string& path, FileId& id) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return LastError();
  id = IdOf(st);
  return {};
}

std::vector<std::optional<FileId>> IdentifyInFolder(const std::vector<std::string>& paths) {
  std::vector<std::optional<FileId>> ids(paths.size());
  if (paths.empty()) return ids;
  const std::string folder(Folder::Of(paths.front()));
#ifdef O_PATH
  constexpr int kLook = O_PATH;
#else
  constexpr int kLook = O_RDONLY;
#endif
  const int at = Retry([&] { return ::open(folder.c_str(), kLook | O_DIRECTORY | O_CLOEXEC); });
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const std::string& path = paths[i];
    const std::string name = path.substr(path.rfind('/') + 1);
    const bool by_name = at >= 0 && Folder::Of(path) == folder && !name.empty() && name != "." &&
                         name != "..";
    struct stat st {};
    if (by_name ? ::fstatat(at, name.c_str(), &st, 0) == 0 : ::stat(path.c_str(), &st) == 0) {
      ids[i] = IdOf(st);
    }
  }
  if (at >= 0) ::close(at);
  return ids;
}

bool OnSpinningDisk(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || major(st.st_dev) == 0) return false;  // memory, network
  if (UnderHypervisor()) return false;
  const std::string link =
      "/sys/dev/block/" + std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
  char resolved[PATH_MAX];
  if (::realpath(link.c_str(), resolved) == nullptr) return false;
  std::string device = resolved;
  // A partition has no queue of its own: its disk is the folder above.
  if (::access((device + "/partition").c_str(), F_OK) == 0) {
    device = device.substr(0, device.rfind('/'));
  }
  return Spins(device, 0);
}

bool OnNetworkFileSystem(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && OnNetworkDevice(st.st_dev);
}

unsigned UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
    return static_cast<unsigned>(CPU_COUNT(&set));
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

unsigned OpenFilesLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
      limit.rlim_cur >= UINT_MAX) {
    return UINT_MAX;
  }
  return static_cast<unsigned>(limit.rlim_cur);
}

std::error_code ResolveDirectory(const std::string& path, ResolvedDirectory& resolved) {
  const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                          &std::free);
  if (real == nullptr) return LastError();
  struct stat st {};
  if (::stat(real.get(), &st) != 0) return LastError();
  if (!S_ISDIR(st.st_mode)) return std::make_error_code(std::errc::not_a_directory);
  resolved.id = IdOf(st);
  resolved.canonical = real.get();
  return {};
}

std::vector<std::string> VisiblePaths(const std::string& canonical) {
  namespace fs = std::filesystem;
  std::vector<std::string> paths{canonical};
  const std::vector<MountEntry> mounts = SystemMounts();
  // The mount canonical lies on: the deepest, the last mounted of equals.
  const MountEntry* own = nullptr;
  fs::path rest;
  for (const MountEntry& mount : mounts) {
    fs::path below;
    if (PathWithin(canonical, mount.point, &below) &&
        (own == nullptr || mount.point.size() >= own->point.size())) {
      own = &mount;
      rest = below;
    }
  }
  if (own == nullptr) return paths;
  const fs::path in_file_system = rest.empty() ? fs::path(own->root) : fs::path(own->root) / rest;
  for (const MountEntry& mount : mounts) {
    fs::path below;
    if (&mount == own || mount.device != own->device ||
        !PathWithin(in_file_system, mount.root, &below)) {
      continue;
    }
    paths.push_back(below.empty() ? mount.point : (fs::path(mount.point) / below).string());
  }
  return paths;
}

std::error_code ReadDirectory(const std::string& path, DirectoryEntries& entries) {
  entries.subdirectories.clear();
  entries.files.clear();
  const int fd = OpenNoAtime(AT_FDCWD, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return LastError();
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    const std::error_code error = LastError();
    ::close(fd);
    return error;
  }
  std::error_code error;
  struct stat st {};
  if (::fstat(fd, &st) == 0) {
    entries.id = IdOf(st);
  } else {
    error = LastError();
  }
  while (!error) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      if (errno != 0) error = LastError();
      break;
    }
    const char* name = entry->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    unsigned char type = entry->d_type;
    bool linked = type == DT_LNK;
    if (type == DT_UNKNOWN) {
      if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) continue;  // gone since it was read
        error = LastError();
        break;
      }
      linked = S_ISLNK(st.st_mode);
      type = linked                 ? DT_LNK
             : S_ISDIR(st.st_mode) ? DT_DIR
             : S_ISREG(st.st_mode) ? DT_REG
                                   : DT_UNKNOWN;
    }
    if (type == DT_LNK) {
      // Follow the link.
      if (::fstatat(fd, name, &st, 0) != 0) {
        if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP) continue;  // dangling
        error = LastError();
        break;
      }
      type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
    }
    if (type == DT_DIR) {
      entries.subdirectories.push_back({name, linked});
    } else if (type == DT_REG) {
      entries.files.emplace_back(name);
    }
  }
  ::closedir(dir);
  return error;
}

bool NameBefore(const std::string& a, const std::string& b) { return a < b; }

std::string FoldCase(std::string_view name) { return std::string(name); }

bool IsRoot(const std::string& path) {
  return !path.empty() && path.find_first_not_of('/') == std::string::npos;
}

bool IsDriveRoot(const std::string&) { return false; }

std::string Reason(const std::error_code& error) { return error.message(); }

std::vector<std::string> SystemRootNames(const std::string&) { return {}; }

std::filesystem::path SystemPath(const std::string& path) { return path; }

std::string PathText(const std::filesystem::path& path) { return path.native(); }

std::error_code RemoveFile(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? std::error_code{} : LastError();
  if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return {};
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return LastError();
  return {};
}

std::error_code CreateNewFile(const std::string& path, std::FILE*& file) {
  file = std::fopen(path.c_str(), "w+bx");
  return file != nullptr ? std::error_code{} : LastError();
}

bool MoveOnto(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

namespace {

std::atomic<void (*)()> g_on_end{nullptr};

extern "C" void OnEndingSignal(int number) {
  if (void (*const on_end)() = g_on_end.load()) on_end();
  // Ends the program as the signal would have, once this handler returns.
  ::signal(number, SIG_DFL);
  ::raise(number);
}

}  // namespace

void OnEndingSignals(void (*on_end)()) {
  static constexpr int kEnding[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE};
  g_on_end = on_end;
  struct sigaction action {};
  action.sa_handler = OnEndingSignal;
  sigemptyset(&action.sa_mask);
  for (int number : kEnding) sigaddset(&action.sa_mask, number);
  for (int number : kEnding) {
    struct sigaction inherited {};
    if (::sigaction(number, nullptr, &inherited) != 0) continue;
    if (inherited.sa_handler == SIG_IGN || inherited.sa_handler == OnEndingSignal) continue;
    ::sigaction(number, &action, nullptr);
  }
}

std::error_code ToListText(std::string_view path, std::string& text) {
  text.assign(path);
  return {};
}

std::error_code FromListText(std::string&) { return {}; }

std::string ExecutablePath() {
  char buffer[PATH_MAX + 1];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return {};
  return std::string(buffer, static_cast<std::size_t>(n));
}

}  // namespace mirvel::native
