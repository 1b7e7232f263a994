// mirvel-check.exe as a process: exit status, output and the list file.
#include <gtest/gtest.h>

#include <cwchar>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include "compare/windows_text.h"
#include "tests/support/win_fixture.h"

namespace mirvel {
namespace {

using test::TempDir;

// The build passes the host's path of the program.
std::wstring CheckProgram() { return test::Wide(test::HostPath(MIRVEL_CHECK)); }

// One argument as the C runtime splits a command line.
std::wstring Quote(const std::wstring& argument) {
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
std::wstring EnvironmentWithTemp(const std::wstring& temp) {
  std::wstring block;
  wchar_t* strings = ::GetEnvironmentStringsW();
  for (const wchar_t* at = strings; *at != L'\0'; at += std::wcslen(at) + 1) {
    const std::wstring entry = at;
    if (_wcsnicmp(at, L"TMP=", 4) != 0 && _wcsnicmp(at, L"TEMP=", 5) != 0) block += entry + L'\0';
  }
  ::FreeEnvironmentStringsW(strings);
  return block + L"TMP=" + temp + L'\0' + L"TEMP=" + temp + L'\0';
}

// Runs the check with a command line of its program and then tail, as a
// user types it; with temp, that is its %TEMP%. during runs once it started.
Ran CheckCommand(const std::wstring& tail, const std::string& temp = {},
                 const std::function<void(const PROCESS_INFORMATION&)>& during = {}) {
  std::wstring environment = temp.empty() ? std::wstring{} : EnvironmentWithTemp(test::Wide(temp));
  std::wstring command = Quote(CheckProgram()) + tail;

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
  if (!started) throw std::runtime_error("cannot start mirvel-check.exe");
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

// Runs the check with arguments in UTF-16, each quoted as it must be.
Ran CheckWide(const std::vector<std::wstring>& arguments, const std::string& temp = {}) {
  std::wstring tail;
  for (const std::wstring& argument : arguments) tail += L" " + Quote(argument);
  return CheckCommand(tail, temp);
}

Ran Check(const std::vector<std::string>& arguments, const std::string& temp = {}) {
  std::vector<std::wstring> wide;
  for (const std::string& argument : arguments) wide.push_back(test::Wide(argument));
  return CheckWide(wide, temp);
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find("\r\n")); }

// The private lists a check with this process id left in %TEMP%.
int LeftLists(DWORD process_id) {
  wchar_t temp[MAX_PATH + 1];
  const DWORD n = ::GetTempPathW(MAX_PATH + 1, temp);
  const std::wstring pattern =
      std::wstring(temp, n) + L"mirvel-check-" + std::to_wstring(process_id) + L"-*";
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  int count = 0;
  do ++count;
  while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return count;
}

class CheckExe : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const TempDir* dir : {&control_, &copy_}) {
      dir->Write("Отчёт\\год.txt", "данные");
      dir->Write("a.txt", "a");
    }
  }
  TempDir control_, copy_, list_;
};

TEST_F(CheckExe, Outcomes) {
  struct Case {
    const char* name;
    std::string damage;  // a file of the copy rewritten, or removed with a leading "-"
    DWORD status;
    const char* out;
    const char* err_first_line;
  } cases[] = {
      {"same", "", 0, "Сравнение закончено. ОК!\r\n", ""},
      {"differs", "Отчёт\\год.txt", 1,
       "Обрабатываю файл\r\n[\\Отчёт\\год.txt]\r\nКоличество обработанных файлов - (1)\r\n"
       "Несовпадение файлов\r\n",
       ""},
      {"missing", "-a.txt", 1,
       "Обрабатываю файл\r\n[\\a.txt]\r\nКоличество обработанных файлов - (2)\r\n"
       "Файл отсутствует в контролируемом каталоге\r\n",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir copy;
    copy.Write("Отчёт\\год.txt", "данные");
    copy.Write("a.txt", "a");
    if (!c.damage.empty() && c.damage[0] == '-') {
      ::DeleteFileW(test::Wide(copy / c.damage.substr(1)).c_str());
    } else if (!c.damage.empty()) {
      copy.Write(c.damage, "другие");
    }
    const Ran ran = Check({control_.path(), copy.path()});
    EXPECT_EQ(ran.status, c.status);
    EXPECT_EQ(ran.out, c.out);
    EXPECT_EQ(FirstLine(ran.err), c.err_first_line);
    EXPECT_EQ(LeftLists(ran.process_id), 0);
  }
}

// A %TEMP% inside the control tree would put the private list among the
// files it lists: the check takes another folder and leaves the tree alone.
TEST_F(CheckExe, APrivateListNeverGoesIntoTheControlTree) {
  const std::string temp = control_.MakeDir("Temp");
  const Ran ran = Check({control_.path(), copy_.path()}, temp);
  EXPECT_EQ(ran.status, 0u) << ran.err;
  EXPECT_EQ(ran.out, "Сравнение закончено. ОК!\r\n");
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW(test::Wide(temp + "\\*").c_str(), &found);
  int names = 0;
  if (search != INVALID_HANDLE_VALUE) {
    do ++names;
    while (::FindNextFileW(search, &found));
    ::FindClose(search);
  }
  EXPECT_EQ(names, 2) << "only . and ..";
  EXPECT_EQ(LeftLists(ran.process_id), 0);
}

// Blanks are part of a name: " C:\a" is no folder here.
TEST_F(CheckExe, ForwardSlashesAreAcceptedAndBlanksKept) {
  std::string control = control_.path(), copy = copy_.path();
  for (std::string* path : {&control, &copy}) {
    for (char& c : *path) {
      if (c == '\\') c = '/';
    }
  }
  Ran ran = Check({control + "/", copy});
  EXPECT_EQ(ran.status, 0u) << ran.err;
  EXPECT_EQ(ran.out, "Сравнение закончено. ОК!\r\n");
  ran = Check({" " + control, copy});
  EXPECT_EQ(ran.status, 2u);
  EXPECT_EQ(FirstLine(ran.err), "Не удалось прочитать контрольный каталог");
}

TEST_F(CheckExe, SlashQuestionMarkIsTheHelpWithoutUlimit) {
  const Ran help = Check({"--help"});
  const Ran ran = Check({"/?"});
  EXPECT_EQ(ran.status, 0u);
  EXPECT_EQ(ran.err, "");
  EXPECT_EQ(ran.out, help.out);
  EXPECT_EQ(FirstLine(ran.out).rfind("Использование: mirvel-check", 0), 0u) << ran.out;
  EXPECT_EQ(ran.out.find("ulimit"), std::string::npos);
}

// "D:\Фото\" "E:\Фото\" reaches the program as one argument: the C runtime
// reads \" as a quote kept.
TEST_F(CheckExe, AQuoteInAnOperandIsRefusedWithHowToWriteIt) {
  const std::wstring control = test::Wide(control_.path()), copy = test::Wide(copy_.path());
  for (const std::wstring& tail :
       {L" \"" + control + L"\\\" \"" + copy + L"\\\"", L" \"" + control + L"\\\" " + copy,
        L" --list \"" + test::Wide(list_.path()) + L"\\\" " + control + L" " + copy}) {
    const Ran ran = CheckCommand(tail);
    EXPECT_EQ(ran.status, 2u) << ran.err;
    EXPECT_EQ(ran.out, "");
    const std::string first = FirstLine(ran.err);
    EXPECT_EQ(first.rfind("mirvel-check: в аргументе «", 0), 0u) << first;
    EXPECT_NE(first.find("есть кавычка"), std::string::npos) << first;
    EXPECT_NE(first.find("без последнего «\\»"), std::string::npos) << first;
    EXPECT_NE(first.find("удвойте"), std::string::npos) << first;
  }
  const Ran doubled = CheckCommand(L" \"" + control + L"\\\\\" \"" + copy + L"\\\\\"");
  EXPECT_EQ(doubled.status, 0u) << doubled.err;
}

// The names in folder that begin with prefix.
std::vector<std::wstring> NamesIn(const std::string& folder, const std::wstring& prefix) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW(test::Wide(folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if (std::wstring_view(found.cFileName).starts_with(prefix)) names.emplace_back(found.cFileName);
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return names;
}

// Ctrl+C while the list is being written: no fresh list outlives the
// check. A named list keeps, under its own name, what was written of it; the
// private one goes. The key is played as the console plays it, by a thread
// the console starts in the program at the system's CtrlRoutine. The status
// is the system's (wine's default handler ends with 0).
TEST_F(CheckExe, CtrlCDuringTheListingLeavesNoFreshList) {
  for (int i = 0; i < 3000; ++i) {
    control_.MakeDir("d" + std::to_string(i / 100) + "\\" + std::to_string(i));
  }
  const auto ctrl_routine = reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"kernelbase.dll"), "CtrlRoutine")));
  ASSERT_NE(ctrl_routine, nullptr);
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "--list" : "private list");
    TempDir temp, lists;
    // The folder the list is written in, and how its names begin.
    const std::string folder = named ? lists.path() : temp.path();
    std::wstring prefix = L"TREE.DAT";
    std::wstring tail =
        L" " + Quote(test::Wide(control_.path())) + L" " + Quote(test::Wide(copy_.path()));
    if (named) tail = L" --list " + Quote(test::Wide(lists / "TREE.DAT")) + tail;
    const Ran ran = CheckCommand(tail, temp.path(), [&](const PROCESS_INFORMATION& process) {
      if (!named) prefix = L"mirvel-check-" + std::to_wstring(process.dwProcessId) + L"-";
      bool writing = false;  // the listing's fresh list is there
      for (int i = 0; i < 4000 && !writing; ++i) {
        for (const std::wstring& name : NamesIn(folder, prefix)) {
          if (!name.ends_with(L".DAT")) writing = true;
        }
        if (!writing) ::Sleep(5);
      }
      EXPECT_TRUE(writing) << "the listing was not seen writing";
      const HANDLE thread = ::CreateRemoteThread(process.hProcess, nullptr, 0, ctrl_routine,
                                                 reinterpret_cast<void*>(CTRL_C_EVENT), 0, nullptr);
      EXPECT_NE(thread, nullptr) << ::GetLastError();
      if (thread != nullptr) ::CloseHandle(thread);
    });
    EXPECT_EQ(ran.out, "") << "the check ended before the key";
    const std::vector<std::wstring> left = NamesIn(folder, prefix);
    if (named) {
      EXPECT_EQ(left, std::vector<std::wstring>{L"TREE.DAT"});
    } else {
      EXPECT_TRUE(left.empty());
    }
  }
}

TEST_F(CheckExe, TroubleIsExitTwoOnStandardError) {
  struct Case {
    std::vector<std::string> arguments;
    const char* err_first_line;
  } cases[] = {
      {{" ", copy_.path()}, "Не указан контрольный каталог."},
      {{control_ / "нет такого", copy_.path()}, "Не удалось прочитать контрольный каталог"},
      {{control_.path()}, "mirvel-check: нужны два каталога"},
  };
  for (const Case& c : cases) {
    const Ran ran = Check(c.arguments);
    EXPECT_EQ(ran.status, 2u) << c.err_first_line;
    EXPECT_EQ(ran.out, "");
    EXPECT_EQ(FirstLine(ran.err), c.err_first_line);
  }
}

// The arguments come as UTF-16: a folder name outside the code page reaches
// the check whole. The private list holds it; TREE.DAT's cannot.
TEST_F(CheckExe, ARootOutsideTheCodePageIsCheckedWithoutAList) {
  const std::string root = control_.MakeDir("日本");
  control_.Write("日本\\x.txt", "x");
  copy_.Write("x.txt", "x");
  Ran ran = Check({root, copy_.path()});
  EXPECT_EQ(ran.status, 0u) << ran.err;
  EXPECT_EQ(ran.out, "Сравнение закончено. ОК!\r\n");

  ran = Check({"--list", list_ / "TREE.DAT", root, copy_.path()});
  EXPECT_EQ(ran.status, 2u);
  EXPECT_EQ(ran.err, "Имя файла не записывается в кодовой странице системы\r\n" + root +
                         "\r\nСравнение не выполнено.\r\n");
}

// A music folder as a Russian Windows holds it: one name outside code page
// 1251 beside a damaged file.
TEST_F(CheckExe, ANameOutsideTheCodePageIsComparedAndWithAListIsAFindingOfItsOwn) {
  const std::string odd = "Музыка\\Beyonc\xC3\xA9 - Halo.mp3";
  const std::string damaged = "Музыка\\обычный.mp3";
  for (const TempDir* dir : {&control_, &copy_}) dir->Write(odd, "песня");
  control_.Write(damaged, "запись");
  copy_.Write(damaged, "помеха");
  const std::string r = control_.path() + "\\";
  Ran ran = Check({r, copy_.path()});
  EXPECT_EQ(ran.status, 1u) << ran.err;
  EXPECT_EQ(ran.out, "Обрабатываю файл\r\n[" + damaged + "]\r\nКоличество обработанных файлов - (2)\r\n"
                     "Несовпадение файлов\r\n");

  const std::string list = list_ / "TREE.DAT";
  ran = Check({"--all", "--list", list, r, copy_.path()});
  EXPECT_EQ(ran.status, 2u) << ran.err;
  EXPECT_EQ(ran.out, "unreadable\t" + odd + "\tИмя файла не записывается в кодовой странице системы\r\n"
                     "differs\t" + damaged + "\r\n");
  const std::string root = control_.path();
  EXPECT_EQ(test::ReadBytes(list), root + "\\\xCC\xF3\xE7\xFB\xEA\xE0\\\xEE\xE1\xFB\xF7\xED\xFB\xE9.mp3\r\n" +
                                       root + "\\\xCE\xF2\xF7\xB8\xF2\\\xE3\xEE\xE4.txt\r\n" + root +
                                       "\\a.txt\r\n");

  copy_.Write(damaged, "запись");
  copy_.Write(odd, "другая");
  ran = Check({r, copy_.path()});
  EXPECT_EQ(ran.status, 1u) << ran.err;
  EXPECT_EQ(ran.out, "Обрабатываю файл\r\n[" + odd + "]\r\nКоличество обработанных файлов - (1)\r\n"
                     "Несовпадение файлов\r\n");

  copy_.Write(odd, "песня");
  ran = Check({r, copy_.path()});
  EXPECT_EQ(ran.status, 0u) << ran.err;
  EXPECT_EQ(ran.out, "Сравнение закончено. ОК!\r\n");
}

// Names the shell reserves, or that end in a dot or blank, are compared.
TEST_F(CheckExe, ReservedNamesAndTrailingDotsAndBlanksAreCompared) {
  for (const char* name : {"con", "nul.txt", "точка.", "пробел "}) {
    SCOPED_TRACE(name);
    TempDir control, copy;
    control.Write(name, "оригинал");
    copy.Write(name, "оригинал");
    Ran ran = Check({control.path(), copy.path()});
    EXPECT_EQ(ran.status, 0u) << ran.err;
    copy.Write(name, "копия");
    ran = Check({control.path() + "\\", copy.path()});
    EXPECT_EQ(ran.status, 1u) << ran.err;
    EXPECT_EQ(ran.out, "Обрабатываю файл\r\n[" + std::string(name) +
                           "]\r\nКоличество обработанных файлов - (1)\r\nНесовпадение файлов\r\n");
  }
}

// An argument that is no well-formed UTF-16 names nothing: it is refused,
// never read with a character made up in its place.
TEST_F(CheckExe, AnArgumentWithALoneSurrogateIsRefused) {
  const Ran ran = CheckWide({test::Wide(control_.path()) + L"\\\xD800", test::Wide(copy_.path())});
  EXPECT_EQ(ran.status, 2u);
  EXPECT_EQ(ran.out, "");
  EXPECT_EQ(FirstLine(ran.err), "mirvel-check: в аргументе 1 одиночный суррогат UTF-16: это не имя");
}

TEST_F(CheckExe, ANamedListIsKeptInTheCodePageAfterADifference) {
  copy_.Write("a.txt", "b");
  const std::string list = list_ / "TREE.DAT";
  const Ran ran = Check({"--list", list, control_.path(), copy_.path()});
  EXPECT_EQ(ran.status, 1u) << ran.err;
  const std::string root = control_.path();
  EXPECT_EQ(test::ReadBytes(list), root + "\\\xCE\xF2\xF7\xB8\xF2\\\xE3\xEE\xE4.txt\r\n" + root +
                                       "\\a.txt\r\n");
}

// Exclusions ignore letter case on Windows, Cyrillic letters too, and take
// "\\" as "/"; the copy's own files are extras the same way.
TEST_F(CheckExe, ExclusionsAndExtrasIgnoreLetterCase) {
  control_.Write("Отчёт\\Thumbs.db", "control");
  copy_.Write("ОТЧЁТ\\THUMBS.DB", "copy");
  copy_.Write("A.TXT", "a");
  copy_.Write("Кэш\\x", "x");
  struct Case {
    std::vector<std::string> options;
    DWORD status;
    const char* out;
  } cases[] = {
      {{}, 1u, "differs\tОтчёт\\Thumbs.db\r\nextra\tКэш\r\n"},
      {{"--exclude", "thumbs.DB", "--exclude", "кэш/"}, 0u, ""},
      {{"--exclude", "/ОТЧЁТ/*.db", "--exclude", "\\КЭШ"}, 0u, ""},
      {{"--exclude", "/отчёт/"}, 1u, "extra\tКэш\r\n"},
      {{"--exclude", "/Thumbs.db"}, 1u, "differs\tОтчёт\\Thumbs.db\r\nextra\tКэш\r\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), {"--all", "--extras", control_.path(), copy_.path()});
    const Ran ran = Check(arguments);
    SCOPED_TRACE(c.out);
    EXPECT_EQ(ran.status, c.status) << ran.err;
    EXPECT_EQ(ran.out, c.out);
  }
}

}  // namespace
}  // namespace mirvel
