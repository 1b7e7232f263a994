// Test helpers for the Windows programs: temporary trees made and removed
// with the W functions only, so that long paths and reserved names work.
#pragma once

#include <atomic>
#include <cwchar>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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

// One argument as the C runtime splits a command line.
inline std::wstring Quote(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

struct Ran {
  DWORD status = 0;
  DWORD process_id = 0;
  std::string out, err;
};

// This process's environment with TMP and TEMP set to temp.
inline std::wstring EnvironmentWithTemp(const std::wstring& temp) {
  std::wstring block;
  wchar_t* strings = ::GetEnvironmentStringsW();
  for (const wchar_t* at = strings; *at != L'\0'; at += std::wcslen(at) + 1) {
    const std::wstring entry = at;
    if (_wcsnicmp(at, L"TMP=", 4) != 0 && _wcsnicmp(at, L"TEMP=", 5) != 0) block += entry + L'\0';
  }
  ::FreeEnvironmentStringsW(strings);
  return block + L"TMP=" + temp + L'\0' + L"TEMP=" + temp + L'\0';
}

// Runs command, a program's command line, its standard output and error
// captured, and waits for its end; with temp, that is its %TEMP%. during
// runs once it started.
inline Ran RunCommand(std::wstring command, const std::string& temp = {},
                      const std::function<void(const PROCESS_INFORMATION&)>& during = {}) {
  std::wstring environment = temp.empty() ? std::wstring{} : EnvironmentWithTemp(Wide(temp));

  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read_out, write_out, read_err, write_err;
  if (!::CreatePipe(&read_out, &write_out, &inherit, 0) ||
      !::CreatePipe(&read_err, &write_err, &inherit, 0)) {
    throw std::runtime_error("CreatePipe");
  }
  ::SetHandleInformation(read_out, HANDLE_FLAG_INHERIT, 0);
  ::SetHandleInformation(read_err, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullptr;
  startup.hStdOutput = write_out;
  startup.hStdError = write_err;
  PROCESS_INFORMATION process{};
  const BOOL started = ::CreateProcessW(
      nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT,
      environment.empty() ? nullptr : environment.data(), nullptr, &startup, &process);
  ::CloseHandle(write_out);
  ::CloseHandle(write_err);
  if (!started) throw std::runtime_error("cannot start " + Utf8(command));
  if (during) during(process);

  Ran ran;
  auto drain = [](HANDLE pipe, std::string& into) {
    char buffer[4096];
    DWORD n = 0;
    while (::ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) into.append(buffer, n);
    ::CloseHandle(pipe);
  };
  std::thread err_reader(drain, read_err, std::ref(ran.err));
  drain(read_out, ran.out);
  err_reader.join();
  ::WaitForSingleObject(process.hProcess, INFINITE);
  ::GetExitCodeProcess(process.hProcess, &ran.status);
  ran.process_id = process.dwProcessId;
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return ran;
}

// Runs program with arguments in UTF-16, each quoted as it must be.
inline Ran RunWide(const std::wstring& program, const std::vector<std::wstring>& arguments,
                   const std::string& temp = {}) {
  std::wstring command = Quote(program);
  for (const std::wstring& argument : arguments) command += L" " + Quote(argument);
  return RunCommand(std::move(command), temp);
}

// The same with arguments in UTF-8.
inline Ran Run(const std::wstring& program, const std::vector<std::string>& arguments,
               const std::string& temp = {}) {
  std::vector<std::wstring> wide;
  for (const std::string& argument : arguments) wide.push_back(Wide(argument));
  return RunWide(program, wide, temp);
}

}  // namespace mirvel::test
