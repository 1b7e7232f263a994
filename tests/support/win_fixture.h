// Test helpers for the Windows programs, beside the temporary trees of both
// systems.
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

#include "compare/system/windows_text.h"
#include "tests/support/common_fixture.h"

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

// A path of the build's host as the Windows programs see it: wine shows the
// host's root as drive Z:.
inline std::string HostPath(std::string path) {
  if (!path.empty() && path[0] == '/') path = "Z:" + path;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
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
