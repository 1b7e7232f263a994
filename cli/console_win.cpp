#include "cli/console.h"

#include <algorithm>
#include <cstdint>
#include <random>

#include <io.h>
#include <windows.h>

#include "compare/list_file.h"
#include "compare/system/native_fs.h"
#include "compare/system/windows_text.h"

namespace mirvel::console {
namespace {

namespace win = native::win;

// The private list, for the Ctrl+C handler to remove, named under the lock;
// never destroyed, for an ending that comes while the program's statics go.
SRWLOCK g_temp_lock = SRWLOCK_INIT;
std::wstring& g_temp_list = *new std::wstring;

HANDLE HandleOf(std::FILE* stream) {
  return reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
}

bool IsConsole(std::FILE* stream) {
  DWORD mode = 0;
  return ::GetConsoleMode(HandleOf(stream), &mode) != 0;
}

// An ending: the list being written goes to the private list's name, and
// the list with it. The list is opened with FILE_SHARE_DELETE, so it can go
// while the run reads it; the system then removes it when the process ends.
void OnEnding() {
  EndListBeingWritten();
  RemoveTemporaryList();
}

}  // namespace

std::string PathArgument(std::string text) {
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  return text;
}

// A Windows path never holds a '"'. One in an argument comes from a path
// ending in "\" before its closing quote: the C runtime reads \" as a quote
// kept, and the next argument joins this one.
std::optional<std::string> PathProblem(const std::string& argument) {
  if (argument.find('"') == std::string::npos) return std::nullopt;
  return "в аргументе «" + argument +
         "» есть кавычка, а в путях Windows их не бывает: похоже, путь кончался на «\\» "
         "перед закрывающей кавычкой, и следующий аргумент слился с ним. Напишите путь "
         "без последнего «\\» (\"D:\\Фото\") или удвойте его (\"D:\\Фото\\\\\")";
}

bool AsksForHelp(const std::string& argument) { return argument == "/?"; }

const char kJobsBound[] = "\n";

// A console that understands the escape that clears the rest of the line.
bool IsTerminal(std::FILE* stream) {
  const HANDLE handle = HandleOf(stream);
  DWORD mode = 0;
  if (!::GetConsoleMode(handle, &mode)) return false;
  return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
         ::SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

std::size_t Columns(std::FILE* stream) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (::GetConsoleScreenBufferInfo(HandleOf(stream), &info)) {
    const int width = info.srWindow.Right - info.srWindow.Left + 1;
    if (width > 0) return static_cast<std::size_t>(width);
  }
  return 80;
}

void Print(std::FILE* stream, const std::string& text) {
  native::AwaitEnding();
  if (IsConsole(stream)) {
    std::fflush(stream);
    const std::wstring wide = [&] {
      std::wstring converted;
      if (win::Wide(text, converted)) converted = L"?";
      return converted;
    }();
    DWORD written = 0;
    ::WriteConsoleW(HandleOf(stream), wide.data(), static_cast<DWORD>(wide.size()), &written,
                    nullptr);
    return;
  }
  std::fwrite(text.data(), 1, text.size(), stream);
}

// The user's %TEMP% (GetTempPathW), then the user's local application data,
// then the system's Temp folder, each without its final "\".
std::vector<std::string> TemporaryFolders() {
  std::vector<std::string> folders;
  auto add = [&folders](std::wstring folder) {
    while (folder.size() > 3 && folder.back() == L'\\') folder.pop_back();
    std::string text;
    if (win::Utf8(folder, text)) return;  // a folder that has no text
    if (!folder.empty() && std::find(folders.begin(), folders.end(), text) == folders.end()) {
      folders.push_back(text);
    }
  };
  wchar_t folder[MAX_PATH + 1];
  DWORD n = ::GetTempPathW(MAX_PATH + 1, folder);
  if (n > 0 && n <= MAX_PATH) add(std::wstring(folder, n));
  n = ::GetEnvironmentVariableW(L"LOCALAPPDATA", folder, MAX_PATH + 1);
  if (n > 0 && n <= MAX_PATH) add(std::wstring(folder, n));
  n = ::GetWindowsDirectoryW(folder, MAX_PATH + 1);
  if (n > 0 && n <= MAX_PATH) add(std::wstring(folder, n) + L"\\Temp");
  return folders;
}

std::string MakeTemporaryList(const std::string& folder_text, std::error_code& error) {
  std::wstring folder;
  if (const std::error_code bad = win::Wide(folder_text, folder)) {
    error = bad;
    return {};
  }
  if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
  native::OnEndingSignals(OnEnding);
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::uint64_t tag = (std::uint64_t{random()} << 32) | random();
    wchar_t name[64];
    ::swprintf(name, 64, L"mirvel-check-%lu-%016llx.DAT", ::GetCurrentProcessId(),
               static_cast<unsigned long long>(tag));
    const std::wstring path = folder + name;
    // Reserve the name; the run replaces this empty file with its list. An
    // ending meanwhile waits for the name to be known.
    ::AcquireSRWLockExclusive(&g_temp_lock);
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (file != INVALID_HANDLE_VALUE) g_temp_list = path;
    error = file == INVALID_HANDLE_VALUE ? win::LastError() : std::error_code{};
    ::ReleaseSRWLockExclusive(&g_temp_lock);
    if (error) {
      if (error.value() == ERROR_FILE_EXISTS) continue;
      return {};
    }
    ::CloseHandle(file);
    std::string text;
    error = win::Utf8(path, text);
    return text;
  }
  error = {ERROR_FILE_EXISTS, win::Category()};
  return {};
}

void RemoveTemporaryList() {
  ::AcquireSRWLockExclusive(&g_temp_lock);
  if (!g_temp_list.empty()) ::DeleteFileW(g_temp_list.c_str());
  g_temp_list.clear();
  ::ReleaseSRWLockExclusive(&g_temp_lock);
}

}  // namespace mirvel::console

// The arguments come as UTF-16, whatever the ANSI code page holds.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) {
    std::string argument;
    if (mirvel::native::win::Utf8(argv[i], argument)) {
      // A lone surrogate: no text names what the user meant.
      mirvel::console::Print(stderr, "mirvel-check: в аргументе " + std::to_string(i) +
                                         " одиночный суррогат UTF-16: это не имя\n");
      return 2;
    }
    arguments.push_back(std::move(argument));
  }
  const int status = mirvel::console::CheckMain(arguments);
  mirvel::native::AwaitEnding();
  return status;
}
