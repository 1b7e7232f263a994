// The file-system seam on Windows. Paths arrive as UTF-8 and go to the W
// functions only, in the \\?\ form, so that long paths work and names the
// shell reserves (nul, con, a trailing dot or blank) are names like any other.
#include "compare/system/native_fs.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string_view>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <winioctl.h>
#include <tlhelp32.h>

#include "compare/system/utf8.h"
#include "compare/system/windows_text.h"

namespace mirvel::native {
namespace {

using win::LastError;
using win::Utf8;
using win::Wide;

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool IsDriveLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// The length of the device prefix path begins with, "\\?\" or "\\.\" with
// either separator, or 0.
std::size_t DevicePrefix(std::string_view path) {
  return path.size() >= 4 && IsSeparator(path[0]) && IsSeparator(path[1]) &&
                 (path[2] == '?' || path[2] == '.') && IsSeparator(path[3])
             ? 4
             : 0;
}

// Whether path begins with a drive, "C:", followed by its end or a separator.
bool StartsWithDrive(std::string_view path) {
  return path.size() >= 2 && IsDriveLetter(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
         (path.size() == 2 || IsSeparator(path[2]));
}

// A drive root by its letters alone: "C:", "C:\", or "C:\" after a device
// prefix.
bool SpeltAsDriveRoot(std::string_view path) {
  const std::size_t prefix = DevicePrefix(path);
  const std::string_view rest = path.substr(prefix);
  return StartsWithDrive(rest) && rest.size() <= 3 && (prefix == 0 || rest.size() == 3);
}

// What GetFullPathNameW makes of a path without names: ".", "\\" or "C:".
std::wstring FullPath(const std::wstring& path) {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(buffer.size()),
                                       buffer.data(), nullptr);
    if (n == 0) return {};
    if (n < buffer.size()) return std::wstring(buffer.data(), n);
    buffer.resize(n + 1);
  }
}

}  // namespace

// "C:\a\..\b", "C:" (the root), "C:b", "\b", "b", "\\server\share\b" or a
// drive after a device prefix, "//?/C:/b" or "\\.\C:\b", as \\?\C:\b or
// \\?\UNC\server\share\b: "/" read as "\", runs of separators as one, "." and
// ".." taken lexically. Unlike GetFullPathNameW, names stay as they are: no
// device names, no trailing dots or blanks dropped.
std::error_code win::LongPath(const std::string& path, std::wstring& out) {
  std::wstring text;
  if (const std::error_code error = Wide(path, text)) return error;
  if (const std::size_t prefix = DevicePrefix(path)) {
    // "\\?\" exactly is taken as it is. Otherwise a drive's path after the
    // prefix is that path ("//?/T:/" and "\\.\T:\" are "T:\"); "T:" alone
    // there is the volume, and anything else a device named as written.
    const bool literal = path.rfind("\\\\?\\", 0) == 0;
    const std::string rest = path.substr(prefix);
    if (!literal && rest.size() > 2 && StartsWithDrive(rest)) return LongPath(rest, out);
    if (!literal) std::replace(text.begin(), text.end(), L'/', L'\\');
    out = text;
    return {};
  }
  std::wstring root;    // \\?\C:\ or \\?\UNC\server\share\ .
  std::wstring rest;    // what follows it, relative
  if (text.size() >= 2 && IsSeparator(text[0]) && IsSeparator(text[1])) {
    // \\server\share\rest
    std::size_t at = 2;
    std::wstring parts[2];
    for (std::wstring& part : parts) {
      while (at < text.size() && IsSeparator(text[at])) ++at;
      const std::size_t end = std::find_if(text.begin() + at, text.end(), IsSeparator) - text.begin();
      part = text.substr(at, end - at);
      at = end;
    }
    if (parts[0].empty() || parts[1].empty()) return {ERROR_BAD_PATHNAME, win::Category()};
    root = L"\\\\?\\UNC\\" + parts[0] + L"\\" + parts[1] + L"\\";
    rest = text.substr(at);
  } else if (text.size() >= 2 && IsDriveLetter(text[0]) && text[1] == L':') {
    if (text.size() == 2 || IsSeparator(text[2])) {
      // "C:" alone is that drive's root, as "C:\" is.
      root = L"\\\\?\\" + text.substr(0, 2) + L"\\";
      rest = text.size() > 3 ? text.substr(3) : std::wstring{};
    } else {
      // C:b: below that drive's current directory.
      const std::wstring current = FullPath(text.substr(0, 2));
      if (current.empty()) return LastError();
      std::string folder;
      if (const std::error_code error = Utf8(current, folder)) return error;
      return LongPath(folder + "\\" + path.substr(2), out);
    }
  } else if (!text.empty() && IsSeparator(text[0])) {
    // \b: below the root of the current drive or share.
    const std::wstring current_root = FullPath(L"\\");
    if (current_root.empty()) return LastError();
    std::string root_text;
    if (const std::error_code error = Utf8(current_root, root_text)) return error;
    return LongPath(root_text + path.substr(1), out);
  } else {
    const std::wstring current = FullPath(L".");
    if (current.empty()) return LastError();
    std::string folder;
    if (const std::error_code error = Utf8(current, folder)) return error;
    return LongPath(folder + "\\" + path, out);
  }

  std::vector<std::wstring> names;
  std::size_t at = 0;
  while (at <= rest.size()) {
    const std::size_t end = std::find_if(rest.begin() + at, rest.end(), IsSeparator) - rest.begin();
    const std::wstring name = rest.substr(at, end - at);
    if (name == L"..") {
      if (!names.empty()) names.pop_back();
    } else if (!name.empty() && name != L".") {
      names.push_back(name);
    }
    at = end + 1;
  }
  out = root;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i != 0) out += L'\\';
    out += names[i];
  }
  return {};
}

namespace {

// A handle that closes itself.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (valid()) ::CloseHandle(handle_);
  }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  void reset(HANDLE handle) {
    if (valid()) ::CloseHandle(handle_);
    handle_ = handle;
  }
  HANDLE get() const { return handle_; }
  HANDLE release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }

 private:
  HANDLE handle_;
};

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Opens what stands at path, following links, for reading its attributes
// (access 0) or its bytes; directories too.
std::error_code OpenExisting(const std::string& path, DWORD access, Handle& handle) {
  std::wstring wide;
  if (const std::error_code error = win::LongPath(path, wide)) return error;
  HANDLE h = ::CreateFileW(wide.c_str(), access, kShareAll, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastError();
  handle.reset(h);
  return {};
}

FileId IdOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return {info.dwVolumeSerialNumber,
          (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

bool IsDirectory(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

// A descriptor of the C runtime over handle, which it then owns.
std::error_code Adopt(HANDLE handle, int flags, int& fd) {
  fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), flags);
  if (fd < 0) {
    ::CloseHandle(handle);
    return {EMFILE, std::generic_category()};
  }
  return {};
}

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

}  // namespace

// fd_ is a descriptor of the C runtime over the Windows handle.
ReadOnlyFile::~ReadOnlyFile() {
  if (fd_ >= 0) ::_close(fd_);
}

std::string_view Folder::Of(std::string_view path) {
  const std::size_t separator = path.find_last_of("\\/");
  if (separator == std::string_view::npos) {
    return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : ".";
  }
  // "C:\" and "\" keep their separator: without it they name another folder.
  const bool root = separator == 0 || (separator == 2 && path[1] == ':');
  return path.substr(0, root ? separator + 1 : separator);
}

Folder::~Folder() = default;

// Files are opened by full path: one open a file, its kind and length then
// asked through the handle.
int Folder::Descriptor() const { return -1; }

bool Folder::HandleId(FileId&) const { return false; }

std::error_code ReadOnlyFile::Open(const std::string& path, bool, const Folder*) {
  Handle handle(INVALID_HANDLE_VALUE);
  if (const std::error_code error = OpenExisting(path, GENERIC_READ, handle)) return error;
  if (const std::error_code error = Adopt(handle.release(), _O_RDONLY | _O_BINARY, fd_)) return error;
  return Describe();
}

std::error_code ReadOnlyFile::OpenSame(std::FILE* stream) {
  HANDLE copy = nullptr;
  if (!::DuplicateHandle(::GetCurrentProcess(), HandleOf(::_fileno(stream)), ::GetCurrentProcess(),
                         &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
    return LastError();
  }
  if (const std::error_code error = Adopt(copy, _O_RDONLY | _O_BINARY, fd_)) return error;
  return Describe();
}

// Regular is a disk file, never a directory, a console, a pipe or a device.
std::error_code ReadOnlyFile::Describe() {
  const HANDLE handle = HandleOf(fd_);
  regular_ = false;
  size_ = 0;
  if (::GetFileType(handle) != FILE_TYPE_DISK) return {};
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle, &info)) return LastError();
  if (IsDirectory(info.dwFileAttributes)) return {};
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(handle, &size)) return LastError();
  regular_ = true;
  size_ = static_cast<std::uint64_t>(size.QuadPart);
  return {};
}

std::error_code ReadOnlyFile::ReadAt(std::uint64_t offset, char* buffer, std::size_t count,
                                     std::size_t& got, std::size_t enough) const {
  const HANDLE handle = HandleOf(fd_);
  got = 0;
  while (got < count) {
    const std::uint64_t at = offset + got;
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(count - got, 1u << 30));
    DWORD n = 0;
    if (!::ReadFile(handle, buffer + got, ask, &n, &where)) {
      if (::GetLastError() == ERROR_HANDLE_EOF) break;
      return LastError();
    }
    if (n == 0) break;
    got += n;
    if (n < ask && got >= enough) break;
  }
  return {};
}

void ReadOnlyFile::AdviseSequential() const {}

// Windows counts no pages of a file for it, and has no read that refuses to
// wait for the disk.
bool ReadOnlyFile::PagesInMemory(std::uint64_t, std::uint64_t, std::uint64_t&,
                                 std::uint64_t&) const {
  return false;
}

InMemory ReadOnlyFile::Cached(std::uint64_t) const { return InMemory::kUnknown; }

namespace {

// The mount point of the volume that holds path (\\?\C:\ or C:\, say); ""
// when the system cannot tell.
std::wstring VolumeOf(const std::string& path) {
  std::wstring wide;
  if (win::LongPath(path, wide)) return {};
  wchar_t volume[MAX_PATH + 1];
  if (!::GetVolumePathNameW(wide.c_str(), volume, MAX_PATH + 1)) return {};
  return volume;
}

}  // namespace

// Asks the device of path's volume whether it incurs a seek penalty. A share,
// a volume mounted in a folder, or a device that will not say is no spinning
// disk.
bool OnSpinningDisk(const std::string& path) {
  std::wstring drive = VolumeOf(path);  // \\?\C:\ or C:\ as C:
  if (drive.rfind(L"\\\\?\\", 0) == 0) drive.erase(0, 4);
  while (!drive.empty() && drive.back() == L'\\') drive.pop_back();
  if (drive.size() != 2 || drive[1] != L':') return false;
  const HANDLE device = ::CreateFileW((L"\\\\.\\" + drive).c_str(), 0, kShareAll, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
  if (device == INVALID_HANDLE_VALUE) return false;
  STORAGE_PROPERTY_QUERY query{};
  query.PropertyId = StorageDeviceSeekPenaltyProperty;
  query.QueryType = PropertyStandardQuery;
  DEVICE_SEEK_PENALTY_DESCRIPTOR penalty{};
  DWORD returned = 0;
  const BOOL answered = ::DeviceIoControl(device, IOCTL_STORAGE_QUERY_PROPERTY, &query,
                                          sizeof query, &penalty, sizeof penalty, &returned,
                                          nullptr);
  ::CloseHandle(device);
  return answered && returned >= sizeof penalty && penalty.IncursSeekPenalty;
}

bool OnNetworkFileSystem(const std::string& path) {
  const std::wstring volume = VolumeOf(path);
  return !volume.empty() && ::GetDriveTypeW(volume.c_str()) == DRIVE_REMOTE;
}

// The process's affinity mask counts within its processor group; without
// one, every active processor.
unsigned UsableProcessors() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) && process != 0) {
    unsigned count = 0;
    for (; process != 0; process &= process - 1) ++count;
    return count;
  }
  const DWORD count = ::GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
  return count > 0 ? static_cast<unsigned>(count) : 1u;
}

// The C runtime's table of descriptors, through which files are read here.
unsigned OpenFilesLimit() { return 8192; }

std::error_code Identify(const std::string& path, FileId& id) {
  Handle handle(INVALID_HANDLE_VALUE);
  if (const std::error_code error = OpenExisting(path, 0, handle)) return error;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle.get(), &info)) return LastError();
  id = IdOf(info);
  return {};
}

std::vector<std::optional<FileId>> IdentifyInFolder(const std::vector<std::string>& paths) {
  std::vector<std::optional<FileId>> ids(paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    FileId id;
    if (!Identify(paths[i], id)) ids[i] = id;
  }
  return ids;
}

std::error_code ResolveDirectory(const std::string& path, ResolvedDirectory& resolved) {
  Handle handle(INVALID_HANDLE_VALUE);
  if (const std::error_code error = OpenExisting(path, 0, handle)) return error;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle.get(), &info)) return LastError();
  if (!IsDirectory(info.dwFileAttributes)) return std::make_error_code(std::errc::not_a_directory);
  std::vector<wchar_t> buffer(MAX_PATH);
  DWORD n = 0;
  for (;;) {
    n = ::GetFinalPathNameByHandleW(handle.get(), buffer.data(), static_cast<DWORD>(buffer.size()),
                                    FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) return LastError();
    if (n < buffer.size()) break;
    buffer.resize(n + 1);
  }
  // \\?\C:\a as C:\a, \\?\UNC\server\share as \\server\share.
  std::wstring full(buffer.data(), n);
  if (full.rfind(L"\\\\?\\UNC\\", 0) == 0) {
    full = L"\\\\" + full.substr(8);
  } else if (full.rfind(L"\\\\?\\", 0) == 0) {
    full = full.substr(4);
  }
  resolved.id = IdOf(info);
  return Utf8(full, resolved.canonical);
}

std::vector<std::string> VisiblePaths(const std::string& canonical) { return {canonical}; }

std::error_code ReadDirectory(const std::string& path, DirectoryEntries& entries) {
  entries.subdirectories.clear();
  entries.files.clear();
  Handle directory(INVALID_HANDLE_VALUE);
  if (const std::error_code error = OpenExisting(path, 0, directory)) return error;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(directory.get(), &info)) return LastError();
  if (!IsDirectory(info.dwFileAttributes)) return {ERROR_DIRECTORY, win::Category()};
  entries.id = IdOf(info);

  std::wstring pattern;
  if (const std::error_code error = win::LongPath(path, pattern)) return error;
  if (pattern.back() != L'\\') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW found{};
  HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                     FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) {
    // An empty drive root has not even "." to show.
    return ::GetLastError() == ERROR_FILE_NOT_FOUND ? std::error_code{} : LastError();
  }
  const std::string prefix = IsRoot(path) ? path : path + "\\";
  std::error_code error;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    DWORD attributes = found.dwFileAttributes;
    // A name that is no well-formed UTF-16 cannot be named in a list: the
    // directory cannot be read whole.
    std::string text;
    if ((error = Utf8(name, text))) break;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      // A link or junction (or a file a driver stands in for): what it leads
      // to decides; a dangling one is left out.
      Handle target(INVALID_HANDLE_VALUE);
      BY_HANDLE_FILE_INFORMATION target_info{};
      if (const std::error_code failure = OpenExisting(prefix + text, 0, target)) {
        if (failure == std::errc::no_such_file_or_directory ||
            failure == std::errc::too_many_symbolic_link_levels) {
          continue;
        }
        error = failure;
        break;
      }
      if (!::GetFileInformationByHandle(target.get(), &target_info)) {
        error = LastError();
        break;
      }
      attributes = target_info.dwFileAttributes;
    }
    if (IsDirectory(attributes)) {
      // Any reparse point counts as a link: the walk then proves by the
      // resolved path where it leads.
      entries.subdirectories.push_back(
          {text, (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0});
    } else {
      entries.files.push_back(text);
    }
  } while (::FindNextFileW(search, &found));
  if (!error && ::GetLastError() != ERROR_NO_MORE_FILES) error = LastError();
  ::FindClose(search);
  return error;
}

bool NameBefore(const std::string& a, const std::string& b) {
  // UTF-8 byte order is code point order; UTF-16 puts the surrogates
  // (U+10000 on, lead bytes F0-F4) before U+E000..U+FFFF (lead EE, EF).
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] == b[i]) continue;
    auto rank = [](unsigned char c) {
      if (c >= 0xF0) return c - 0x02;                           // before EE
      if (c == 0xEE || c == 0xEF) return c + 0x05;              // after F4
      return static_cast<int>(c);
    };
    const unsigned char x = static_cast<unsigned char>(a[i]);
    const unsigned char y = static_cast<unsigned char>(b[i]);
    // Only a lead byte decides between the ranges; within a sequence, plain
    // byte order is code point order.
    const bool lead = utf8::StartsCharacter(a[i]) && utf8::StartsCharacter(b[i]);
    return lead ? rank(x) < rank(y) : x < y;
  }
  return a.size() < b.size();
}

std::string FoldCase(std::string_view name) {
  std::wstring wide;
  if (Wide(name, wide) || wide.empty()) return std::string(name);
  const int size = static_cast<int>(wide.size());
  std::wstring upper(wide.size(), L'\0');
  if (::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.data(), size, upper.data(), size,
                      nullptr, nullptr, 0) != size) {
    return std::string(name);
  }
  std::string folded;
  if (Utf8(upper, folded)) return std::string(name);
  return folded;
}

// By the full path the listing opens, \\?\C:\ for every spelling of the
// root: "C:." while C:'s current folder is its root, "C:\sub\.." and "\" on
// that drive too. The current folders come from GetFullPathNameW; names
// are kept as they are, so "C:\ " is the folder " ", as it is listed.
bool IsDriveRoot(const std::string& path) {
  std::wstring full;
  if (path.empty() || win::LongPath(path, full)) return false;
  return full.size() == 7 && full.compare(0, 4, L"\\\\?\\") == 0 && IsDriveLetter(full[4]) &&
         full[5] == L':' && full[6] == L'\\';
}

// A drive root that ends in a separator, and "\"; "C:" takes a separator.
// Told by the letters alone: it decides how a name is joined to the path.
bool IsRoot(const std::string& path) {
  if (path == "\\" || path == "/") return true;
  return SpeltAsDriveRoot(path) && IsSeparator(path.back());
}

std::vector<std::string> SystemRootNames(const std::string& path) {
  if (!IsDriveRoot(path)) return {};
  return {"$RECYCLE.BIN", "$Recycle.Bin", "Config.Msi", "DumpStack.log.tmp", "RECYCLER",
          "System Volume Information", "hiberfil.sys", "pagefile.sys", "swapfile.sys"};
}

std::filesystem::path SystemPath(const std::string& path) {
  std::wstring wide;
  win::Wide(path, wide);
  return wide;
}

std::string PathText(const std::filesystem::path& path) {
  std::string text;
  Utf8(path.native(), text);
  return text;
}

std::error_code RemoveFile(const std::string& path) {
  std::wstring wide;
  if (const std::error_code error = win::LongPath(path, wide)) return error;
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = ::GetLastError();
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? std::error_code{}
                                                                         : LastError();
  }
  const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  if (IsDirectory(attributes)) {
    // A directory link or junction goes, never its target; a directory stays.
    if (link && !::RemoveDirectoryW(wide.c_str())) return LastError();
    return {};
  }
  if (!::DeleteFileW(wide.c_str()) && ::GetLastError() != ERROR_FILE_NOT_FOUND) return LastError();
  return {};
}

namespace {

// A console event is ending the program: set before its on_end runs.
std::atomic<bool> g_ended{false};
// Files being created, which that on_end waits for, so that it meets them.
std::atomic<int> g_creating{0};

}  // namespace

std::error_code CreateNewFile(const std::string& path, std::FILE*& file) {
  file = nullptr;
  std::wstring wide;
  if (const std::error_code error = win::LongPath(path, wide)) return error;
  // Once the program is ending, no file is made that its ending would not meet.
  g_creating.fetch_add(1);
  if (g_ended.load()) {
    g_creating.fetch_sub(1);
    AwaitEnding();
  }
  // Others may read it, and the run may delete it while it still reads.
  HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  g_creating.fetch_sub(1);
  if (handle == INVALID_HANDLE_VALUE) return LastError();
  int fd = -1;
  if (const std::error_code error = Adopt(handle, _O_RDWR | _O_BINARY, fd)) return error;
  file = ::_fdopen(fd, "w+b");
  if (file == nullptr) {
    const std::error_code error{errno, std::generic_category()};
    ::_close(fd);
    return error;
  }
  return {};
}

bool MoveOnto(const std::string& from, const std::string& to) {
  std::wstring wide_from, wide_to;
  return !win::LongPath(from, wide_from) && !win::LongPath(to, wide_to) &&
         ::MoveFileExW(wide_from.c_str(), wide_to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

namespace {

std::atomic<void (*)()> g_on_end{nullptr};

// Parks every other thread of the process where it may be stopped.
void SuspendOthers() {
  const DWORD self = ::GetCurrentThreadId();
  const DWORD process = ::GetCurrentProcessId();
  const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = ::Thread32First(snapshot, &entry); more;
       more = ::Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID != process || entry.th32ThreadID == self) continue;
    const HANDLE thread =
        ::OpenThread(THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT, FALSE, entry.th32ThreadID);
    if (thread == nullptr) continue;
    if (::SuspendThread(thread) != static_cast<DWORD>(-1)) {
      CONTEXT context{};
      context.ContextFlags = CONTEXT_CONTROL;
      ::GetThreadContext(thread, &context);  // returns once the thread is parked
    }
    ::CloseHandle(thread);
  }
  ::CloseHandle(snapshot);
}

// Runs on the thread the console starts for the event. The first event's
// thread runs on_end, parks the other threads, and ends the program at once,
// as the key ends a console program: ending it while they run, as the
// system's ending does, can leave one of them holding a lock another then
// waits on for ever. A later event's thread waits for that end.
BOOL WINAPI OnConsoleEnd(DWORD) {
  if (g_ended.exchange(true)) ::Sleep(INFINITE);
  const ULONGLONG until = ::GetTickCount64() + 1000;
  while (g_creating.load() > 0 && ::GetTickCount64() < until) ::Sleep(1);
  if (void (*const on_end)() = g_on_end.load()) on_end();
  SuspendOthers();
  ::TerminateProcess(::GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
  return TRUE;
}

}  // namespace

void OnEndingSignals(void (*on_end)()) {
  if (g_on_end.exchange(on_end) == nullptr) ::SetConsoleCtrlHandler(OnConsoleEnd, TRUE);
}

void AwaitEnding() {
  if (g_ended.load()) ::Sleep(INFINITE);
}

std::error_code ToListText(std::string_view path, std::string& text) {
  return win::ToCodePage(path, ::GetACP(), text);
}

std::error_code FromListText(std::string& line) {
  return win::FromCodePage(line, ::GetACP(), line);
}

// The C runtime's codes the program meets, in the words of the Russian
// POSIX systems; the runtime's own texts are English whatever the user reads.
std::string Reason(const std::error_code& error) {
  if (error.category() == std::system_category()) return win::Category().message(error.value());
  if (error.category() != std::generic_category()) return error.message();
  switch (error.value()) {
    case ENOENT: return "Нет такого файла или каталога";
    case ENOTDIR: return "Это не каталог";
    case EISDIR: return "Это каталог";
    case EACCES: return "Отказано в доступе";
    case EPERM: return "Операция не позволена";
    case EEXIST: return "Файл существует";
    case EMFILE: return "Слишком много открытых файлов";
    case ENFILE: return "Слишком много открытых файлов в системе";
    case ENOMEM: return "Невозможно выделить память";
    case ENOSPC: return "На устройстве не осталось свободного места";
    case EILSEQ: return "Неверный или неполный мультибайтный или широкий символ";
    case ENAMETOOLONG: return "Слишком длинное имя файла";
    case EINVAL: return "Недопустимый аргумент";
    case EBADF: return "Неправильный дескриптор файла";
    case EIO: return "Ошибка ввода/вывода";
    case EBUSY: return "Устройство или ресурс занято";
    case EROFS: return "Файловая система доступна только для чтения";
    case ELOOP: return "Слишком много уровней символьных ссылок";
    case EFBIG: return "Файл слишком велик";
    case ENODEV: return "Нет такого устройства";
    case ENXIO: return "Нет такого устройства или адреса";
    case EPIPE: return "Обрыв канала";
    case EAGAIN: return "Ресурс временно недоступен";
    case ENOTEMPTY: return "Каталог не пуст";
    case EXDEV: return "Неверная ссылка между устройствами";
    case EINTR: return "Прерван системный вызов";
    case ESPIPE: return "Недопустимая операция смещения";
    case ENOSYS: return "Функция не реализована";
    case EOVERFLOW: return "Значение слишком велико для такого типа данных";
    case ERANGE: return "Числовой результат вне представимого диапазона";
    case ENOTSUP: return "Неподдерживаемая операция";
    case ECANCELED: return "Операция отменена";
    case ETIMEDOUT: return "Время ожидания соединения истекло";
    default: return "Ошибка среды выполнения " + std::to_string(error.value());
  }
}

std::string ExecutablePath() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) {
      std::wstring path(buffer.data(), n);
      if (path.rfind(L"\\\\?\\", 0) == 0 && path.rfind(L"\\\\?\\UNC\\", 0) != 0) path.erase(0, 4);
      std::string text;
      Utf8(path, text);
      return text;
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace mirvel::native
