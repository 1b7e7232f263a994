// Test helpers for the Windows programs: temporary trees made and removed
// with the W functions only, so that long paths and reserved names work.
#pragma once

#include <atomic>
#include <stdexcept>
#include <string>

#include <windows.h>

#include "compare/windows_text.h"

namespace mirvel::test {

inline std::wstring Wide(const std::string& text) {
  std::wstring wide;
  if (native::win::Wide(text, wide)) throw std::runtime_error("not UTF-8: " + text);
  return wide;
}

inline std::string Utf8(std::wstring_view wide) {
  std::string text;
  if (native::win::Utf8(wide, text)) throw std::runtime_error("not UTF-16");
  return text;
}

inline std::wstring LongPath(const std::string& path) {
  std::wstring wide;
  if (native::win::LongPath(path, wide)) throw std::runtime_error("bad path: " + path);
  return wide;
}

// A path of the build's host as the Windows programs see it: wine shows the
// host's root as drive Z:.
inline std::string HostPath(std::string path) {
  if (!path.empty() && path[0] == '/') path = "Z:" + path;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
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

// A directory under %TEMP%, removed with all it holds when it goes. Paths
// are UTF-8 with "\" between names.
class TempDir {
 public:
  TempDir() {
    wchar_t base[MAX_PATH + 1];
    const DWORD n = ::GetTempPathW(MAX_PATH + 1, base);
    static std::atomic<int> counter{0};
    for (int attempt = 0;; ++attempt) {
      const std::wstring name = std::wstring(base, n) + L"mirvel-test-" +
                                std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                std::to_wstring(counter++);
      if (::CreateDirectoryW(name.c_str(), nullptr)) {
        if (native::win::Utf8(name, path_)) throw std::runtime_error("no text");
        break;
      }
      if (attempt == 100) throw std::runtime_error("cannot make a temporary directory");
    }
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() { RemoveAll(LongPath(path_)); }

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& relative) const { return path_ + "\\" + relative; }

  // Makes the directory relative and those above it; returns its path.
  std::string MakeDir(const std::string& relative) const {
    std::size_t at = 0;
    do {
      at = relative.find('\\', at + 1);
      const std::wstring dir = LongPath(*this / relative.substr(0, at));
      if (!::CreateDirectoryW(dir.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
        throw std::runtime_error("cannot make " + relative);
      }
    } while (at != std::string::npos);
    return *this / relative;
  }

  // Writes a file, making its folders first; returns its path.
  std::string Write(const std::string& relative, const std::string& content = {}) const {
    const std::size_t slash = relative.rfind('\\');
    if (slash != std::string::npos) MakeDir(relative.substr(0, slash));
    const std::string file = *this / relative;
    const HANDLE handle = ::CreateFileW(LongPath(file).c_str(), GENERIC_WRITE, 0, nullptr,
                                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot write " + file);
    DWORD written = 0;
    const BOOL ok = ::WriteFile(handle, content.data(), static_cast<DWORD>(content.size()),
                                &written, nullptr);
    ::CloseHandle(handle);
    if (!ok || written != content.size()) throw std::runtime_error("cannot write " + file);
    return file;
  }

 private:
  std::string path_;
};

// The bytes of the file at path; throws when it cannot be read.
inline std::string ReadBytes(const std::string& path) {
  const HANDLE handle = ::CreateFileW(LongPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ |
                                      FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot read " + path);
  std::string bytes;
  char buffer[4096];
  DWORD n = 0;
  while (::ReadFile(handle, buffer, sizeof buffer, &n, nullptr) && n > 0) bytes.append(buffer, n);
  ::CloseHandle(handle);
  return bytes;
}

inline bool Exists(const std::string& path) {
  return ::GetFileAttributesW(LongPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace mirvel::test
