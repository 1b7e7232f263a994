// Test helpers on either system: temporary trees, a file's bytes, the run's
// progress text, the count of open files. Relative paths are given with "/" and joined with the
// system's separator; on Windows, paths are UTF-8 and every call is a W
// function, so that long paths and reserved names work.
#pragma once

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <windows.h>

#include <atomic>

#include "compare/system/windows_text.h"
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "compare/system/native_fs.h"

namespace mirvel::test {

// relative with the system's separator between its names.
inline std::string Native(std::string relative) {
  for (char& c : relative) {
    if (c == '/') c = kSeparator;
  }
  return relative;
}

#ifdef _WIN32
inline std::wstring LongPath(const std::string& path) {
  std::wstring wide;
  if (native::win::LongPath(path, wide)) throw std::runtime_error("bad path: " + path);
  return wide;
}

// Removes what stands at path: a link or junction without touching its
// target, a directory with all it holds.
inline void RemoveAll(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  ::SetFileAttributesW(path.c_str(), attributes & ~(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                                    FILE_ATTRIBUTE_SYSTEM));
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    ::DeleteFileW(path.c_str());
    return;
  }
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW((path + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") RemoveAll(path + L"\\" + name);
      } while (::FindNextFileW(search, &found));
      ::FindClose(search);
    }
  }
  ::RemoveDirectoryW(path.c_str());
}

// %TEMP%, with its final backslash.
inline std::string TempFolder() {
  wchar_t base[MAX_PATH + 1];
  const DWORD n = ::GetTempPathW(MAX_PATH + 1, base);
  std::string path;
  if (n == 0 || native::win::Utf8(std::wstring_view(base, n), path)) {
    throw std::runtime_error("no temporary folder");
  }
  return path;
}
#endif

// A directory under base, removed with all it holds when it goes (on POSIX
// of mode 0755, the folders a test locked given back first).
class TempDir {
 public:
#ifdef _WIN32
  explicit TempDir(const std::string& base = TempFolder()) {
    static std::atomic<int> counter{0};
    for (int attempt = 0;; ++attempt) {
      std::string name = base;
      if (!name.empty() && name.back() != '\\') name += '\\';
      name += "mirvel-test-" + std::to_string(::GetCurrentProcessId()) + "-" +
              std::to_string(counter++);
      if (::CreateDirectoryW(LongPath(name).c_str(), nullptr)) {
        path_ = name;
        break;
      }
      if (attempt == 100) throw std::runtime_error("cannot make a temporary directory");
    }
  }
  ~TempDir() { RemoveAll(LongPath(path_)); }
#else
  explicit TempDir(const std::string& base = "/tmp") {
    std::string name = base + "/mirvel-test.XXXXXX";
    if (::mkdtemp(name.data()) == nullptr) {
      throw std::system_error(errno, std::generic_category(), "mkdtemp");
    }
    path_ = name;
    ::chmod(name.c_str(), 0755);
  }
  ~TempDir() {
    Unlock(path_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
#endif
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // The path of relative inside this directory.
  std::string operator/(const std::string& relative) const {
    return path_ + kSeparator + Native(relative);
  }

  // Makes the directory relative and those above it; returns its path.
  std::string MakeDir(const std::string& relative) const {
#ifdef _WIN32
    const std::string names = Native(relative);
    std::size_t at = 0;
    do {
      at = names.find('\\', at + 1);
      const std::wstring dir = LongPath(*this / names.substr(0, at));
      if (!::CreateDirectoryW(dir.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
        throw std::runtime_error("cannot make " + relative);
      }
    } while (at != std::string::npos);
#else
    std::filesystem::create_directories(*this / relative);
#endif
    return *this / relative;
  }

  // Writes a file, making its folders first; returns its path.
  std::string Write(const std::string& relative, const std::string& content = {}) const {
    const std::string names = Native(relative);
    const std::size_t slash = names.rfind(kSeparator);
    if (slash != std::string::npos) MakeDir(names.substr(0, slash));
    const std::string file = *this / names;
#ifdef _WIN32
    const HANDLE handle = ::CreateFileW(LongPath(file).c_str(), GENERIC_WRITE, 0, nullptr,
                                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot write " + file);
    DWORD written = 0;
    const BOOL ok = ::WriteFile(handle, content.data(), static_cast<DWORD>(content.size()),
                                &written, nullptr);
    ::CloseHandle(handle);
    if (!ok || written != content.size()) throw std::runtime_error("cannot write " + file);
#else
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out.flush()) throw std::runtime_error("cannot write " + file);
#endif
    return file;
  }

 private:
#ifndef _WIN32
  // Gives back to the owner every directory a test locked, so that it can go.
  static void Unlock(const std::filesystem::path& dir) {
    std::error_code error;
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(dir, error))) return;
    ::chmod(dir.c_str(), 0755);
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) Unlock(entry.path());
  }
#endif

  std::string path_;
};

// A folder in memory where there is one: holes in sparse files read fast.
inline std::string MemoryFolder() {
#ifdef _WIN32
  return TempFolder();
#else
  return ::access("/dev/shm", W_OK | X_OK) == 0 ? "/dev/shm" : "/tmp";
#endif
}

// The bytes of the file at path; empty when it cannot be read.
inline std::string ReadFile(const std::string& path) {
#ifdef _WIN32
  const HANDLE handle = ::CreateFileW(LongPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ |
                                      FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {};
  std::string bytes;
  char buffer[4096];
  DWORD n = 0;
  while (::ReadFile(handle, buffer, sizeof buffer, &n, nullptr) && n > 0) bytes.append(buffer, n);
  ::CloseHandle(handle);
  return bytes;
#else
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
#endif
}

// The run's progress text for the pair at relative (given with "/"), the
// count-th.
inline std::string ProgressText(const std::string& relative, int count) {
  return "Обрабатываю файл\n[" + Native(relative) + "]\nКоличество обработанных файлов - (" +
         std::to_string(count) + ")";
}

// The files this process holds open (on Windows, its handles).
inline int OpenDescriptorCount() {
#ifdef _WIN32
  DWORD count = 0;
  ::GetProcessHandleCount(::GetCurrentProcess(), &count);
  return static_cast<int>(count);
#else
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
#endif
}

}  // namespace mirvel::test
