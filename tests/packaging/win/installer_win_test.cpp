// The installer run silently, as administrators script it: what it puts
// where, the installed check at work, and the silent uninstall taking away
// what was installed and nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <tlhelp32.h>

#include "compare/system/windows_text.h"
#include "tests/support/win_fixture.h"

namespace mirvel {
namespace {

using test::Utf8;
using test::Ran;
using test::TempDir;

constexpr wchar_t kKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Mirvel";

std::string KnownFolder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  if (::SHGetKnownFolderPath(id, 0, nullptr, &path) != S_OK) throw std::runtime_error("no folder");
  const std::string text = Utf8(path);
  ::CoTaskMemFree(path);
  return text;
}

bool KeyExists() {
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  ::RegCloseKey(key);
  return true;
}

std::string EntryText(const wchar_t* name) {
  wchar_t value[1024];
  DWORD size = sizeof value;
  if (::RegGetValueW(HKEY_LOCAL_MACHINE, kKey, name, RRF_RT_REG_SZ, nullptr, value, &size) !=
      ERROR_SUCCESS) {
    return "(none)";
  }
  return Utf8(value);
}

DWORD EntryNumber(const wchar_t* name) {
  DWORD value = 0;
  DWORD size = sizeof value;
  ::RegGetValueW(HKEY_LOCAL_MACHINE, kKey, name, RRF_RT_REG_DWORD, nullptr, &value, &size);
  return value;
}

// The names in folder, in order, and their bytes.
std::vector<std::string> Names(const std::string& folder, ULONGLONG* bytes = nullptr) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW(test::Wide(folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    names.push_back(Utf8(name));
    if (bytes != nullptr) *bytes += ULONGLONG(found.nFileSizeHigh) << 32 | found.nFileSizeLow;
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

struct Shortcut {
  std::string target;
  std::string icon;
  int icon_index = -1;
};

Shortcut ReadShortcut(const std::string& path) {
  Shortcut shortcut;
  ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IShellLinkW* link = nullptr;
  IPersistFile* file = nullptr;
  if (::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                         reinterpret_cast<void**>(&link)) == S_OK &&
      link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)) == S_OK &&
      file->Load(test::Wide(path).c_str(), STGM_READ) == S_OK) {
    wchar_t text[MAX_PATH];
    if (link->GetPath(text, MAX_PATH, nullptr, 0) == S_OK) shortcut.target = Utf8(text);
    if (link->GetIconLocation(text, MAX_PATH, &shortcut.icon_index) == S_OK) {
      shortcut.icon = Utf8(text);
    }
  }
  if (file != nullptr) file->Release();
  if (link != nullptr) link->Release();
  ::CoUninitialize();
  return shortcut;
}

// The manifest in program's resources, as text; empty when it has none.
std::string Manifest(const std::string& program) {
  const HMODULE module = ::LoadLibraryExW(test::Wide(program).c_str(), nullptr,
                                          LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (module == nullptr) return {};
  std::string text;
  if (const HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(1), RT_MANIFEST)) {
    const auto* bytes = static_cast<const char*>(::LockResource(::LoadResource(module, found)));
    if (bytes != nullptr) text.assign(bytes, ::SizeofResource(module, found));
  }
  ::FreeLibrary(module);
  return text;
}

// An NSIS uninstaller hands its work to a copy of itself in %TEMP% and
// returns at once: waits for the processes the one with this id started.
void WaitForItsChildren(DWORD parent) {
  const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  ASSERT_NE(snapshot, INVALID_HANDLE_VALUE);
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = ::Process32FirstW(snapshot, &entry); more;
       more = ::Process32NextW(snapshot, &entry)) {
    if (entry.th32ParentProcessID != parent) continue;
    const HANDLE child = ::OpenProcess(SYNCHRONIZE, FALSE, entry.th32ProcessID);
    if (child == nullptr) continue;  // ended already
    EXPECT_EQ(::WaitForSingleObject(child, 60000), WAIT_OBJECT_0) << "the uninstaller's copy hangs";
    ::CloseHandle(child);
  }
  ::CloseHandle(snapshot);
}

// Runs an installer or uninstaller with arguments and waits for its end;
// returns its exit status and process id. It inherits no handle: a process
// wine starts with it (the desktop's) would hold a pipe open for good.
std::pair<DWORD, DWORD> RunSetup(const std::string& program, const std::wstring& arguments) {
  std::wstring command = L"\"" + test::Wide(program) + L"\" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
    throw std::runtime_error("cannot start " + program);
  }
  DWORD status = 0;
  if (::WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) status = WAIT_TIMEOUT;
  else ::GetExitCodeProcess(process.hProcess, &status);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return {status, process.dwProcessId};
}

class Installer : public ::testing::Test {
 protected:
  void SetUp() override { Tidy(); }
  void TearDown() override { Tidy(); }

  // What a failed run may have left, gone.
  void Tidy() const {
    test::RemoveAll(test::LongPath(folder_));
    ::DeleteFileW(test::Wide(shortcut_).c_str());
    ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, kKey);
  }

  // With folder, the installation goes there (/D=).
  static DWORD Install(const std::string& folder = {}) {
    return RunSetup(test::HostPath(MIRVEL_SETUP),
                    folder.empty() ? L"/S" : L"/S /D=" + test::Wide(folder))
        .first;
  }

  // The uninstaller in folder; its own status says nothing, only what it
  // leaves does.
  void Uninstall(const std::string& folder = {}) const {
    const auto [status, process_id] =
        RunSetup((folder.empty() ? folder_ : folder) + "\\uninstall.exe", L"/S");
    EXPECT_EQ(status, 0u);
    WaitForItsChildren(process_id);
  }

  const std::string folder_ = KnownFolder(FOLDERID_ProgramFiles) + "\\Mirvel";
  const std::string shortcut_ = KnownFolder(FOLDERID_CommonPrograms) + "\\Мирвель.lnk";
};

TEST_F(Installer, SilentInstallPutsTheProgramsTheShortcutAndTheEntryInPlace) {
  // Both ask Windows for an administrator's rights before they start.
  const std::string elevated = "level=\"requireAdministrator\"";
  EXPECT_NE(Manifest(test::HostPath(MIRVEL_SETUP)).find(elevated), std::string::npos);
  ASSERT_EQ(Install(), 0u);
  EXPECT_NE(Manifest(folder_ + "\\uninstall.exe").find(elevated), std::string::npos);
  ULONGLONG bytes = 0;
  EXPECT_EQ(Names(folder_, &bytes), (std::vector<std::string>{"README.txt", "mirvel-check.exe",
                                                               "mirvel.exe", "uninstall.exe"}));
  const std::string program = folder_ + "\\mirvel.exe";
  EXPECT_GT(::ExtractIconExW(test::Wide(program).c_str(), -1, nullptr, nullptr, 0), 0u)
      << "the program's icon in its resources";

  const Shortcut shortcut = ReadShortcut(shortcut_);
  EXPECT_EQ(shortcut.target, program);
  EXPECT_EQ(shortcut.icon, program);
  EXPECT_EQ(shortcut.icon_index, 0);

  EXPECT_EQ(EntryText(L"DisplayName"), "Мирвель");
  EXPECT_EQ(EntryText(L"DisplayVersion"), MIRVEL_VERSION);
  EXPECT_EQ(EntryText(L"Publisher"), "Мирвель");
  EXPECT_EQ(EntryText(L"DisplayIcon"), program + ",0");
  EXPECT_EQ(EntryText(L"InstallLocation"), folder_);
  EXPECT_EQ(EntryText(L"UninstallString"), "\"" + folder_ + "\\uninstall.exe\"");
  EXPECT_EQ(EntryText(L"QuietUninstallString"), "\"" + folder_ + "\\uninstall.exe\" /S");
  EXPECT_NEAR(double(EntryNumber(L"EstimatedSize")), double(bytes / 1024), 4.0);

  // The installed check checks a tree.
  TempDir control, copy;
  control.Write("Отчёт\\a.txt", "данные");
  copy.Write("Отчёт\\a.txt", "данные");
  const std::wstring check = test::Wide(folder_ + "\\mirvel-check.exe");
  Ran ran = test::Run(check, {control.path(), copy.path()});
  EXPECT_EQ(ran.status, 0u) << ran.err;
  EXPECT_EQ(ran.out, "Сравнение закончено. ОК!\r\n");
  copy.Write("Отчёт\\a.txt", "другие");
  ran = test::Run(check, {"--all", control.path(), copy.path()});
  EXPECT_EQ(ran.status, 1u) << ran.err;
  EXPECT_EQ(ran.out, "differs\tОтчёт\\a.txt\r\n");
}

// The uninstaller takes the programs, itself, the list the program left in
// its folder, the shortcut and the entry: nothing of the installation stays.
TEST_F(Installer, SilentUninstallLeavesNothingOfIt) {
  ASSERT_EQ(Install(), 0u);
  const HANDLE tree = ::CreateFileW(test::Wide(folder_ + "\\TREE.DAT").c_str(), GENERIC_WRITE, 0,
                                    nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(tree, INVALID_HANDLE_VALUE);
  ::CloseHandle(tree);
  Uninstall();
  EXPECT_FALSE(test::Exists(folder_));
  EXPECT_FALSE(test::Exists(shortcut_));
  EXPECT_FALSE(KeyExists());
}

// What the installer did not put there stays, and so its folder.
TEST_F(Installer, UninstallLeavesWhatItDidNotInstall) {
  ASSERT_EQ(Install(), 0u);
  const std::string notes = folder_ + "\\notes.txt";
  const HANDLE file = ::CreateFileW(test::Wide(notes).c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_NEW, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  ::CloseHandle(file);
  Uninstall();
  EXPECT_EQ(Names(folder_), std::vector<std::string>{"notes.txt"});
  EXPECT_FALSE(test::Exists(shortcut_));
  EXPECT_FALSE(KeyExists());
}

// A running Мирвель, as its single-instance mutex shows it: a silent setup
// changes nothing and fails, a silent uninstall leaves everything; once it
// is closed both do their work.
TEST_F(Installer, ARunningProgramIsLeftAsItIsUntilClosed) {
  ASSERT_EQ(Install(), 0u);
  const std::string read_me = folder_ + "\\README.txt";
  const TempDir older;
  ASSERT_TRUE(::CopyFileW(test::Wide(older.Write("README.txt", "старый")).c_str(),
                          test::Wide(read_me).c_str(), FALSE));
  const std::vector<std::string> installed = Names(folder_);
  const HANDLE running = ::CreateMutexW(nullptr, FALSE, L"Local\\Mirvel.SingleInstance");
  ASSERT_NE(running, nullptr);
  EXPECT_EQ(Install(), DWORD{ERROR_SHARING_VIOLATION});
  EXPECT_TRUE(test::ReadFile(read_me) == "старый") << "the old file was replaced";
  Uninstall();
  EXPECT_EQ(Names(folder_), installed);
  EXPECT_TRUE(test::Exists(shortcut_));
  EXPECT_TRUE(KeyExists());
  ::CloseHandle(running);

  EXPECT_EQ(Install(), 0u);
  EXPECT_FALSE(test::ReadFile(read_me) == "старый") << "the old file stayed";
  Uninstall();
  EXPECT_FALSE(test::Exists(folder_));
  EXPECT_FALSE(test::Exists(shortcut_));
  EXPECT_FALSE(KeyExists());
}

// Installed again into another folder, the installation moves: the first
// copy goes with the folders it made, the shortcut and the entry follow. The
// uninstaller removes the folders the installer made and no other.
TEST_F(Installer, AnotherFolderMovesTheInstallation) {
  TempDir place;
  const std::string tools = place / "Tools";
  const std::string made = tools + "\\Мирвель";
  const std::string existing = place.MakeDir("Программы");
  ASSERT_EQ(Install(), 0u);
  struct Move {
    std::string from, to;
    std::vector<std::string> gone;  // folders the move takes away
  };
  for (const Move& move : {Move{folder_, made, {folder_}}, Move{made, existing, {tools}}}) {
    SCOPED_TRACE(move.to);
    ASSERT_EQ(Install(move.to), 0u);
    for (const std::string& folder : move.gone) EXPECT_FALSE(test::Exists(folder));
    EXPECT_EQ(Names(move.to), (std::vector<std::string>{"README.txt", "mirvel-check.exe",
                                                         "mirvel.exe", "uninstall.exe"}));
    EXPECT_EQ(ReadShortcut(shortcut_).target, move.to + "\\mirvel.exe");
    EXPECT_EQ(EntryText(L"InstallLocation"), move.to);
  }
  Uninstall(existing);
  EXPECT_TRUE(Names(existing).empty());
  EXPECT_TRUE(test::Exists(existing));
  EXPECT_FALSE(test::Exists(shortcut_));
  EXPECT_FALSE(KeyExists());

  // Made by the installer, the folders go, up to the one that was there.
  ASSERT_EQ(Install(made), 0u);
  Uninstall(made);
  EXPECT_FALSE(test::Exists(tools));
  EXPECT_EQ(Names(place.path()), std::vector<std::string>{"Программы"});
}

}  // namespace
}  // namespace mirvel
