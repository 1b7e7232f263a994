// The engine on Windows: what differs from POSIX, run as a Windows program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <windows.h>
#include <winioctl.h>

#include "compare/file_compare.h"
#include "compare/list_file.h"
#include "compare/run.h"
#include "compare/system/native_fs.h"
#include "compare/system/windows_text.h"
#include "compare/tree_listing.h"
#include "startup/app_folder.h"
#include "tests/support/win_fixture.h"

namespace mirvel {
namespace {

using test::TempDir;

// "Привет" and "ё" in code page 1251.
constexpr char kPrivet1251[] = "\xCF\xF0\xE8\xE2\xE5\xF2";
// The expected list is compared byte for byte, so its Russian names are spelt as one byte per
// letter; the UTF-8 literals used for the files themselves take two.
constexpr char kYo1251[] = "\xB8";

// The list a listing of root writes, as bytes.
std::string ListOf(const std::string& root, const TempDir& list_folder,
                   std::optional<ListingError>* failure = nullptr) {
  // The name is fixed, so several calls with one list_folder write the same file in turn, and the
  // text returned belongs to the latest listing.
  const std::string list = list_folder / "TREE.DAT";
  auto result = BuildTree(root, list);
  // A caller that passes failure gets the result to judge for itself, whatever it is. Without it a
  // listing error fails the test here and shows the path at fault.
  if (failure != nullptr) *failure = result;
  else EXPECT_FALSE(result) << result->path;
  // A list that was not created reads as an empty text, so the caller's comparison fails with a
  // plain difference instead of a read of a missing file.
  return test::Exists(list) ? test::ReadFile(list) : std::string{};
}


// Makes one whole run, from listing control to comparing it with controlled, and hands back its
// result. A successful run removes the list and one that finds a file missing leaves it, so tests
// can call this repeatedly with the same list path.
RunResult Check(const std::string& control, const std::string& controlled, const std::string& list) {
  RunHost quiet;
  return ComparisonRun(quiet, {control, controlled}, list).Execute();
}

// The process's current folder, put back at the end of a scope.
class CurrentFolderKept {
 public:
  // The current folder belongs to the whole process, so a test that moved it and left it there
  // would change what relative paths mean in the tests after it. Declare this object after the
  // TempDir the test moves into: it is then destroyed first, and the process has left the folder
  // before TempDir's own destructor runs. Windows does not remove a folder that is a process's
  // current one.
  CurrentFolderKept() { ::GetCurrentDirectoryW(MAX_PATH, before_); }
  ~CurrentFolderKept() { ::SetCurrentDirectoryW(before_); }
  // A copy would put the folder back a second time, at the end of some other scope.
  CurrentFolderKept(const CurrentFolderKept&) = delete;
  CurrentFolderKept& operator=(const CurrentFolderKept&) = delete;

 private:
  wchar_t before_[MAX_PATH] = {};
};

// A root takes no separator before a name; "C:" is the drive's root folder
// too, but takes one. After a device prefix "T:" alone is the volume.
// Whether "\" is a drive's root depends on the current folder: below.
TEST(WindowsPaths, Roots) {
  // root says whether a name can be joined on directly, drive_root whether the path is a drive's
  // root folder. The two part only for "C:": joined without a separator it would give "C:a", which
  // is relative to the drive's current folder and is a row of its own below.
  struct Case {
    const char* path;
    bool root;
    bool drive_root;
  } cases[] = {{"C:\\", true, true},
               {"d:/", true, true},
               {"C:", false, true},
               {"\\\\?\\T:\\", true, true},
               {"//?/T:/", true, true},
               {"\\\\.\\T:\\", true, true},
               {"\\\\?\\T:", false, false},
               {"C:a", false, false},
               {"C:\\a", false, false},
               {"\\\\?\\T:\\a", false, false},
               {"\\\\server\\share", false, false},
               {"", false, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(native::IsRoot(c.path), c.root) << c.path;
    EXPECT_EQ(native::IsDriveRoot(c.path), c.drive_root) << c.path;
  }
}

// A spelling whose full path is a drive's root names that root, as the
// current folders make it: the system's folders there are passed over.
// Joined to a name it keeps its separator, as its letters ask.
TEST(WindowsPaths, ASpellingWhoseFullPathIsADrivesRootIsOne) {
  // dir comes before kept so that the current folder is restored before dir goes.
  TempDir dir;
  const CurrentFolderKept kept;
  // The first two characters, such as "C:". The rows below are built on them, so a temporary
  // folder on a network share stops the test at the next line.
  const std::string drive = dir.path().substr(0, 2);
  ASSERT_EQ(drive[1], ':') << dir.path();
  struct Case {
    std::string path;
    bool drive_root;
  };
  // Checks two answers that must agree: a drive's root has system folder names to pass over, and a
  // path that is not one has none.
  const auto expect = [](const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      EXPECT_EQ(native::IsDriveRoot(c.path), c.drive_root) << c.path;
      EXPECT_EQ(native::SystemRootNames(c.path).empty(), !c.drive_root) << c.path;
    }
  };
  // First round, with dir as the current folder. "." and the drive with "." after it both mean
  // dir, so they are no root, while a leading "\" starts at the root of the current drive wherever
  // dir lies. The test makes no folder named sub: ".." has to cancel it in the text of the path.
  ASSERT_TRUE(::SetCurrentDirectoryW(test::Wide(dir.path()).c_str()));
  expect({{drive + "\\sub\\..", true},
          {drive + "/sub/../", true},
          {drive + "\\.", true},
          {"\\", true},
          {"\\sub\\..", true},
          {"//./" + drive + "/sub/..", true},
          {drive + ".", false},  // its current folder, dir
          {".", false},
          {drive + "\\sub", false},
          {drive + "\\ ", false},  // the folder " ", as the listing opens it
          {"\\\\?\\" + drive + "\\sub\\..", false}});  // taken as it is
  // Second round, with the drive's root as the current folder. The same "." and drive-with-dot
  // spellings now turn true, which shows that the answer is worked out from the current folder at
  // the time of the call and cannot be kept across a change of folder.
  ASSERT_TRUE(::SetCurrentDirectoryW(test::Wide(drive + "\\").c_str()));
  expect({{drive + ".", true}, {".", true}, {"sub\\..", true}, {"sub", false}});
  // These name the drive's root and still need a separator before a name. Without one, "C:." and
  // "a" would join to "C:.a", a different file.
  for (const std::string& path : {drive + ".", drive + "\\sub\\..", std::string(".")}) {
    EXPECT_FALSE(native::IsRoot(path)) << path;
  }
  // "\" already ends in its separator. A second one would make "\\name", which Windows reads as
  // the start of a server path.
  EXPECT_TRUE(native::IsRoot("\\"));
}

// The "\\?\" prefix turns off Windows' own reading of a path. That is what lets "nul" and
// "con.txt" be files and keeps the last dot or blank of a name, but it also means that forward
// slashes, doubled separators, "." and ".." must be resolved before the prefix is put on.
// "C:/a//b/" loses its last slash on the way, whereas "C:\" keeps it, being the root. A server
// path takes "UNC\" in place of its two leading backslashes.
TEST(WindowsPaths, TheLongFormKeepsEveryName) {
  struct Case {
    const char* path;
    const wchar_t* wide;
  } cases[] = {
      {"C:\\a\\b", L"\\\\?\\C:\\a\\b"},
      {"C:/a//b/", L"\\\\?\\C:\\a\\b"},
      {"C:\\a\\.\\x\\..\\b", L"\\\\?\\C:\\a\\b"},
      {"C:\\", L"\\\\?\\C:\\"},
      {"C:\\t\\nul", L"\\\\?\\C:\\t\\nul"},
      {"C:\\t\\con.txt", L"\\\\?\\C:\\t\\con.txt"},
      {"C:\\t\\dot.", L"\\\\?\\C:\\t\\dot."},
      {"C:\\t\\blank ", L"\\\\?\\C:\\t\\blank "},
      {"\\\\server\\share\\x", L"\\\\?\\UNC\\server\\share\\x"},
      {"C:\\Пути\\ё", L"\\\\?\\C:\\\u041f\u0443\u0442\u0438\\\u0451"},
  };
  for (const Case& c : cases) EXPECT_EQ(test::LongPath(c.path), c.wide) << c.path;
}

// Three kinds of relative path, each resolved before the prefix goes on. With dir at "C:\t\x1",
// "sub\nul" and "C:sub" both start at "C:\t\x1", but "\x" starts at "C:\", the first three
// characters of dir.
TEST(WindowsPaths, RelativePathsStartAtTheCurrentDirectory) {
  TempDir dir;
  // Destroyed before dir, so the process no longer stands in the folder when dir is cleaned up.
  const CurrentFolderKept kept;
  ASSERT_TRUE(::SetCurrentDirectoryW(test::Wide(dir.path()).c_str()));
  const std::wstring here = test::LongPath(dir.path());
  EXPECT_EQ(test::LongPath("sub\\nul"), here + L"\\sub\\nul");
  // A drive letter without a separator means that drive's current folder, here dir, and not the
  // drive's root.
  EXPECT_EQ(test::LongPath(dir.path().substr(0, 2) + "sub"), here + L"\\sub");
  EXPECT_EQ(test::LongPath("\\x"), L"\\\\?\\" + test::Wide(dir.path().substr(0, 3)) + L"x");
}

TEST(WindowsPaths, BytesThatAreNotUtf8AreRefused) {
  std::wstring wide;
  // C0 AF is an overlong form of "/". A lenient decoder would turn it into a separator and lead to
  // another path.
  EXPECT_EQ(native::win::Wide("C:\\\xC0\xAF", wide), std::errc::illegal_byte_sequence);
  native::ReadOnlyFile file;
  // Open gives back an error, so true means that it failed. The bad byte has to stop the path here
  // too, not only in the converter.
  EXPECT_TRUE(file.Open("C:\\\xFF.txt"));
}

// Nothing is replaced either way: what is not well formed is refused.
TEST(WindowsText, TheConverterRefusesWhatIsNotWellFormed) {
  // A high surrogate alone, a low one between letters, a high one at the end, and a pair in the
  // wrong order. The second literal is split because "b" is a hex digit and would otherwise be
  // read as part of the escape.
  const std::wstring lone[] = {L"\xD800", L"a\xDC00" L"b", L"x\xDBFF", L"\xDC00\xD800"};
  for (const std::wstring& wide : lone) {
    // Starts with old content to show that a failed conversion empties its output, so a caller
    // that overlooks the error does not go on with an earlier text.
    std::string text = "stale";
    EXPECT_EQ(native::win::Utf8(wide, text), std::errc::illegal_byte_sequence);
    EXPECT_EQ(text, "");
  }
  // A byte that UTF-8 has no use for, an overlong "/", a surrogate written as three bytes, and a
  // three-byte character cut off after two.
  const std::string bad[] = {"\xFF", "a\xC0\xAF", "\xED\xA0\x80", "\xE2\x80"};
  for (const std::string& text : bad) {
    std::wstring wide = L"stale";
    EXPECT_EQ(native::win::Wide(text, wide), std::errc::illegal_byte_sequence);
    EXPECT_EQ(wide, L"");
  }
  // A pair of surrogates is one character.
  std::string text;
  // D83D DE00 is U+1F600: 10000 + (3D shifted left by ten bits, F400) + 200, in hex. It becomes
  // four UTF-8 bytes and U+0451 becomes two, and converting back must give the same code units.
  ASSERT_FALSE(native::win::Utf8(L"\xD83D\xDE00 \x0451", text));
  EXPECT_EQ(text, "\xF0\x9F\x98\x80 \xD1\x91");
  std::wstring wide;
  ASSERT_FALSE(native::win::Wide(text, wide));
  EXPECT_EQ(wide, L"\xD83D\xDE00 \x0451");
}

// The folder is the file's path up to and including its last backslash. A program in a drive's
// root therefore gives "D:\", and a file name can be joined on without asking whether a separator
// is needed.
TEST(WindowsPaths, FolderOfTheExecutableEndsWithOneBackslash) {
  struct Case {
    const char* file;
    const char* folder;
  } cases[] = {{"C:\\Tools\\mirvel.exe", "C:\\Tools\\"},
               {"D:\\mirvel.exe", "D:\\"},
               {"\\\\server\\share\\mirvel.exe", "\\\\server\\share\\"}};
  for (const Case& c : cases) EXPECT_EQ(FolderOf(c.file), c.folder) << c.file;

  wchar_t self[MAX_PATH];
  // A null module means the running program. The call returns the length without the terminator,
  // which is how the string is cut from the buffer below.
  const DWORD n = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  const std::string folder = AppFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '\\');
  // Ties the test to the program's file name: if the test executable is renamed, this literal must
  // follow.
  EXPECT_EQ(test::Wide(folder) + L"mirvel_win_tests.exe", std::wstring(self, n));
}

TEST(WindowsFolders, WritableFolderStateFolderAndMadeFolders) {
  TempDir dir;
  const std::string file = dir.Write("f.txt");
  // Writable means an existing folder that takes files: a missing path and the path of a file both
  // give false, not an error.
  EXPECT_TRUE(FolderWritable(dir.path()));
  EXPECT_FALSE(FolderWritable(dir / "missing"));
  EXPECT_FALSE(FolderWritable(file));

  wchar_t local[MAX_PATH + 1];
  // local and n are kept to the end of the test, because the variable is changed below and then
  // set back from them. Zero would mean that it is not set or is empty.
  const DWORD n = ::GetEnvironmentVariableW(L"LOCALAPPDATA", local, MAX_PATH + 1);
  ASSERT_GT(n, 0u);
  EXPECT_EQ(StateFolder(), AddSlash(test::Utf8(std::wstring_view(local, n))) + "Mirvel\\");

  // A state folder is made with every folder above it.
  const std::string state = dir / "Состояние\\Mirvel\\";
  // The preferred folder does not exist and so counts as not writable, which makes the choice fall
  // on the state folder.
  EXPECT_EQ(ListPlace(dir / "missing\\", FolderWritable(dir / "missing"), state), state);
  // Changes the environment of the whole process. Between this line and the one that restores it,
  // use EXPECT and not ASSERT: an early return would leave later tests with a state folder inside
  // a removed directory.
  ASSERT_TRUE(::SetEnvironmentVariableW(L"LOCALAPPDATA", test::Wide(dir / "Состояние").c_str()));
  // The same choice made from the real environment: the missing folder is passed over and the list
  // goes under the changed LOCALAPPDATA.
  EXPECT_EQ(WindowListPath(dir / "missing\\", "", ""), state + "TREE.DAT");
  ::SetEnvironmentVariableW(L"LOCALAPPDATA", std::wstring(local, n).c_str());
  // The test itself makes neither "Состояние" nor "Mirvel" inside it, so finding the inner one
  // shows that both were made.
  EXPECT_TRUE(test::Exists(state));
}

TEST(WindowsFolders, PrivateTemporaryFolderIsMirvelInTheUsersTemp) {
  wchar_t temp[MAX_PATH + 1];
  // Like the environment call, it returns the length without the terminator, and zero on failure.
  const DWORD n = ::GetTempPathW(MAX_PATH + 1, temp);
  ASSERT_GT(n, 0u);
  EXPECT_EQ(PrivateTemporaryFolder(),
            AddSlash(test::Utf8(std::wstring_view(temp, n))) + "Mirvel\\");

  TempDir dir;
  const std::string folder = dir / "Mirvel\\";
  // Making a folder that is already there counts as success, so the call can be repeated. A file
  // of that name is a failure, and so is a missing parent: unlike the state folder, this one is
  // not made together with the folders above it.
  EXPECT_TRUE(MakeOwnFolder(folder));
  EXPECT_TRUE(test::Exists(folder));
  EXPECT_TRUE(MakeOwnFolder(folder));  // already there
  EXPECT_FALSE(MakeOwnFolder(dir.Write("file")));
  EXPECT_FALSE(MakeOwnFolder(dir / "missing\\Mirvel\\"));
}

// The listing's order is the UTF-16 code units of the names: U+10000 and
// above (surrogates, D800..DFFF) before U+E000..U+FFFF.
TEST(WindowsListing, NamesInUtf16Order) {
  // As code units the names begin with 0042, 0061, 0451, D83D and FF21. The last two are the
  // telling ones: sorted by their UTF-8 bytes, EF would come before F0 and they would change
  // places.
  const std::vector<std::string> sorted = {"B", "a", "\xD1\x91",  // ё
                                           "\xF0\x9F\x98\x80",    // U+1F600
                                           "\xEF\xBC\xA1"};       // U+FF21
  // Starts from the reverse order, so a sort that moved nothing could not pass.
  std::vector<std::string> names(sorted.rbegin(), sorted.rend());
  std::sort(names.begin(), names.end(), native::NameBefore);
  EXPECT_EQ(names, sorted);
}

TEST(WindowsListing, TheListIsInTheAnsiCodePageWithCrLf) {
  // The expected bytes hold for code page 1251 alone, so under another one the test stops here
  // instead of reporting a puzzling difference.
  ASSERT_EQ(::GetACP(), 1251u) << "run with LANG=ru_RU.UTF-8";
  TempDir tree, list;
  tree.Write("Привет\\ё.txt", "1");
  tree.Write("sub\\deep\\d.txt", "2");
  tree.Write("a.txt", "3");
  // The root is listed below with a backslash added, and the expected lines still have one
  // separator after it. They also show the order: a folder's subfolders come before its own files,
  // so a.txt is last, and "sub" (0073) precedes "Привет" (041F).
  const std::string root = tree.path();
  EXPECT_EQ(ListOf(root + "\\", list),
            root + "\\sub\\deep\\d.txt\r\n" + root + "\\" + kPrivet1251 + "\\" + kYo1251 +
                ".txt\r\n" + root + "\\a.txt\r\n");
}

// The round trip of the previous test: the names are written to the list in 1251 and must be
// turned back into the same Unicode names to be found in both trees.
TEST(WindowsListing, TheListIsReadBackFromTheCodePage) {
  TempDir tree, copy, list;
  for (const TempDir* dir : {&tree, &copy}) dir->Write("Привет\\ё.txt", "same");
  const RunResult result = Check(tree.path(), copy.path(), list / "TREE.DAT");
  EXPECT_EQ(result.outcome, RunOutcome::kSuccess) << result.last_word;
  EXPECT_EQ(result.processed, 1u);
}

// A name the code page cannot hold is neither skipped nor written as "?"
// nor as a look-alike: it is left out of the list, held at its place, a
// folder's files each so, and compared there. The private list holds it in
// UTF-8.
TEST(WindowsListing, ANameOutsideTheCodePageIsComparedAtItsPlace) {
  // The third name puts the foreign letters in a folder, so the file is left out on account of its
  // folder though "x.txt" itself would fit.
  for (const std::string name : {"日本.txt", "\xC3\xBC.txt" /* ü, best fit u */, "日本\\x.txt"}) {
    SCOPED_TRACE(name);
    TempDir tree, copy, list;
    tree.Write("a.txt");
    tree.Write(name);
    copy.Write("a.txt");
    // The copy's content differs, so the first run below can end in a mismatch only if the
    // unlisted file was really compared.
    copy.Write(name, "other");
    const std::string unheld = tree / name;
    // The written list holds just the name that fits, with no trace of the other.
    EXPECT_EQ(ListOf(tree.path(), list), tree / "a.txt" + "\r\n");
    {
      // This block must end before the runs below, which write a list at the same path.
      ListedFile lines;  // holds the list open until the block ends
      ASSERT_FALSE(BuildTree(tree.path(), list / "TREE.DAT", {}, &lines));
      ASSERT_EQ(lines.gaps.size(), 1u);
      EXPECT_EQ(lines.gaps[0].path, unheld);
      // after is the number of listed files that come before the gap. "a.txt" sorts before the
      // other two file names, giving 1; files in a folder come before the root's own files, so
      // "日本\x.txt" stands ahead of "a.txt" and gives 0.
      EXPECT_EQ(lines.gaps[0].after, name.find('\\') == std::string::npos ? 1u : 0u);
      EXPECT_EQ(lines.gaps[0].fault, NameFault::kOutsideCodePage);
    }

    RunResult result = Check(tree.path(), copy.path(), list / "TREE.DAT");
    EXPECT_EQ(result.outcome, RunOutcome::kMismatch);
    // Cutting off the tree's path leaves the relative name with its leading backslash, such as
    // "\日本.txt", which is how the message shows it in brackets.
    EXPECT_NE(result.last_word.find("[" + unheld.substr(tree.path().size()) +
                                    "]\nКоличество обработанных файлов - ("),
              std::string::npos)
        << result.last_word;
    // Compared with itself the tree matches, and the name is still reported in unlisted: success
    // does not hide that the list lacks it.
    result = Check(tree.path(), tree.path(), list / "TREE.DAT");
    EXPECT_EQ(result.outcome, RunOutcome::kSuccess) << result.last_word;
    EXPECT_EQ(result.unlisted.size(), 1u);

    RunHost quiet;
    RunOptions any_name;
    // In this form the name fits into the list, so the file is checked as an ordinary entry. The
    // list is gone after success, as with the other form.
    any_name.list_form = ListForm::kPrivate;
    EXPECT_EQ(ComparisonRun(quiet, {tree.path(), tree.path()}, list / "PRIVATE", 0, any_name)
                  .Execute()
                  .outcome,
              RunOutcome::kSuccess);
    EXPECT_FALSE(test::Exists(list / "PRIVATE"));
  }
}

// A name that is no well-formed UTF-16 has no text: its directory cannot be
// listed, and the check is not made.
TEST(WindowsListing, ANameWithALoneSurrogateStopsTheCheck) {
  TempDir tree, list;
  tree.Write("a.txt");
  // Made with the system call because the test helpers take names as UTF-8, which has no form for
  // a lone surrogate.
  const HANDLE file = ::CreateFileW((test::LongPath(tree.path()) + L"\\b\xD800.txt").c_str(),
                                    GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) GTEST_SKIP() << "no such name can be made here";
  ::CloseHandle(file);
  native::DirectoryEntries entries;
  // The whole directory is refused. Leaving out the one name would let a file go unchecked without
  // a word.
  EXPECT_EQ(native::ReadDirectory(tree.path(), entries), std::errc::illegal_byte_sequence);

  // Both sides are the same folder, so no difference between trees can be behind the result. The
  // message names the directory, since the file's own name cannot be put into text.
  const RunResult result = Check(tree.path(), tree.path(), list / "TREE.DAT");
  EXPECT_EQ(result.outcome, RunOutcome::kTrouble);
  EXPECT_NE(result.last_word.find(tree.path()), std::string::npos) << result.last_word;
}

TEST(WindowsListing, ReservedNamesAreListedAndCompared) {
  // Kept in the listing's order, because the expected list is built by going through them. Each
  // file holds its own name, so if "dot." were opened as "dot", or "nul" as the device, the
  // contents would not fit.
  const std::vector<std::string> names = {"aux.c", "com1", "con", "dot.", "nul", "trail "};
  TempDir tree, copy, list;
  for (const std::string& name : names) {
    tree.Write("d\\" + name, name);
    copy.Write("d\\" + name, name);
  }
  std::string expected;
  for (const std::string& name : names) expected += tree.path() + "\\d\\" + name + "\r\n";
  EXPECT_EQ(ListOf(tree.path(), list), expected);
  EXPECT_EQ(Check(tree.path(), copy.path(), list / "TREE.DAT").outcome, RunOutcome::kSuccess);

  // Same length, other letters. If "nul" led to the device, both sides would read as empty and
  // this change would go unseen.
  copy.Write("d\\nul", "NUL");
  const RunResult result = Check(tree.path(), copy.path(), list / "TREE.DAT");
  EXPECT_EQ(result.outcome, RunOutcome::kMismatch);
  EXPECT_NE(result.last_word.find("[\\d\\nul]"), std::string::npos) << result.last_word;
}

TEST(WindowsListing, HiddenAndSystemFilesAreListed) {
  TempDir tree, list;
  const std::string file = tree.Write("hidden.sys", "x");
  // Set after the file is written, since a read-only file cannot be opened for writing. None of
  // the three attributes may keep it off the list.
  ASSERT_TRUE(::SetFileAttributesW(test::Wide(file).c_str(),
                                   FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                       FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(ListOf(tree.path(), list), file + "\r\n");
}

TEST(WindowsListing, PathsLongerThanMaxPathAreListedAndCompared) {
  // Five names of 60 and four separators make 304 characters, well past MAX_PATH (260), while each
  // name alone stays within what a file system allows.
  const std::string name(60, 'n');
  const std::string deep = name + "\\" + name + "\\" + name + "\\" + name + "\\" + name;
  TempDir tree, copy, list;
  const std::string file = tree.Write(deep + "\\f.txt", "long");
  copy.Write(deep + "\\f.txt", "long");
  ASSERT_GT(file.size(), 300u);
  EXPECT_EQ(ListOf(tree.path(), list), file + "\r\n");
  EXPECT_EQ(Check(tree.path(), copy.path(), list / "TREE.DAT").outcome, RunOutcome::kSuccess);
  // The size is unchanged, so the mismatch can come only from reading the contents through the
  // long path.
  copy.Write(deep + "\\f.txt", "LONG");
  EXPECT_EQ(Check(tree.path(), copy.path(), list / "TREE.DAT").outcome, RunOutcome::kMismatch);
}

TEST(WindowsListing, ADriveRootTakesNoSecondBackslash) {
  // cmake/wine-run maps T: to an empty folder.
  const std::string root = "T:\\";
  // The test writes into the root of a real drive, so it runs only where T: is present as a fixed
  // drive.
  if (::GetDriveTypeW(L"T:\\") != DRIVE_FIXED) GTEST_SKIP() << "no test drive T: here";
  TempDir copy, list;
  const std::wstring sub = test::LongPath(root + "SUB");
  // No TempDir covers T:, so this removes the two entries when the test ends, also when an ASSERT
  // returns early. Left behind, they would show up in a later listing of the root.
  struct Tidy {
    std::wstring a, sub;
    ~Tidy() { test::RemoveAll(a), test::RemoveAll(sub); }
  } tidy{test::LongPath(root + "a.txt"), sub};
  // A folder left by an interrupted run is accepted; the files in it are overwritten by
  // CREATE_ALWAYS below.
  ASSERT_TRUE(::CreateDirectoryW(sub.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS);
  for (const auto& [path, content] : {std::pair{"a.txt", "1"}, std::pair{"SUB\\b.txt", "2"}}) {
    const HANDLE file = ::CreateFileW(test::LongPath(root + path).c_str(), GENERIC_WRITE, 0, nullptr,
                                      CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ::WriteFile(file, content, 1, &written, nullptr);
    ::CloseHandle(file);
    copy.Write(path, content);
  }
  EXPECT_EQ(ListOf(root, list), root + "SUB\\b.txt\r\n" + root + "a.txt\r\n");
  // T: alone is the drive's root folder, whatever the drive's current folder.
  EXPECT_EQ(ListOf("T:", list), "T:\\SUB\\b.txt\r\nT:\\a.txt\r\n");
  // The list keeps the root as it was spelt, prefix included, and just adds the names.
  EXPECT_EQ(ListOf("\\\\?\\T:\\", list), "\\\\?\\T:\\SUB\\b.txt\r\n\\\\?\\T:\\a.txt\r\n");
  // Every spelling of the root checks the root folder, not the volume.
  TempDir damaged;
  // Differs from the drive in SUB\b.txt alone, so a mismatch shows that the run went down into the
  // subfolder.
  damaged.Write("a.txt", "1");
  damaged.Write("SUB\\b.txt", "x");
  for (const char* spelling : {"T:", "T:\\", "t:/", "\\\\?\\T:\\", "//?/T:/", "\\\\.\\T:\\"}) {
    const RunResult same = Check(spelling, copy.path(), list / "TREE.DAT");
    EXPECT_EQ(same.outcome, RunOutcome::kSuccess) << spelling << ": " << same.last_word;
    // Success alone would not prove that the right folder was read; the count shows that both
    // files were compared.
    EXPECT_EQ(same.processed, 2u) << spelling;
    EXPECT_EQ(Check(spelling, damaged.path(), list / "TREE.DAT").outcome, RunOutcome::kMismatch)
        << spelling;
  }
  // Both ways of naming the controlled root join with one backslash.
  for (const std::string& controlled : {copy.path(), copy.path() + "\\"}) {
    const RunResult result = Check(root, controlled, list / "TREE.DAT");
    EXPECT_EQ(result.outcome, RunOutcome::kSuccess) << result.last_word;
  }
}

// Makes link a junction to target (an absolute path); false when the file
// system will not.
bool MakeJunction(const std::string& link, const std::string& target) {
  // A junction is an ordinary empty directory that is then given reparse data, so the directory
  // comes first. A link that already exists also gives false.
  if (!::CreateDirectoryW(test::LongPath(link).c_str(), nullptr)) return false;
  // Backup semantics are needed to open a directory at all. The reparse flag opens the directory
  // itself, not what a link in it may lead to.
  const HANDLE handle = ::CreateFileW(test::LongPath(link).c_str(), GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                      nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const std::wstring substitute = L"\\??\\" + test::Wide(target);
  const std::wstring print = test::Wide(target);
  // REPARSE_DATA_BUFFER's mount point form.
  std::vector<char> buffer(8 + 8 + (substitute.size() + print.size() + 2) * 2);
  // Writes one 16-bit field at a byte offset. The buffer starts zeroed, so the reserved field at
  // bytes 6 and 7 needs no write.
  auto put16 = [&](std::size_t at, std::size_t value) {
    const auto v = static_cast<USHORT>(value);
    std::memcpy(buffer.data() + at, &v, 2);
  };
  const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
  std::memcpy(buffer.data(), &tag, 4);
  // Lengths and offsets are in bytes, and offsets count from byte 16, where the names begin. For
  // the target "C:\t" the print name has 4 characters and the substitute 8: the buffer is 16 + (8
  // + 4 + 2) * 2 = 44 bytes, the data length 36, the substitute's length 16, the print name's
  // offset 18 and its length 8.
  put16(4, buffer.size() - 8);                       // ReparseDataLength
  put16(8, 0);                                       // SubstituteNameOffset
  put16(10, substitute.size() * 2);                  // SubstituteNameLength
  put16(12, (substitute.size() + 1) * 2);            // PrintNameOffset
  put16(14, print.size() * 2);                       // PrintNameLength
  // Both names are copied with their terminators, which the length fields leave out but the print
  // name's offset allows for.
  std::memcpy(buffer.data() + 16, substitute.c_str(), (substitute.size() + 1) * 2);
  std::memcpy(buffer.data() + 16 + (substitute.size() + 1) * 2, print.c_str(), (print.size() + 1) * 2);
  DWORD returned = 0;
  const BOOL made = ::DeviceIoControl(handle, FSCTL_SET_REPARSE_POINT, buffer.data(),
                                      static_cast<DWORD>(buffer.size()), nullptr, 0, &returned,
                                      nullptr);
  ::CloseHandle(handle);
  return made != 0;
}

TEST(WindowsListing, AJunctionLoopIsWalkedOnce) {
  TempDir tree, other, list;
  tree.Write("a.txt", "1");
  tree.Write("sub\\b.txt", "2");
  if (!MakeJunction(tree / "sub\\loop", tree.path())) {
    GTEST_SKIP() << "this file system makes no junctions (error " << ::GetLastError()
                 << "); LinkLoopIsWalkedOnce stands in";
  }
  other.Write("c.txt", "3");
  // The first junction could be made, so a refusal now is a failure and no reason to skip.
  ASSERT_TRUE(MakeJunction(tree / "sub\\to-other", other.path()));
  // The loop leads back onto the chain and is left; the other junction is
  // entered like a directory.
  EXPECT_EQ(ListOf(tree.path(), list),
            tree / "sub\\to-other\\c.txt\r\n" + tree / "sub\\b.txt\r\n" + tree / "a.txt\r\n");
}

// A junction to a folder listed already: the copy that lacks it has one
// record for the folder; one that holds another folder there is compared
// at the junction's path.
TEST(WindowsListing, AJunctionTheCopyLacksIsOneMissingFolder) {
  TempDir tree, copy, list;
  tree.Write("a\\f.txt", "1");
  copy.Write("a\\f.txt", "1");
  // z leads to its sibling a, which is listed before it. This is no loop, so the folder has to be
  // accounted for under both names.
  if (!MakeJunction(tree / "z", tree / "a")) {
    GTEST_SKIP() << "this file system makes no junctions (error " << ::GetLastError() << ")";
  }
  RunResult result = Check(tree.path(), copy.path(), list / "TREE.DAT");
  EXPECT_EQ(result.outcome, RunOutcome::kMissingInCopy);
  ASSERT_TRUE(result.finding);
  // The closing backslash marks a folder: the record is for z as a whole, not for z\f.txt.
  EXPECT_EQ(result.finding->relative, "z\\");
  // Gives the copy a plain folder z whose file differs; a\f.txt still matches, so the finding must
  // carry the junction's path.
  copy.Write("z\\f.txt", "2");
  result = Check(tree.path(), copy.path(), list / "TREE.DAT");
  EXPECT_EQ(result.outcome, RunOutcome::kMismatch);
  ASSERT_TRUE(result.finding);
  EXPECT_EQ(result.finding->relative, "z\\f.txt");
}

TEST(WindowsListing, LinkLoopIsWalkedOnceAndADanglingLinkLeftOut) {
  // The tree is not built here: its path comes from the MIRVEL_LINK_LOOP macro, and the test is
  // skipped where its loop link cannot be found.
  const std::string root = test::HostPath(MIRVEL_LINK_LOOP);
  if (!test::Exists(root + "\\sub\\loop")) GTEST_SKIP() << "no host links here";
  TempDir list;
  EXPECT_EQ(ListOf(root, list), root + "\\sub\\b.txt\r\n" + root + "\\a.txt\r\n");
}

TEST(WindowsFiles, AFileAnotherProgramWritesIsStillCompared) {
  TempDir tree;
  const std::string mine = tree.Write("mine.bin", std::string(12000, 'x'));
  const std::string theirs = tree.Write("theirs.bin", std::string(12000, 'x'));
  // Held open for writing, sharing reading and writing but not deleting:
  // the comparison asks for no more than that.
  const HANDLE held = ::CreateFileW(test::Wide(theirs).c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                    nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  // The handle above has write access, so Windows lets a second open through only if that one
  // shares writing too. An open that shared reading alone would fail here.
  EXPECT_EQ(FilesEqual(mine, theirs).result, Comparison::kEqual);
  ::CloseHandle(held);
  // Nothing stays open after a comparison: both can go at once.
  EXPECT_TRUE(::DeleteFileW(test::Wide(mine).c_str()));
  EXPECT_TRUE(::DeleteFileW(test::Wide(theirs).c_str()));
}

TEST(WindowsFiles, AFileLockedAgainstReadingCannotBeRead) {
  TempDir tree, copy, list;
  tree.Write("f.txt", "x");
  const std::string locked = copy.Write("f.txt", "x");
  // A share mode of zero shuts out further opens, even for reading, as long as the handle is held.
  const HANDLE held = ::CreateFileW(test::Wide(locked).c_str(), GENERIC_READ, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const FileComparison comparison = FilesEqual(tree / "f.txt", locked);
  EXPECT_EQ(comparison.result, Comparison::kUnreadable);
  // The locked file is the second argument, the controlled side, and the error must be laid to
  // that side.
  EXPECT_EQ(comparison.side, Side::kControlled);
  EXPECT_EQ(comparison.error, std::errc::device_or_resource_busy);
  const RunResult result = Check(tree.path(), copy.path(), list / "TREE.DAT");
  ::CloseHandle(held);
  // A file that cannot be read is trouble and not a mismatch: nothing is known about its contents.
  EXPECT_EQ(result.outcome, RunOutcome::kTrouble);
}

TEST(WindowsFiles, DirectoriesAndDevicesAreNoRegularFiles) {
  TempDir tree;
  tree.MakeDir("dir");
  // The NUL device can be opened much like a file, so a successful Open does not settle the
  // matter; IsRegular has to tell them apart.
  for (const std::string& path : {tree / "dir", std::string("\\\\.\\NUL")}) {
    native::ReadOnlyFile file;
    if (file.Open(path)) continue;  // refused outright is as good
    EXPECT_FALSE(file.IsRegular()) << path;
  }
}

TEST(WindowsFiles, ReadsAtAnOffset) {
  TempDir tree;
  const std::string path = tree.Write("f.bin", "0123456789");
  native::ReadOnlyFile file;
  ASSERT_FALSE(file.Open(path));
  EXPECT_TRUE(file.IsRegular());
  EXPECT_EQ(file.Size(), 10u);
  char buffer[8];
  std::size_t got = 0;
  // Three bytes are left from offset 7, so a buffer of eight gets "789". A short read is no error;
  // got says how much of the buffer holds data, and the rest must not be used.
  ASSERT_FALSE(file.ReadAt(7, buffer, sizeof buffer, got));
  EXPECT_EQ(std::string(buffer, got), "789");
  // Reading exactly at the end is no error either: zero bytes mark the end of the file.
  ASSERT_FALSE(file.ReadAt(10, buffer, sizeof buffer, got));
  EXPECT_EQ(got, 0u);
}

TEST(WindowsErrors, ReasonsAreUtf8AndMatchTheirConditions) {
  struct Case {
    DWORD code;
    std::errc condition;
  } cases[] = {{ERROR_FILE_NOT_FOUND, std::errc::no_such_file_or_directory},
               {ERROR_PATH_NOT_FOUND, std::errc::no_such_file_or_directory},
               {ERROR_ACCESS_DENIED, std::errc::permission_denied},
               {ERROR_SHARING_VIOLATION, std::errc::device_or_resource_busy},
               {ERROR_NO_UNICODE_TRANSLATION, std::errc::illegal_byte_sequence}};
  for (const Case& c : cases) {
    const std::error_code error(static_cast<int>(c.code), native::win::Category());
    // Compares a system code with a portable condition, which works through the category's own
    // mapping. Callers can thus test for one condition where Windows has several codes, as with
    // the first two rows.
    EXPECT_EQ(error, c.condition) << c.code;
    const std::string message = error.message();
    std::wstring wide;
    EXPECT_FALSE(message.empty());
    // Used as a check of the encoding: this converter refuses whatever is not well-formed UTF-8.
    EXPECT_FALSE(native::win::Wide(message, wide)) << "not UTF-8: " << message;
    // Windows ends its message texts with a line break, which would leave a gap in the program's
    // messages of several lines.
    EXPECT_NE(message.back(), '\n');
  }
}

// The C runtime's texts are English whatever the user reads: its codes are
// said in the program's own Russian, the system's in the system's words.
TEST(WindowsErrors, EveryReasonIsInTheUsersLanguage) {
  EXPECT_EQ(native::Reason(std::make_error_code(std::errc::not_a_directory)), "Это не каталог");
  for (const std::errc code :
       {std::errc::no_such_file_or_directory, std::errc::permission_denied,
        std::errc::too_many_files_open, std::errc::not_enough_memory, std::errc::no_space_on_device,
        std::errc::illegal_byte_sequence, std::errc::filename_too_long,
        std::errc::bad_file_descriptor, std::errc::file_exists, std::errc::io_error,
        std::errc::operation_not_supported}) {
    const std::error_code error = std::make_error_code(code);
    const std::string reason = native::Reason(error);
    EXPECT_NE(reason, error.message());
    // A byte with its top bit set is outside ASCII, as the letters of a Russian text in UTF-8 are;
    // an English text would have none.
    EXPECT_TRUE(std::any_of(reason.begin(), reason.end(), [](char c) { return c & 0x80; }))
        << reason;
  }
  // The same Windows code can arrive under the standard system category or under the program's
  // own. Both must give the same words.
  const std::error_code denied(ERROR_ACCESS_DENIED, std::system_category());
  EXPECT_EQ(native::Reason(denied), native::win::Category().message(ERROR_ACCESS_DENIED));
  const std::error_code own(ERROR_ACCESS_DENIED, native::win::Category());
  EXPECT_EQ(native::Reason(own), own.message());
}

// As the Linux build says it.
TEST(WindowsRun, AControlPathThatIsAFileIsNotADirectory) {
  TempDir tree, copy, list;
  const std::string file = tree.Write("a.txt", "x");
  const RunResult result = Check(file, copy.path(), list / "TREE.DAT");
  EXPECT_EQ(result.outcome, RunOutcome::kTrouble);
  // Compared whole, so the wording, the order of the parts and the line breaks are all fixed: what
  // failed, the path, the reason as Reason words it, and that no comparison was made.
  EXPECT_EQ(result.last_word, "Не удалось прочитать контрольный каталог\n" + file +
                                  "\nЭто не каталог\nСравнение не выполнено.");
}

TEST(WindowsRun, AMissingFileInTheCopyIsNamedAsMissing) {
  TempDir tree, copy, list;
  tree.Write("sub\\gone.txt", "x");
  const RunResult result = Check(tree.path(), copy.path(), list / "TREE.DAT");
  EXPECT_EQ(result.outcome, RunOutcome::kMissingInCopy) << result.last_word;
  // Unlike after a success, the list stays when the run has found something.
  EXPECT_TRUE(test::Exists(list / "TREE.DAT"));
}

// Windows names are case-blind: a list path in other letters, or with ".."
// in it, that leads into the control tree must not replace a file there.
TEST(WindowsRun, AListInsideTheControlTreeIsRefusedHoweverItIsSpelt) {
  TempDir tree;
  // This file plays the part of a control file that happens to bear the list's name. Its content
  // shows whether a run wrote over it.
  const std::string kept = tree.Write("Data\\TREE.DAT", "keep");
  tree.Write("Data\\sub\\a.txt", "a");
  std::string upper = kept;
  // The cast matters: bytes of a UTF-8 path can be negative as char, and toupper is undefined for
  // such values.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Three spellings of one file: as it is, in capitals, and by way of "sub\..". Comparing the
  // texts of the paths would catch only the first.
  for (const std::string& list : {kept, upper, tree / "Data\\sub\\..\\TREE.DAT"}) {
    const RunResult result = Check(tree / "Data", tree / "Data", list);
    EXPECT_EQ(result.outcome, RunOutcome::kTrouble) << list;
    // Only the first line of the message is compared, since what follows it may depend on the
    // path.
    EXPECT_EQ(result.last_word.substr(0, result.last_word.find('\n')),
              "Файл списка лежит внутри контрольного каталога")
        << list;
    // Checked after each spelling, because a refusal that came after the list was opened for
    // writing would already have emptied the file.
    EXPECT_EQ(test::ReadFile(kept), "keep") << list;
  }
}

TEST(WindowsRun, TheListGoesAfterSuccess) {
  TempDir tree, copy, list;
  tree.Write("a.txt", "x");
  copy.Write("a.txt", "x");
  EXPECT_EQ(Check(tree.path(), copy.path(), list / "TREE.DAT").outcome, RunOutcome::kSuccess);
  EXPECT_FALSE(test::Exists(list / "TREE.DAT"));
}

}  // namespace
}  // namespace mirvel
