// mirvel-check.exe as a process: exit status, output and the list file.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include <windows.h>

#include "compare/system/windows_text.h"
#include "tests/support/win_fixture.h"

namespace mirvel {
namespace {

using test::Quote;
using test::Ran;
using test::TempDir;

// The build passes the host's path of the program.
std::wstring CheckProgram() { return test::Wide(test::HostPath(MIRVEL_CHECK)); }

// Runs the check with a command line of its program and then tail, as a
// user types it; with temp, that is its %TEMP%. during runs once it started.
Ran CheckCommand(const std::wstring& tail, const std::string& temp = {},
                 const std::function<void(const PROCESS_INFORMATION&)>& during = {}) {
  return test::RunCommand(Quote(CheckProgram()) + tail, temp, during);
}

// Runs the check with arguments in UTF-16, each quoted as it must be.
Ran CheckWide(const std::vector<std::wstring>& arguments, const std::string& temp = {}) {
  return test::RunWide(CheckProgram(), arguments, temp);
}

Ran Check(const std::vector<std::string>& arguments, const std::string& temp = {}) {
  return test::Run(CheckProgram(), arguments, temp);
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find("\r\n")); }

// How a console program ends on Ctrl+C: STATUS_CONTROL_C_EXIT.
constexpr DWORD kInterrupted = 0xC000013A;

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
// is the interrupted one.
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
    EXPECT_EQ(ran.status, kInterrupted);
    const std::vector<std::wstring> left = NamesIn(folder, prefix);
    if (named) {
      EXPECT_EQ(left, std::vector<std::wstring>{L"TREE.DAT"});
    } else {
      EXPECT_TRUE(left.empty());
    }
  }
}

// Ctrl+C at random moments of the listing and the comparison, at times twice
// at once: each run ends within seconds with the interrupted status, or had
// ended before the key with its outcome, and leaves no private list, no
// fresh file and no list held open: the next run with the same list works.
TEST_F(CheckExe, CtrlCAtAnyMomentEndsTheCheckAndLeavesNothing) {
  for (int i = 0; i < 1500; ++i) {
    const std::string name = "d" + std::to_string(i / 100) + "\\" + std::to_string(i);
    control_.Write(name, "x");
    copy_.Write(name, "x");
  }
  const auto ctrl_routine = reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"kernelbase.dll"), "CtrlRoutine")));
  ASSERT_NE(ctrl_routine, nullptr);
  const std::wstring list = test::Wide(list_ / "TREE.DAT");
  const std::wstring trees =
      L" " + Quote(test::Wide(control_.path())) + L" " + Quote(test::Wide(copy_.path()));
  const std::wstring named = L" --list " + Quote(list) + trees;
  const auto whole = [&] {
    const ULONGLONG start = ::GetTickCount64();
    const Ran ran = CheckCommand(named);
    EXPECT_EQ(ran.status, 0u) << ran.err;
    return ::GetTickCount64() - start;
  };
  const ULONGLONG took = whole();

  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<ULONGLONG> moment(0, took);
  for (int run = 0; run < 40; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const bool private_list = run % 2 == 0;
    TempDir temp;
    const std::string folder = private_list ? temp.path() : list_.path();
    const ULONGLONG delay = moment(random);
    bool ended = false;
    const Ran ran = CheckCommand(private_list ? trees : named, temp.path(),
                                 [&](const PROCESS_INFORMATION& process) {
      // From the list's first file: the private list's name, or the fresh one.
      const std::wstring prefix =
          private_list ? L"mirvel-check-" + std::to_wstring(process.dwProcessId) + L"-"
                       : L"TREE.DAT.";
      while (NamesIn(folder, prefix).empty() &&
             ::WaitForSingleObject(process.hProcess, 1) == WAIT_TIMEOUT) {
      }
      ::Sleep(static_cast<DWORD>(delay));
      for (int key = 0; key < (run % 3 == 0 ? 2 : 1); ++key) {
        const HANDLE thread = ::CreateRemoteThread(
            process.hProcess, nullptr, 0, ctrl_routine, reinterpret_cast<void*>(CTRL_C_EVENT), 0,
            nullptr);
        if (thread != nullptr) ::CloseHandle(thread);
      }
      ended = ::WaitForSingleObject(process.hProcess, 15000) == WAIT_OBJECT_0;
      if (!ended) ::TerminateProcess(process.hProcess, 99);
    });
    ASSERT_TRUE(ended) << "stuck after Ctrl+C";
    if (ran.status != kInterrupted) {
      EXPECT_EQ(ran.status, 0u) << ran.err;
      EXPECT_EQ(ran.out, "Сравнение закончено. ОК!\r\n");
    }
    EXPECT_TRUE(NamesIn(temp.path(), L"mirvel-check-").empty());
    // A named list interrupted stays as far as it was written.
    for (const std::wstring& name : NamesIn(list_.path(), L"TREE.DAT")) {
      EXPECT_EQ(name, L"TREE.DAT");
    }
    const HANDLE alone =
        ::CreateFileW(list.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_TRUE(alone != INVALID_HANDLE_VALUE || ::GetLastError() == ERROR_FILE_NOT_FOUND)
        << "the list is held open";
    if (alone != INVALID_HANDLE_VALUE) ::CloseHandle(alone);
  }
  whole();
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
// 1251 beside a damaged file, compared with a list too, which leaves it out.
TEST_F(CheckExe, ANameOutsideTheCodePageIsComparedWithAListToo) {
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
  EXPECT_EQ(ran.status, 1u) << ran.err;
  EXPECT_EQ(ran.out, "differs\t" + damaged + "\r\n");
  EXPECT_EQ(ran.err, "В файл списка не записано имён: 1\r\n");
  const std::string root = control_.path();
  EXPECT_EQ(test::ReadFile(list), root + "\\\xCC\xF3\xE7\xFB\xEA\xE0\\\xEE\xE1\xFB\xF7\xED\xFB\xE9.mp3\r\n" +
                                       root + "\\\xCE\xF2\xF7\xB8\xF2\\\xE3\xEE\xE4.txt\r\n" + root +
                                       "\\a.txt\r\n");

  copy_.Write(damaged, "запись");
  copy_.Write(odd, "другая");
  ran = Check({r, copy_.path()});
  EXPECT_EQ(ran.status, 1u) << ran.err;
  EXPECT_EQ(ran.out, "Обрабатываю файл\r\n[" + odd + "]\r\nКоличество обработанных файлов - (1)\r\n"
                     "Несовпадение файлов\r\n");

  ran = Check({"--list", list, r, copy_.path()});
  EXPECT_EQ(ran.status, 1u) << ran.err;
  EXPECT_EQ(ran.out, "Обрабатываю файл\r\n[" + odd + "]\r\nКоличество обработанных файлов - (1)\r\n"
                     "Несовпадение файлов\r\n");

  copy_.Write(odd, "песня");
  for (const bool named_list : {false, true}) {
    std::vector<std::string> arguments = {r, copy_.path()};
    if (named_list) arguments.insert(arguments.begin(), {"--list", list});
    ran = Check(arguments);
    EXPECT_EQ(ran.status, 0u) << ran.err;
    EXPECT_EQ(ran.out, "Сравнение закончено. ОК!\r\n");
  }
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
  EXPECT_EQ(test::ReadFile(list), root + "\\\xCE\xF2\xF7\xB8\xF2\\\xE3\xEE\xE4.txt\r\n" + root +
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
      // A final "\\" is a final "/": folders only.
      {{"--exclude", "кэш\\", "--exclude", "thumbs.db\\"}, 1u, "differs\tОтчёт\\Thumbs.db\r\n"},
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

// A saved list of findings read back with "\\" or "/" between names, CR LF
// ended; a name in another letter case is the same file, compared once.
TEST_F(CheckExe, FilesFromTakesEitherSeparator) {
  copy_.Write("Отчёт\\год.txt", "другие");
  control_.Write("Отчёт\\месяц.txt", "м");
  copy_.Write("Отчёт\\месяц.txt", "м");
  TempDir lists;
  const std::string list = lists.Write(
      "Различия.txt",
      "\xEF\xBB\xBF" "differs\tОтчёт\\год.txt\r\nОтчёт/год.txt\r\nОТЧЁТ\\ГОД.TXT\r\nОтчёт/месяц.txt\r\n");
  const Ran ran = Check({"--all", "--files-from", list, control_.path(), copy_.path()});
  EXPECT_EQ(ran.status, 1u) << ran.err;
  EXPECT_EQ(ran.out, "differs\tОтчёт\\год.txt\r\n");
  const Ran absolute = Check({"--files-from", lists.Write("absolute", "C:\\Windows\\win.ini\r\n"),
                              control_.path(), copy_.path()});
  EXPECT_EQ(absolute.status, 2u);
  EXPECT_EQ(FirstLine(absolute.err), "Путь в списке файлов абсолютный");
}

// A "[" must close on Windows too; the message quotes the pattern.
TEST_F(CheckExe, AnOpenSetIsRefused) {
  const Ran ran = Check({"--exclude", "[Кэш", control_.path(), copy_.path()});
  EXPECT_EQ(ran.status, 2u);
  EXPECT_EQ(ran.out, "");
  EXPECT_EQ(ran.err, "mirvel-check: в шаблоне «[Кэш» у «[» нет закрывающей «]»\r\n");
}

// Writes a file at path, an absolute path whose folders stand.
void WriteAt(const std::string& path, const std::string& content) {
  const HANDLE file = ::CreateFileW(test::LongPath(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
  DWORD written = 0;
  ::WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
  ::CloseHandle(file);
}

// At a drive root the system's own folders and files are passed over, in
// every spelling of the root, those whose full path is the root too, and
// said; below the root a folder of such a name is a folder like any other.
TEST(CheckDriveRoot, TheSystemsNamesAtTheRootArePassedOverAndSaid) {
  // cmake/wine-run maps U: to an empty folder, for this test alone.
  if (::GetDriveTypeW(L"U:\\") != DRIVE_FIXED) GTEST_SKIP() << "no test drive U: here";
  struct Tidy {
    ~Tidy() {
      for (const char* name : {"a.txt", "pagefile.sys", "$RECYCLE.BIN", "System Volume Information",
                               "sub"}) {
        test::RemoveAll(test::LongPath(std::string("U:\\") + name));
      }
    }
  } tidy;
  for (const char* folder : {"$RECYCLE.BIN", "$RECYCLE.BIN\\S-1-5-21", "System Volume Information",
                             "sub", "sub\\System Volume Information"}) {
    ::CreateDirectoryW(test::LongPath(std::string("U:\\") + folder).c_str(), nullptr);
  }
  WriteAt("U:\\a.txt", "a");
  WriteAt("U:\\pagefile.sys", "p");
  WriteAt("U:\\$RECYCLE.BIN\\S-1-5-21\\x.txt", "x");
  WriteAt("U:\\System Volume Information\\tracking.log", "y");
  WriteAt("U:\\sub\\System Volume Information\\z.txt", "z");
  TempDir copy;
  copy.Write("a.txt", "a");
  copy.Write("sub\\System Volume Information\\z.txt", "z");

  const std::string said =
      "Пропущены системные папки корня диска: $RECYCLE.BIN, System Volume Information, "
      "pagefile.sys\r\n";
  // U:'s current folder is its root: the check starts with no "=U:" set.
  for (const std::string root :
       {"U:", "U:\\", "u:/", "\\\\?\\U:\\", "U:.", "U:\\sub\\..", "u:/sub/../"}) {
    SCOPED_TRACE(root);
    const Ran ran = Check({root, copy.path()});
    EXPECT_EQ(ran.status, 0u) << ran.err;
    EXPECT_EQ(ran.out, "Сравнение закончено. ОК!\r\n");
    EXPECT_EQ(ran.err, said);
  }
  // Said in every mode, after the summary.
  for (const char* option : {"--all", "-q", "--stats"}) {
    SCOPED_TRACE(option);
    const bool stats = option == std::string("--stats");
    const Ran ran = Check({option, "U:\\", copy.path()});
    EXPECT_EQ(ran.status, 0u) << ran.err;
    EXPECT_EQ(ran.out, stats ? "Сравнение закончено. ОК!\r\n" : "");
    if (stats) {
      EXPECT_TRUE(ran.err.starts_with("Совпадает: 2, различается: 0") && ran.err.ends_with(said))
          << ran.err;
    } else {
      EXPECT_EQ(ran.err, said);
    }
  }
  // A copy at a drive root: its own are no extras either.
  const Ran extras = Check({"--all", "--extras", copy.path(), "U:\\"});
  EXPECT_EQ(extras.status, 0u) << extras.err;
  EXPECT_EQ(extras.out, "");
  EXPECT_EQ(extras.err, said);
  copy.Write("sub\\System Volume Information\\z.txt", "другие");
  const Ran ran = Check({"--all", "U:\\", copy.path()});
  EXPECT_EQ(ran.status, 1u) << ran.err;
  EXPECT_EQ(ran.out, "differs\tsub\\System Volume Information\\z.txt\r\n");
  EXPECT_EQ(ran.err, said);
}

}  // namespace
}  // namespace mirvel
