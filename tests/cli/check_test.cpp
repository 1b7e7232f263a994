// mirvel-check as a process: exit status, standard output and error, the
// list file, terminals and signals.
#include <algorithm>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/fixture.h"

namespace {

namespace fs = std::filesystem;
using mirvel::test::ChildOptions;
using mirvel::test::ChildResult;
using mirvel::test::ProgressText;
using mirvel::test::TempDir;

constexpr char kOk[] = "Сравнение закончено. ОК!\n";
constexpr char kTry[] = "Попробуйте «mirvel-check --help».\n";

// What --all without -z says of count records whose names hold a line end.
std::string LineEndNotice(int count) {
  return "Имён с переводом строки или возвратом каретки: " + std::to_string(count) +
         "; их записи читаются обратно только с -z\n";
}

bool Holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Every path under dir, relative to it, sorted.
std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    entries.push_back(fs::relative(entry.path(), dir).string());
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

// A pseudo-terminal of 200 columns in raw mode, so that it shows the bytes
// written as they are.
class Terminal {
 public:
  Terminal() {
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 200;
    if (::openpty(&main_, &side_, nullptr, nullptr, &size) != 0) {
      throw std::system_error(errno, std::generic_category(), "openpty");
    }
    termios mode{};
    ::tcgetattr(side_, &mode);
    ::cfmakeraw(&mode);
    ::tcsetattr(side_, TCSANOW, &mode);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;
  ~Terminal() {
    if (side_ >= 0) ::close(side_);
    ::close(main_);
  }

  int side() const { return side_; }
  // Once the program has ended: what the terminal showed.
  std::string Shown() {
    ::close(side_);
    side_ = -1;
    ::fcntl(main_, F_SETFL, O_NONBLOCK);
    std::string shown;
    char buffer[4096];
    for (ssize_t n; (n = ::read(main_, buffer, sizeof buffer)) > 0;) shown.append(buffer, n);
    return shown;
  }

 private:
  int main_ = -1;
  int side_ = -1;
};

// A control tree R, a copy C, and a private TMPDIR that every run must
// leave empty.
class Check : public testing::Test {
 protected:
  Check() : control_(dir_.MakeDir("R")), copy_(dir_.MakeDir("C")), tmp_(dir_.MakeDir("tmp")) {}

  void Both(const std::string& relative, const std::string& content = "same") {
    dir_.Write("R/" + relative, content);
    dir_.Write("C/" + relative, content);
  }

  // Runs mirvel-check with args in the C locale, its private list under
  // tmp_; options may add to the environment and name terminals.
  ChildResult Run(const std::vector<std::string>& args, ChildOptions options = {}) {
    std::vector<std::string> argv{MIRVEL_CHECK};
    argv.insert(argv.end(), args.begin(), args.end());
    options.environment.insert(options.environment.begin(), {"TMPDIR=" + tmp_, "LC_ALL=C.UTF-8"});
    const ChildResult result = mirvel::test::RunProgram(argv, options);
    EXPECT_FALSE(result.timed_out);
    EXPECT_TRUE(fs::is_empty(tmp_)) << "a private list was left behind";
    return result;
  }
  // Runs it as a user who cannot read every file.
  ChildResult RunAsUser(const std::vector<std::string>& args) {
    return Run(args, mirvel::test::WithoutReadOverride());
  }

  // One run of the check, and what it must give.
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string out;
    std::string err;
    bool out_start = false;  // out is what standard output begins with
    bool err_start = false;
  };
  void RunCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(Quoted(c.args));
      const ChildResult result = Run(c.args);
      EXPECT_EQ(result.exit_code, c.exit_code);
      if (c.out_start) {
        EXPECT_TRUE(result.out.starts_with(c.out)) << result.out;
      } else {
        EXPECT_EQ(result.out, c.out);
      }
      if (c.err_start) {
        EXPECT_TRUE(result.err.starts_with(c.err)) << result.err;
      } else {
        EXPECT_EQ(result.err, c.err);
      }
    }
  }
  static std::string Quoted(const std::vector<std::string>& args) {
    std::string shown;
    for (const std::string& arg : args) shown += "'" + arg + "' ";
    return shown;
  }

  TempDir dir_;
  std::string control_;
  std::string copy_;
  std::string tmp_;
};

TEST_F(Check, AllEqualIsZeroOnStandardOutput) {
  Both("a");
  Both("s/b", std::string(12000, 'z'));
  dir_.Write("C/only_in_copy");
  const ChildResult result = Run({control_, copy_});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, kOk);
  EXPECT_EQ(result.err, "");
}

// An argument is the directory the user meant, blanks and all: "R " is not
// R. (The window trims its boxes; a command line is not a box.)
TEST_F(Check, ArgumentsAreUsedAsGiven) {
  Both("a");
  dir_.Write("R /a", "other");
  ChildResult result = Run({control_ + " ", control_});
  EXPECT_EQ(result.exit_code, 1) << result.err;
  EXPECT_EQ(result.out, ProgressText("/a", 1) + "\nНесовпадение файлов\n");
  result = Run({" " + control_, copy_});
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_TRUE(Holds(result.err, "Не удалось прочитать контрольный каталог\n " + control_ + "\n"))
      << result.err;
}

TEST_F(Check, DifferenceOrMissingFileIsOneOnStandardOutput) {
  Both("a");
  dir_.Write("R/b", "one");
  dir_.Write("C/b", "two");
  ChildResult result = Run({control_ + "/", copy_});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, ProgressText("b", 2) + "\nНесовпадение файлов\n");
  EXPECT_EQ(result.err, "");

  fs::remove(copy_ + "/b");
  result = Run({control_ + "/", copy_});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, ProgressText("b", 2) + "\nФайл отсутствует в контролируемом каталоге\n");
  EXPECT_EQ(result.err, "");
}

TEST_F(Check, CheckNotMadeIsTwoOnStandardError) {
  Both("a");
  const std::string missing = dir_ / "missing";
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> err_holds;
  };
  const Case cases[] = {
      {{"", copy_}, {"Не указан контрольный каталог."}},
      {{"   ", "  "}, {"Не указан контрольный каталог."}},
      {{control_, " "}, {"Не указан контролируемый каталог."}},
      {{missing, copy_},
       {"Не удалось прочитать контрольный каталог", missing, "No such file or directory"}},
      {{"--list", dir_ / "no folder/TREE.DAT", control_, copy_},
       {"Не удалось создать файл списка", dir_ / "no folder/TREE.DAT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.args[0] << '"');
    const ChildResult result = Run(c.args);
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.out, "");
    for (const std::string& part : c.err_holds) EXPECT_TRUE(Holds(result.err, part)) << result.err;
    EXPECT_FALSE(Holds(result.err, "ОК!"));
  }
}

TEST_F(Check, ListIsKeptAfterDifferenceAndDeletedAfterSuccess) {
  Both("a");
  dir_.Write("R/b", "one");
  dir_.Write("C/b", "two");
  const std::string list = dir_ / "TREE.DAT";
  for (const std::vector<std::string>& option :
       {std::vector<std::string>{"--list", list}, std::vector<std::string>{"--list=" + list}}) {
    SCOPED_TRACE(option[0]);
    std::vector<std::string> args = option;
    args.insert(args.end(), {control_, copy_});
    EXPECT_EQ(Run(args).exit_code, 1);
    EXPECT_EQ(mirvel::test::ReadFile(list), control_ + "/a\r\n" + control_ + "/b\r\n");

    dir_.Write("C/b", "one");
    EXPECT_EQ(Run(args).exit_code, 0);
    EXPECT_FALSE(fs::exists(list));
    dir_.Write("C/b", "two");
  }
}

// A name with a line feed between two differences is checked like any
// other, by the private list and with --list too, whose TREE.DAT lines
// cannot hold it: the list holds the other names, and standard error says
// how many it left out, unless quiet.
TEST_F(Check, NameWithLineFeedIsCheckedWithAListToo) {
  dir_.Write("R/a", "one");
  dir_.Write("C/a", "two");
  Both("b\nc");
  dir_.Write("R/d", "one");
  dir_.Write("C/d", "two");
  const std::string r = control_ + "/";
  const std::string list = dir_ / "L";
  const std::string unlisted = "В файл списка не записано имён: 1\n";
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {{r, copy_}, 1, ProgressText("a", 1) + "\nНесовпадение файлов\n", ""},
      {{"--all", r, copy_}, 1, "differs\ta\ndiffers\td\n", ""},
      {{"--all", "--list", list, r, copy_}, 1, "differs\ta\ndiffers\td\n", unlisted},
      {{"-q", "--list", list, r, copy_}, 1, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.args[0] << " " << c.args[1]);
    const ChildResult result = Run(c.args);
    EXPECT_EQ(result.exit_code, c.exit_code);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
  }
  EXPECT_EQ(mirvel::test::ReadFile(list), r + "a\r\n" + r + "d\r\n");

  // An exact copy is equal with --list too, and the list goes.
  dir_.Write("C/a", "one");
  dir_.Write("C/d", "one");
  ChildResult result = Run({"--list", list, r, copy_});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, "Сравнение закончено. ОК!\n");
  EXPECT_EQ(result.err, unlisted);
  EXPECT_FALSE(fs::exists(list));

  // A difference in the name's own file is found in either form; on a
  // terminal its record stays one line.
  dir_.Write("C/b\nc", "damaged");
  for (const bool named_list : {false, true}) {
    std::vector<std::string> args = {"--all", r, copy_};
    if (named_list) args.insert(args.begin(), {"--list", list});
    result = Run(args);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, "differs\tb\nc\n");
  }
  fs::remove(dir_ / "C/b\nc");
  result = Run({"--list", list, r, copy_});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, ProgressText("b?c", 2) + "\nФайл отсутствует в контролируемом каталоге\n");
  dir_.Write("C/b\nc", "damaged");
  Terminal out;
  ChildOptions options;
  options.stdout_fd = out.side();
  result = Run({"--all", r, copy_}, options);
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(out.Shown(), "differs\tb\\012c\n");
}

// What only the copy holds is told after its folder's pairs, in a folder
// the list cannot name too, which is walked as any other.
TEST_F(Check, ExtrasAndNamesTheListCannotHoldKeepListOrder) {
  Both("a/line\nfeed");
  Both("a/x");
  dir_.Write("C/a/only");
  Both("b\nc/y");
  dir_.Write("C/b\nc/also");
  const std::string expected = "extra\ta/only\nextra\tb\nc/also\n";
  ChildResult result = Run({"--all", "--extras", "--list", dir_ / "L", control_, copy_});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, expected);
  EXPECT_EQ(result.err, "В файл списка не записано имён: 2\n" + LineEndNotice(1));
  result = Run({"--all", "--extras", control_, copy_});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, expected);
}

// A manifest's folder the copy's list cannot name is walked for its extras
// as any other.
TEST_F(Check, ManifestExtrasOfAFolderTheListCannotHoldAreFound) {
  Both("b\nc/y");
  Both("z");
  dir_.Write("C/b\nc/only");
  const std::string sums = dir_ / "SUMS";
  ASSERT_EQ(Run({"--write-sums", sums, control_}).exit_code, 0);
  for (const bool named_list : {false, true}) {
    std::vector<std::string> args = {"--check-sums", sums, "--all", "--extras", copy_};
    if (named_list) args.insert(args.begin(), {"--list", dir_ / "L"});
    const ChildResult result = Run(args);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, "extra\tb\nc/only\n");
  }
}

// Run as a user who cannot read every file, since root reads any.
TEST_F(Check, UnreadableFileIsTwoWithSideAndReason) {
  if (!mirvel::test::CanDropReadOverride()) GTEST_SKIP() << "cannot drop the read override";
  Both("a");
  Both("b");
  ASSERT_EQ(::chmod((control_ + "/b").c_str(), 0), 0);
  ChildResult result = RunAsUser({control_ + "/", copy_});
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, ProgressText("b", 2) + "\nНе читается контрольный файл: Permission denied\n");

  ASSERT_EQ(::chmod((control_ + "/b").c_str(), 0644), 0);
  ASSERT_EQ(::chmod((copy_ + "/b").c_str(), 0), 0);
  result = RunAsUser({control_ + "/", copy_});
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, ProgressText("b", 2) + "\nНе читается контролируемый файл: Permission denied\n");
}

TEST_F(Check, UnreadableDirectoryOrListFolderIsTwoWithPathAndReason) {
  if (!mirvel::test::CanDropReadOverride()) GTEST_SKIP() << "cannot drop the read override";
  Both("a/x");
  Both("b/y");
  ASSERT_EQ(::chmod((control_ + "/b").c_str(), 0), 0);
  const std::string locked = dir_.MakeDir("locked");
  ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
  Both("c");
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> err_holds;
  };
  const Case cases[] = {
      {{control_, copy_}, {"Не удалось прочитать подкаталог", control_ + "/b", "Permission denied"}},
      {{control_ + "/b", copy_ + "/b"},
       {"Не удалось прочитать контрольный каталог", control_ + "/b", "Permission denied"}},
      {{"--list", locked + "/TREE.DAT", control_ + "/a", copy_ + "/a"},
       {"Не удалось создать файл списка", locked + "/TREE.DAT", "Permission denied"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.args[0]);
    const ChildResult result = RunAsUser(c.args);
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.out, "");
    for (const std::string& part : c.err_holds) EXPECT_TRUE(Holds(result.err, part)) << result.err;
  }
}

constexpr char kBadJobs[] = "mirvel-check: после «--jobs» нужно число от 1 до 256\n";

// Each option against the same trees: the exit status, standard output byte
// for byte and standard error, whole or its start.
TEST_F(Check, Options) {
  Both("a");
  Both("s/b", std::string(12000, 'z'));
  dir_.Write("R/c", "one");
  dir_.Write("C/c", "two");
  dir_.Write("R/d");
  const std::string r = control_ + "/";
  const std::string missing = dir_ / "missing";
  const std::string records = "differs\tc\nmissing\td\n";
  const std::string null_records("differs\tc\0missing\td\0", 20);
  const std::string help_start = "Использование: mirvel-check [ПАРАМЕТР]... КОНТРОЛЬНЫЙ КОНТРОЛИРУЕМЫЙ\n";
  const std::string two_directories = "mirvel-check: нужны два каталога\n" + std::string(kTry);
  const std::string not_listed = "Не удалось прочитать контрольный каталог\n";
  RunCases({
      {{r, copy_}, 1, ProgressText("c", 3) + "\nНесовпадение файлов\n", ""},
      {{"--all", r, copy_}, 1, records, ""},
      {{"--all", control_, copy_}, 1, records, ""},
      {{"--all", "-z", r, copy_}, 1, null_records, ""},
      {{"--null", "--all", r, copy_}, 1, null_records, ""},
      {{"--all", r, control_}, 0, "", ""},
      {{"-q", r, copy_}, 1, "", ""},
      {{"--quiet", "--all", r, copy_}, 1, "", ""},
      {{"-qz", "--all", r, control_}, 0, "", ""},
      {{"-q", missing, copy_}, 2, "", not_listed, false, true},
      {{"--all", missing, copy_}, 2, "", not_listed, false, true},
      {{"--stats", r, control_}, 0, kOk,
       "Совпадает: 4, различается: 0, отсутствует: 0, не прочитано: 0, байт: 12007, время: ",
       false, true},
      {{"-q", "--stats", "--all", r, copy_}, 1, "",
       "Совпадает: 2, различается: 1, отсутствует: 1, не прочитано: 0, байт: ", false, true},
      // A run that ends on its first finding says how many it did not reach.
      {{"-q", "--stats", "--jobs=1", r, copy_}, 1, "",
       "Совпадает: 2, различается: 1, отсутствует: 0, не прочитано: 0, не сравнено: 1, байт: ",
       false, true},
      // Nothing compared: no summary.
      {{"--stats", " ", copy_}, 2, "", "Не указан контрольный каталог.\n"},
      {{"--stats", r, ""}, 2, "", "Не указан контролируемый каталог.\n"},
      {{"--stats", missing, copy_}, 2, "",
       not_listed + missing + "\nNo such file or directory\nСравнение не выполнено.\n"},
      {{"--stats", "--bogus", r, copy_}, 2, "",
       "mirvel-check: неизвестный параметр «--bogus»\n" + std::string(kTry)},
      {{"--", "--all", copy_}, 2, "", not_listed + "--all\n", false, true},
      {{"--help"}, 0, help_start, "", true},
      {{"-h"}, 0, help_start, "", true},
      {{"--version"}, 0, "mirvel-check " MIRVEL_VERSION "\n", ""},
      {{}, 2, "", two_directories},
      {{r}, 2, "", two_directories},
      {{r, copy_, copy_}, 2, "", two_directories},
      {{"--bogus", r, copy_}, 2, "", "mirvel-check: неизвестный параметр «--bogus»\n" + std::string(kTry)},
      {{"-qx", r, copy_}, 2, "", "mirvel-check: неизвестный параметр «-x»\n" + std::string(kTry)},
      {{"--all=yes", r, copy_}, 2, "",
       "mirvel-check: параметр «--all» не принимает значения\n" + std::string(kTry)},
      {{r, copy_, "--list"}, 2, "", "mirvel-check: после «--list» нужно значение\n" + std::string(kTry)},
      {{"--list", "", r, copy_}, 2, "",
       "mirvel-check: после «--list» нужен путь файла списка\n" + std::string(kTry)},
      {{"--list=", r, copy_}, 2, "",
       "mirvel-check: после «--list» нужен путь файла списка\n" + std::string(kTry)},
      {{"--jobs", "1", r, copy_}, 1, ProgressText("c", 3) + "\nНесовпадение файлов\n", ""},
      {{"-j3", "--all", r, copy_}, 1, records, ""},
      {{"--jobs=256", "--all", r, copy_}, 1, records, ""},
      {{r, copy_, "--jobs"}, 2, "", "mirvel-check: после «--jobs» нужно значение\n" + std::string(kTry)},
      {{"--jobs", "0", r, copy_}, 2, "", std::string(kBadJobs) + kTry},
      {{"--jobs=", r, copy_}, 2, "", std::string(kBadJobs) + kTry},
      {{"--jobs", "257", r, copy_}, 2, "", std::string(kBadJobs) + kTry},
      {{"-j", "-2", r, copy_}, 2, "", std::string(kBadJobs) + kTry},
      {{"--jobs=4x", r, copy_}, 2, "", std::string(kBadJobs) + kTry},
  });
}

// Any worker count gives what the automatic one gives, with the pool at work.
TEST_F(Check, JobsChangeNothingTheUserSees) {
  for (int i = 0; i < 40; ++i) Both("d" + std::to_string(i % 4) + "/f" + std::to_string(i), "same");
  dir_.Write("R/d2/f30", "original");
  dir_.Write("C/d2/f30", "damaged!");
  dir_.Write("R/d3/f31", "not in the copy");
  for (const bool all : {false, true}) {
    std::vector<std::string> automatic_args{control_, copy_};
    if (all) automatic_args.insert(automatic_args.begin(), "--all");
    const ChildResult automatic = Run(automatic_args);
    EXPECT_EQ(automatic.exit_code, 1);
    for (const char* jobs : {"--jobs=1", "--jobs=3", "--jobs=256"}) {
      SCOPED_TRACE(testing::Message() << jobs << (all ? " --all" : ""));
      std::vector<std::string> args = automatic_args;
      args.insert(args.begin(), jobs);
      const ChildResult result = Run(args);
      EXPECT_EQ(result.exit_code, automatic.exit_code);
      EXPECT_EQ(result.out, automatic.out);
    }
  }
}

// The README's loop that reads --all -z: a damaged file's path is the
// record's text after its kind, before the reason of one that cannot be
// read. The script prints the paths it read, and exits with the check's
// status.
constexpr char kReadAll[] = R"(damaged=()
while IFS= read -r -d '' record; do
  kind=${record%%$'\t'*}
  path=${record#*$'\t'}
  [[ $kind == unreadable ]] && path=${path%$'\t'*}
  damaged+=("$path")
done < <("$MIRVEL_CHECK" --all -z "$1" "$2")
wait $!; status=$?
printf '%s\0' "${damaged[@]}"
exit $status
)";

TEST_F(Check, AllWithNullReadBackByAScriptGivesExactlyTheDamagedFiles) {
  const bool unreadable = mirvel::test::CanDropReadOverride();
  enum Damage { kNone, kDiffers, kMissing, kUnreadable };
  const std::pair<std::string, Damage> files[] = {
      {"Отчёт за март.txt", kDiffers},
      {"Отчёт за апрель.txt", kNone},
      {" пробел в начале", kMissing},
      {"пробел в конце ", kDiffers},
      {"   ", kMissing},
      {"табуляция\tв имени", kUnreadable},
      {"esc\x1b[31mкрасный", kDiffers},
      {"звонок\a", kMissing},
      {"del\x7f", kNone},
      {"подкаталог с пробелом/\x1b]0;заголовок\x07", kDiffers},
      {"подкаталог с пробелом/целый", kNone},
      {"\\обратная косая", kMissing},
      {"перевод\nстроки", kDiffers},
      {"\nперевод в начале", kNone},
  };
  std::vector<std::string> damaged;
  for (const auto& [name, damage] : files) {
    dir_.Write("R/" + name, "оригинал");
    if (damage != kMissing) dir_.Write("C/" + name, damage == kDiffers ? "копия!!!" : "оригинал");
    if (damage == kUnreadable && unreadable) {
      ASSERT_EQ(::chmod((copy_ + "/" + name).c_str(), 0), 0);
    }
    if (damage != kNone && (damage != kUnreadable || unreadable)) damaged.push_back(name);
  }
  ChildOptions options;
  options.environment = {"TMPDIR=" + tmp_, "LC_ALL=C.UTF-8", std::string("MIRVEL_CHECK=") + MIRVEL_CHECK};
  options.without_read_override = unreadable;
  const ChildResult result =
      mirvel::test::RunProgram({"/bin/bash", "-c", kReadAll, "read-all", control_, copy_}, options);
  EXPECT_EQ(result.exit_code, unreadable ? 2 : 1);
  EXPECT_EQ(result.err, "");
  std::vector<std::string> read_back;
  for (std::size_t at = 0, end; (end = result.out.find('\0', at)) != std::string::npos; at = end + 1) {
    read_back.push_back(result.out.substr(at, end - at));
  }
  std::sort(read_back.begin(), read_back.end());
  std::sort(damaged.begin(), damaged.end());
  EXPECT_EQ(read_back, damaged);
  EXPECT_TRUE(fs::is_empty(tmp_));
}

// What a terminal may not be sent raw: an OSC title, C1 CSI in UTF-8 and as a
// lone byte; and what it shows instead.
const std::string kHostileName = "e\x1b]0;owned\x07 c1\xc2\x9b" "1m lone\x9b кот";
const std::string kHostileShown = "e\\033]0;owned\\007 c1\\302\\2331m lone\\233 кот";

// Whether a terminal was sent nothing of kHostileName raw: the only escape
// sequence is the progress line's own.
bool OnlyOwnEscapes(std::string shown) {
  for (std::size_t at; (at = shown.find("\x1b[K")) != std::string::npos;) shown.erase(at, 3);
  return shown.find_first_of("\x1b\x07\x9b") == std::string::npos;
}

// On a terminal the names' control characters are escaped, in the result
// and in the progress line; a pipe gets the bytes.
TEST_F(Check, NamesOnATerminalAreEscaped) {
  Both("a");
  dir_.Write("R/" + kHostileName);
  struct Case {
    std::vector<std::string> args;
    std::string out_before;  // standard output: out_before, the name, out_after
    std::string out_after;
  };
  const Case cases[] = {
      {{"--all", control_, copy_}, "missing\t", "\n"},
      {{control_ + "/", copy_}, "Обрабатываю файл\n[",
       "]\nКоличество обработанных файлов - (2)\nФайл отсутствует в контролируемом каталоге\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    ChildResult result = Run(c.args);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, c.out_before + kHostileName + c.out_after);

    Terminal out;
    Terminal err;
    ChildOptions options;
    options.stdout_fd = out.side();
    options.stderr_fd = err.side();
    result = Run(c.args, options);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(out.Shown(), c.out_before + kHostileShown + c.out_after);
    EXPECT_TRUE(OnlyOwnEscapes(err.Shown()));
  }

  // A check not made names its directory on standard error.
  const std::string hostile_tree = dir_ / kHostileName;
  ChildResult result = Run({hostile_tree, copy_});
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_TRUE(Holds(result.err, hostile_tree)) << result.err;
  Terminal err;
  ChildOptions options;
  options.stderr_fd = err.side();
  result = Run({hostile_tree, copy_}, options);
  EXPECT_EQ(result.exit_code, 2);
  const std::string shown = err.Shown();
  EXPECT_TRUE(Holds(shown, dir_ / kHostileShown)) << shown;
  EXPECT_TRUE(OnlyOwnEscapes(shown)) << shown;
}

// On a terminal standard error shows one progress line: the listing's label,
// then files and bytes done of the totals, moving during a long file, and
// the path last. It is cleared at the end and the summary follows.
TEST_F(Check, ProgressLineOnATerminal) {
  const TempDir memory(mirvel::test::MemoryFolder());
  const std::string big = "big\x1b[31m";
  for (const char* side : {"R/", "C/"}) {
    memory.Write(std::string(side) + "a", "same");
    // Sparse, and long enough to be compared across several redraws.
    ASSERT_EQ(::truncate(memory.Write(side + big).c_str(), std::int64_t{8} << 30), 0);
  }
  Terminal terminal;
  ChildOptions options;
  options.stderr_fd = terminal.side();
  options.timeout = std::chrono::seconds(60);
  const ChildResult result = Run({memory / "R", memory / "C"}, options);
  const std::string shown = terminal.Shown();
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, kOk);
  EXPECT_TRUE(shown.starts_with("\rПроизводится построение дерева подкаталогов\x1b[K")) << shown;
  const std::size_t cleared = shown.rfind("\r\x1b[K");
  ASSERT_NE(cleared, std::string::npos) << shown;
  EXPECT_TRUE(std::regex_match(shown.substr(cleared + 4),
                               std::regex("Совпадает: 2, различается: 0, отсутствует: 0, не прочитано: 0, "
                                          "байт: 8589934596, время: [0-9.]+ с\n")))
      << shown;
  EXPECT_EQ(shown.find('\n'), shown.size() - 1) << shown;
  // The line is redrawn ten times a second: the big file is shown part way.
  EXPECT_TRUE(std::regex_search(
      shown, std::regex("\rФайлы: 1 из 2, [0-9.]+ (МиБ|ГиБ) из 8\\.0 ГиБ, [0-9]+%"
                        "(, осталось [0-9:]+)? \\[big\\\\033\\[31m\\]\x1b\\[K")))
      << shown;
}

// A TMPDIR inside either tree, as given or through a link, is passed over.
// Each lies in a folder no one may write, so a private folder asked of it
// would fail to be made.
TEST_F(Check, PrivateListGoesOutsideBothTrees) {
  if (!mirvel::test::CanDropReadOverride()) GTEST_SKIP() << "cannot drop the read override";
  Both("a");
  Both("sub/b");
  for (const std::string& tree : {control_, copy_}) ASSERT_EQ(::chmod((tree + "/sub").c_str(), 0555), 0);
  fs::create_directory_symlink(control_, dir_ / "to R");
  fs::create_directory_symlink(copy_, dir_ / "to C");
  for (const std::string& inside :
       {control_ + "/sub", dir_ / "to R/sub", copy_ + "/sub", dir_ / "to C/sub/../sub"}) {
    SCOPED_TRACE(inside);
    ChildOptions options = mirvel::test::WithoutReadOverride();
    options.environment = {"TMPDIR=" + inside};
    const ChildResult result = Run({control_, copy_}, options);
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out, kOk);
  }
  EXPECT_EQ(Entries(control_), Entries(copy_));
  EXPECT_EQ(Entries(control_), (std::vector<std::string>{"a", "sub", "sub/b"}));
  // The root holds every folder.
  const ChildResult result = Run({"/", copy_});
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(result.err.starts_with("mirvel-check: все временные каталоги лежат внутри сравниваемых"))
      << result.err;
}

// A folder of either tree mounted again outside it is still inside: a list
// named there is refused before anything is written, and a TMPDIR there is
// passed over.
TEST_F(Check, BindMountOfATreeFolderHoldsNoList) {
  Both("s/f", "1");
  Both("s/TREE.DAT", "user data");
  const mirvel::test::BindMount copy_bound(copy_ + "/s", dir_.MakeDir("bound_copy"));
  if (!copy_bound.Ready()) GTEST_SKIP() << "cannot mount here";
  const mirvel::test::BindMount control_bound(control_ + "/s", dir_.MakeDir("bound_control"));
  ASSERT_TRUE(control_bound.Ready());
  struct Case {
    std::vector<std::string> args;
    std::string tmpdir;
    int exit_code;
    const char* said;  // the start of standard error
  };
  const Case cases[] = {
      {{"--list", dir_ / "bound_copy/TREE.DAT", control_, copy_}, tmp_, 2,
       "Файл списка лежит внутри контролируемого каталога\n"},
      {{"--list", dir_ / "bound_control/TREE.DAT", control_, copy_}, tmp_, 2,
       "Файл списка лежит внутри контрольного каталога\n"},
      {{control_, copy_}, dir_ / "bound_copy", 0, ""},
      {{control_, copy_}, dir_ / "bound_control", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.tmpdir);
    ChildOptions options;
    options.environment = {"TMPDIR=" + c.tmpdir};
    const ChildResult result = Run(c.args, options);
    EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
    EXPECT_TRUE(result.err.starts_with(c.said)) << result.err;
    for (const std::string& tree : {control_, copy_}) {
      EXPECT_EQ(mirvel::test::ReadFile(tree + "/s/TREE.DAT"), "user data");
      EXPECT_EQ(Entries(tree), (std::vector<std::string>{"s", "s/TREE.DAT", "s/f"}));
    }
  }
}

// A control tree that links to the private folder (a home with tmp ->
// /tmp) meets the private list: the check moves it to the next temporary
// folder. A list the user named is not moved.
TEST_F(Check, TreeLinkingToThePrivateFolderIsCheckedThroughTheNextFolder) {
  Both("a");
  fs::create_directory_symlink(tmp_, control_ + "/tmp");
  ChildResult result = Run({control_, copy_});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, kOk);
  EXPECT_EQ(result.err, "");

  result = Run({"--list", tmp_ + "/TREE.DAT", control_, copy_});
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_TRUE(result.err.starts_with("Файл списка лежит внутри контрольного каталога\n" +
                                     control_ + "/tmp/TREE.DAT."))
      << result.err;
  EXPECT_FALSE(fs::exists(tmp_ + "/TREE.DAT"));
}

// When the tree links to every temporary folder, the last one met is told.
// In a mount namespace of its own, with every temporary folder empty: the
// real ones, which other programs use, cannot be walked; where root may not
// make one, a user namespace may. The check is started through a descriptor
// opened before the mounts, as a build under /tmp is hidden by them.
TEST_F(Check, TreeLinkingToEveryTemporaryFolderIsToldOnce) {
  const std::string script =
      "exec 3<\"$0\" || exit 125; "
      "for d in /tmp /var/tmp /dev/shm; do mount -t tmpfs tmpfs $d || exit 125; done; "
      "mkdir /tmp/R /tmp/C && ln -s /tmp /tmp/R/a && ln -s /var/tmp /tmp/R/b && "
      "ln -s /dev/shm /tmp/R/c && echo 1 >/dev/shm/x && echo 1 >/tmp/C/x; "
      "unset TMPDIR; exec /proc/self/fd/3 /tmp/R /tmp/C";
  const auto unmade = [](const ChildResult& result) {
    return result.exit_code == 125 || result.exit_code == 127 || result.err.starts_with("unshare");
  };
  ChildResult result;
  for (const std::vector<std::string>& ways : {std::vector<std::string>{"--mount"},
                                              {"--user", "--map-root-user", "--mount"}}) {
    std::vector<std::string> argv{"/usr/bin/unshare"};
    argv.insert(argv.end(), ways.begin(), ways.end());
    argv.insert(argv.end(), {"--propagation", "private", "sh", "-c", script, MIRVEL_CHECK});
    if (!unmade(result = mirvel::test::RunProgram(argv))) break;
  }
  if (unmade(result)) {
    GTEST_SKIP() << "this system lets the test make neither a mount namespace nor a user "
                    "namespace with one: " << result.err;
  }
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_TRUE(result.err.starts_with("Файл списка лежит внутри контрольного каталога\n"
                                     "/tmp/R/c/mirvel-check."))
      << result.err;
  EXPECT_EQ(result.out, "");
}

// A tree deeper than the system's path limit is not checked, and says where.
TEST_F(Check, TreeDeeperThanThePathLimitIsTwoNamingTheDirectory) {
  const std::string name(200, 'd');
  int fd = ::open(control_.c_str(), O_RDONLY | O_DIRECTORY);
  for (int level = 0; level < 25 && fd >= 0; ++level) {  // some 5000 bytes
    ASSERT_EQ(::mkdirat(fd, name.c_str(), 0755), 0);
    const int below = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
    ::close(fd);
    fd = below;
  }
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::close(::openat(fd, "f", O_WRONLY | O_CREAT, 0644)), 0);
  ::close(fd);
  const ChildResult result = Run({control_, copy_});
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(result.err.starts_with("Не удалось прочитать подкаталог\n" + control_ + "/" + name))
      << result.err;
  EXPECT_NE(result.err.find(std::strerror(ENAMETOOLONG)), std::string::npos) << result.err;
  // Removed from the bottom up: its full path is too long to remove by.
  ASSERT_EQ(::system(("cd '" + control_ + "' && rm -rf " + name).c_str()), 0);
}

// The system's reasons follow the user's locale; the program's texts stay.
TEST_F(Check, SystemReasonsFollowTheLocale) {
  if (locale_t russian = ::newlocale(LC_ALL_MASK, "ru_RU.UTF-8", nullptr)) {
    ::freelocale(russian);
  } else {
    GTEST_SKIP() << "ru_RU.UTF-8 is not installed (scripts/test installs it)";
  }
  const std::string missing = dir_ / "missing";
  struct Case {
    std::vector<std::string> environment;
    const char* reason;
  };
  const Case cases[] = {
      {{"LC_ALL=C.UTF-8"}, "No such file or directory"},
      {{"LC_ALL=ru_RU.UTF-8"}, "Нет такого файла или каталога"},
      {{"LC_ALL=", "LC_MESSAGES=", "LANG=ru_RU.UTF-8"}, "Нет такого файла или каталога"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.environment.back());
    ChildOptions options;
    options.environment = c.environment;
    const ChildResult result = Run({missing, copy_}, options);
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.err, "Не удалось прочитать контрольный каталог\n" + missing + "\n" + c.reason +
                              "\nСравнение не выполнено.\n");
  }
}

// mirvel-check --all with more records than a one-page pipe holds, started
// with some signals ignored, as nohup or a background job leaves them. It
// stops writing to out until out is read.
struct Started {
  pid_t pid = -1;
  int out = -1;
};

Started StartBlocked(const std::vector<std::string>& argv, const std::vector<int>& ignored,
                     const std::string& tmp) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
  ::fcntl(pipe_fds[0], F_SETPIPE_SZ, 4096);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    for (int number : ignored) std::signal(number, SIG_IGN);
    ::dup2(pipe_fds[1], STDOUT_FILENO);
    ::dup2(::open("/dev/null", O_WRONLY), STDERR_FILENO);
    ::setenv("TMPDIR", tmp.c_str(), 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::close(pipe_fds[1]);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (int queued = 0; queued < 4096 && std::chrono::steady_clock::now() < deadline;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ::ioctl(pipe_fds[0], FIONREAD, &queued);
  }
  return {pid, pipe_fds[0]};
}

// The child's status once it has ended; killed after 20 s.
int Ended(pid_t pid) {
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      ADD_FAILURE() << "the check did not end";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return status;
}

// Whether a list's fresh file (its name, a dot, six letters) lies under dir.
bool FreshListUnder(const std::string& dir) {
  std::error_code error;
  for (auto entry = fs::recursive_directory_iterator(dir, error);
       entry != fs::recursive_directory_iterator(); entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (name.size() == 15 && name.starts_with("TREE.DAT.")) return true;
  }
  return false;
}

// Starts argv with TMPDIR set to tmpdir; its process id, or -1.
pid_t StartWithTmpdir(std::vector<std::string> argv, const std::string& tmpdir) {
  std::vector<char*> args;
  for (std::string& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("TMPDIR", tmpdir.c_str(), 1);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  return pid;
}

// Termination during the listing, with a named list and with the private
// one: the named list holds, under its own name, the whole lines the
// listing had written (the start of the full list), the private one goes
// with its folder, and no fresh file is left beside either.
TEST_F(Check, TerminationDuringTheListingLeavesNoFreshFile) {
  const TempDir trees(mirvel::test::MemoryFolder());  // many directories, made and gone fast
  const std::string control = trees.MakeDir("R");
  for (int i = 0; i < 30000; ++i) {
    fs::create_directories(control + "/d" + std::to_string(i / 100) + "/e" + std::to_string(i % 100));
  }
  for (int i = 0; i < 300; ++i) trees.Write("R/d" + std::to_string(i) + "/f");
  const std::string list = dir_.MakeDir("lists") + "/TREE.DAT";
  ASSERT_EQ(Run({"--list", list, control, copy_}).exit_code, 1);  // missing: the list stays
  const std::string full = mirvel::test::ReadFile(list);
  ASSERT_FALSE(full.empty());
  fs::remove(list);

  for (const bool named : {true, false}) {
    SCOPED_TRACE(named ? "named list" : "private list");
    std::vector<std::string> argv{MIRVEL_CHECK, "--quiet", control, copy_};
    if (named) argv.insert(argv.begin() + 1, {"--list", list});
    const pid_t pid = StartWithTmpdir(argv, tmp_);
    ASSERT_GE(pid, 0);
    const std::string watched = named ? dir_ / "lists" : tmp_;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!FreshListUnder(watched) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::yield();
    }
    ::kill(pid, SIGTERM);
    const int status = Ended(pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_FALSE(FreshListUnder(dir_.path()));
    EXPECT_TRUE(fs::is_empty(tmp_)) << "a private list was left behind";
    if (named) {
      ASSERT_TRUE(fs::exists(list)) << "no list under its name";
      const std::string written = mirvel::test::ReadFile(list);
      EXPECT_TRUE(written.empty() || written.ends_with("\r\n"));
      EXPECT_EQ(full.compare(0, written.size(), written), 0);
      fs::remove(list);
    }
    EXPECT_EQ(Entries(dir_ / "lists"), std::vector<std::string>{});
  }
}

// Termination while a manifest is written, during the listing or the
// hashing: the manifest's fresh file goes, and the old manifest stays.
TEST_F(Check, TerminationWhileAManifestIsWrittenLeavesNoFreshFile) {
  const TempDir trees(mirvel::test::MemoryFolder());
  const std::string control = trees.MakeDir("R");
  for (int i = 0; i < 20000; ++i) {
    fs::create_directories(control + "/d" + std::to_string(i / 100) + "/e" + std::to_string(i % 100));
  }
  for (int i = 0; i < 200; ++i) trees.Write("R/d" + std::to_string(i) + "/f", std::string(1 << 16, 'x'));
  const std::string folder = dir_.MakeDir("sums");
  const std::string sums = folder + "/SUMS";
  const auto fresh_sums = [&folder] {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
      if (entry.path().filename().string().starts_with("SUMS.")) return true;
    }
    return false;
  };
  for (const bool named : {true, false}) {
    SCOPED_TRACE(named ? "named list" : "private list");
    dir_.Write("sums/SUMS", "old\n");
    std::vector<std::string> argv{MIRVEL_CHECK, "--quiet", "-j1", "--write-sums", sums, control};
    if (named) argv.insert(argv.begin() + 1, {"--list", dir_ / "L"});
    const pid_t pid = StartWithTmpdir(argv, tmp_);
    ASSERT_GE(pid, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fresh_sums() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    ::kill(pid, SIGTERM);
    const int status = Ended(pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(Entries(folder), std::vector<std::string>{"SUMS"});
    EXPECT_EQ(mirvel::test::ReadFile(sums), "old\n");
    EXPECT_TRUE(fs::is_empty(tmp_)) << "a private list was left behind";
    fs::remove(dir_ / "L");
  }
}

// A signal ignored at start stays ignored; one that ends the check removes
// its private list first, a broken pipe too.
TEST_F(Check, SignalsIgnoredAtStartStayIgnoredAndEveryEndRemovesThePrivateList) {
  constexpr int kFiles = 600;
  for (int i = 0; i < kFiles; ++i) dir_.Write("R/file-missing-in-the-copy-" + std::to_string(1000 + i));
  struct Case {
    const char* name;
    std::vector<int> ignored;
    int sent;       // 0: the reader goes away instead
    int killed_by;  // 0: the check ends by itself with exit_code
    int exit_code;
  };
  const Case cases[] = {
      {"hang-up under nohup", {SIGHUP}, SIGHUP, 0, 1},
      {"interrupt in a background job", {SIGINT, SIGQUIT}, SIGINT, 0, 1},
      {"hang-up", {}, SIGHUP, SIGHUP, 0},
      {"interrupt", {}, SIGINT, SIGINT, 0},
      {"termination", {}, SIGTERM, SIGTERM, 0},
      {"broken pipe", {}, 0, SIGPIPE, 0},
      {"broken pipe ignored", {SIGPIPE}, 0, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Started check = StartBlocked({MIRVEL_CHECK, "--all", control_, copy_}, c.ignored, tmp_);
    EXPECT_FALSE(fs::is_empty(tmp_)) << "no private list while the check runs";
    if (c.sent != 0) {
      ::kill(check.pid, c.sent);
    } else {
      ::close(check.out);
    }
    std::string out;
    if (c.killed_by == 0 && c.sent != 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      int status = 0;
      EXPECT_EQ(::waitpid(check.pid, &status, WNOHANG), 0) << "the signal ended the check";
      char buffer[4096];
      for (ssize_t n; (n = ::read(check.out, buffer, sizeof buffer)) > 0;) out.append(buffer, n);
    }
    const int status = Ended(check.pid);
    if (c.sent != 0) ::close(check.out);
    if (c.killed_by != 0) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.killed_by) << status;
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.exit_code) << status;
    }
    if (c.exit_code == 1) {
      EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), kFiles);
    }
    EXPECT_TRUE(fs::is_empty(tmp_)) << "a private list was left behind";
  }
}

}  // namespace

// --exclude and --exclude-from: what each pattern leaves out of a check of a
// tree against an empty copy, where every file kept is missing.
TEST_F(Check, ExclusionPatterns) {
  // In list order.
  const std::vector<std::string> files = {
      "a/cache/y", "a/x/y/z", "a/b.tmp", "a/keep.txt", "a/z", "b/cache", "cache/x",
      "q/sub/deep/s.txt", "q/sub/s.txt", "sub/s.txt", "1.txt", "2.txt", "Thumbs.db", "c.txt",
      "e.log", "ee.log", "star*", "top.tmp", "сон.txt", "яма.txt"};
  for (const std::string& name : files) dir_.Write("R/" + name, "x");
  const std::string patterns = dir_.Write("patterns", "# caches\n\ncache/\r\n*.tmp\n");
  struct Exclusion {
    std::vector<std::string> args;
    std::set<std::string> excluded;
    int left_out;  // entries, a folder once
  };
  const Exclusion cases[] = {
      {{}, {}, 0},
      // A name at any depth.
      {{"--exclude", "*.tmp"}, {"a/b.tmp", "top.tmp"}, 2},
      // Anchored at the root.
      {{"--exclude=/top.tmp", "--exclude", "/b.tmp"}, {"top.tmp"}, 1},
      // Folders only: the file b/cache stays.
      {{"--exclude", "cache/"}, {"a/cache/y", "cache/x"}, 2},
      // "*" stays within a name, "**" does not; "/**/" is any number of folders.
      {{"--exclude", "/a/*"}, {"a/cache/y", "a/x/y/z", "a/b.tmp", "a/keep.txt", "a/z"}, 5},
      {{"--exclude", "/a/*/z"}, {}, 0},
      {{"--exclude", "/a/**/z"}, {"a/x/y/z", "a/z"}, 2},
      {{"--exclude", "**/s.txt"}, {"q/sub/deep/s.txt", "q/sub/s.txt", "sub/s.txt"}, 3},
      // A "/" inside: the path's end, from a name on, at any depth.
      {{"--exclude", "sub/*.txt"}, {"q/sub/s.txt", "sub/s.txt"}, 2},
      {{"--exclude", "[12].txt", "--exclude", "?.log"}, {"1.txt", "2.txt", "e.log"}, 3},
      {{"--exclude", "[!1].txt"},
       {"2.txt", "c.txt", "q/sub/deep/s.txt", "q/sub/s.txt", "sub/s.txt"}, 5},
      // Bytes: the letter case counts on Linux; "\\" takes a wildcard as itself.
      {{"--exclude", "thumbs.db", "--exclude", "star\\*"}, {"star*"}, 1},
      {{"--exclude-from", patterns}, {"a/cache/y", "a/b.tmp", "cache/x", "top.tmp"}, 4},
      // A letter of two bytes is one character, in a set, for "?" and "*".
      {{"--exclude", "[я]*"}, {"яма.txt"}, 1},
      {{"--exclude", "?ма.txt", "--exclude", "[р-т]о?.txt"}, {"сон.txt", "яма.txt"}, 2},
      {{"--exclude", "/я*[!а].txt"}, {}, 0},
  };
  for (const Exclusion& c : cases) {
    SCOPED_TRACE(Quoted(c.args));
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--all", control_, copy_});
    const ChildResult result = Run(args);
    std::string records;
    for (const std::string& name : files) {
      if (!c.excluded.contains(name)) records += "missing\t" + name + "\n";
    }
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, records);
    EXPECT_EQ(result.err, c.left_out == 0 ? std::string{}
                                          : "Исключено по шаблонам: " +
                                                std::to_string(c.left_out) + "\n");
  }
  // A folder left out counts once, whatever it holds.
  const ChildResult stats =
      Run({"--stats", "--exclude", "cache/", "--exclude=*.tmp", control_, control_});
  EXPECT_EQ(stats.exit_code, 0);
  EXPECT_TRUE(stats.err.starts_with("Исключено по шаблонам: 4\n"
                                    "Совпадает: 16, различается: 0, отсутствует: 0, не прочитано: 0, "
                                    "байт: 16, исключено: 4, время: "))
      << stats.err;
  const ChildResult plain = Run({"--stats", control_, control_});
  EXPECT_FALSE(Holds(plain.err, "исключено")) << "without exclusions the summary stays as it was";
  const ChildResult unread = Run({"--exclude-from", dir_ / "none", control_, control_});
  EXPECT_EQ(unread.exit_code, 2);
  EXPECT_EQ(unread.err, "mirvel-check: не удалось прочитать файл шаблонов " + (dir_ / "none") +
                            ": No such file or directory\n");
  const ChildResult folder = Run({"--exclude-from", dir_.path(), control_, control_});
  EXPECT_EQ(folder.exit_code, 2);
  EXPECT_EQ(folder.err, "mirvel-check: не удалось прочитать файл шаблонов " + dir_.path() +
                            ": Is a directory\n");
}

// A pattern of many stars against a long name ends, matched or not: each
// star does not try again what a star before it has tried.
TEST_F(Check, APatternOfManyStarsEndsOnALongName) {
  const std::string name(200, 'a');
  dir_.Write("R/" + name);
  const std::string stars = "*a*a*a*a*a*a*a*a*a*a";
  ChildResult result = Run({"--all", "--exclude", stars + "*b", control_, copy_});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.out, "missing\t" + name + "\n");
  result = Run({"--all", "--exclude", stars, control_, copy_});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, "");
}

// What the patterns left out is said on standard error, with or without
// the summary: a check that compared nothing never ends in a bare success.
TEST_F(Check, WhatThePatternsLeftOutIsSaid) {
  Both("a");
  Both("d/b");
  const std::string two = "Исключено по шаблонам: 2\n";
  RunCases({
      {{"--exclude", "*", control_, copy_}, 0, kOk, two},
      {{"--exclude", "/d/", control_, copy_}, 0, kOk, "Исключено по шаблонам: 1\n"},
      {{"--all", "--exclude", "*", control_, copy_}, 0, "", two},
      {{"-q", "--exclude", "*", control_, copy_}, 0, "", ""},
      {{"--exclude", "none", control_, copy_}, 0, kOk, ""},
  });
  const ChildResult stats = Run({"--stats", "--exclude", "*", control_, copy_});
  EXPECT_EQ(stats.exit_code, 0);
  EXPECT_EQ(stats.out, kOk);
  EXPECT_TRUE(
      stats.err.starts_with(two + "Совпадает: 0, различается: 0, отсутствует: 0, "
                                "не прочитано: 0, байт: 0, исключено: 2, время: "))
      << stats.err;
  // The exit status stays the comparison's.
  dir_.Write("C/a", "changed");
  RunCases({{{"--all", "--exclude", "/d", control_, copy_}, 1, "differs\ta\n",
             "Исключено по шаблонам: 1\n"}});
}

// A "[" that does not close, and on Linux a lone "\\" at a pattern's end,
// are refused, never taken as another pattern.
TEST_F(Check, MalformedPatternsAreRefused) {
  Both("a");
  const std::string file = dir_.Write("patterns", "*.tmp\n\n[abc\n");
  const std::string open = "» у «[» нет закрывающей «]»\n";
  RunCases({
      {{"--exclude", "[abc", control_, copy_}, 2, "", "mirvel-check: в шаблоне «[abc" + open},
      {{"--exclude", "ab[", control_, copy_}, 2, "", "mirvel-check: в шаблоне «ab[" + open},
      {{"--exclude", "a[]b", control_, copy_}, 2, "", "mirvel-check: в шаблоне «a[]b" + open},
      {{"--exclude", "[!]", control_, copy_}, 2, "", "mirvel-check: в шаблоне «[!]" + open},
      {{"--exclude", "ab\\", control_, copy_}, 2, "",
       "mirvel-check: шаблон «ab\\» кончается одиночной «\\»\n"},
      {{"--exclude-from", file, control_, copy_}, 2, "",
       "mirvel-check: " + file + ":3: в шаблоне «[abc" + open},
      // Well formed: a "]" first in a set is a member, "\\\\" is a "\\".
      {{"--exclude", "[]]", "--exclude", "ab\\\\", control_, copy_}, 0, kOk, ""},
  });
}

// An excluded folder is not entered: one that cannot be read costs nothing.
TEST_F(Check, AnExcludedFolderIsNotEntered) {
  if (!mirvel::test::CanDropReadOverride()) GTEST_SKIP() << "cannot drop the read override";
  Both("a");
  dir_.Write("R/locked/f");
  ::chmod((dir_ / "R/locked").c_str(), 0);
  EXPECT_EQ(RunAsUser({control_, copy_}).exit_code, 2);
  const ChildResult result = RunAsUser({"--exclude", "/locked/", control_, copy_});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, kOk);
}

// --extras: what only the copy holds, each folder's after that folder's
// pairs, a folder of the copy's own as one record.
TEST_F(Check, Extras) {
  Both("a");
  Both("d/b");
  Both("d/e/c");
  dir_.Write("R/f", "same");
  dir_.Write("C/f/inner");  // a folder where the control has a file: that pair differs
  dir_.Write("R/gone");
  dir_.Write("C/d/e/only");
  dir_.Write("C/d/new/deep/x");
  dir_.Write("C/d/new/y");
  dir_.Write("C/z");
  dir_.Write("C/z.tmp");
  const std::string all =
      "extra\td/e/only\nextra\td/new\ndiffers\tf\nmissing\tgone\nextra\tz\nextra\tz.tmp\n";
  std::string null_records = all;
  std::replace(null_records.begin(), null_records.end(), '\n', '\0');
  struct Extras {
    std::vector<std::string> args;
    std::string out;
  };
  const Extras cases[] = {
      {{"--all", "--extras"}, all},
      {{"--all", "--extras", "-z"}, null_records},
      {{"--all", "--extras", "--exclude", "*.tmp", "--exclude", "new/"},
       "extra\td/e/only\ndiffers\tf\nmissing\tgone\nextra\tz\n"},
      {{"--extras"}, ProgressText("/d/e/only", 1) + "\nФайл есть только в контролируемом каталоге\n"},
      {{"--extras", "--exclude", "only"},
       ProgressText("/d/new", 2) + "\nПодкаталог есть только в контролируемом каталоге\n"},
      {{"-q", "--extras"}, ""},
      // Without --extras the copy's own files change nothing.
      {{"--all"}, "differs\tf\nmissing\tgone\n"},
  };
  for (const Extras& c : cases) {
    SCOPED_TRACE(Quoted(c.args));
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {control_, copy_});
    const ChildResult result = Run(args);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, "");
  }
  fs::remove(dir_ / "R/gone");
  fs::remove_all(dir_ / "C/d/new");
  fs::remove_all(dir_ / "C/f");
  dir_.Write("C/f", "same");
  for (const char* extra : {"C/d/e/only", "C/z", "C/z.tmp"}) fs::remove(dir_ / extra);
  const ChildResult same = Run({"--extras", control_, copy_});
  EXPECT_EQ(same.exit_code, 0);
  EXPECT_EQ(same.out, kOk);
}

// Runs a shell command line in dir, with the check's path in $MIRVEL_CHECK.
ChildResult Shell(const std::string& dir, const std::string& command) {
  return mirvel::test::RunProgram(
      {"/bin/bash", "-c", "cd \"$1\" && " + command, "shell", dir},
      {.environment = {"MIRVEL_CHECK=" MIRVEL_CHECK, "LC_ALL=C.UTF-8"}});
}

// Names that try a manifest's escaping and its reading: blanks, a tab, a
// backslash, a leading "-", "*" and "./", Cyrillic, bytes that are no UTF-8.
const std::vector<std::string> kOddNames = {
    "plain", " lead and trail ", "tab\there", "back\\slash", "-dash", "*star", "Отчёт/год.txt",
    "sub dir/\\\\two", std::string("bad\xff\xfe"), "deep/er/file"};

// --write-sums and --check-sums: a manifest round trip, and sha256sum's own.
// A folder link to a folder listed already, R/z -> a: the copy must hold
// it too. One record for a folder the copy lacks, at the link's place, the
// window's label saying it is a folder; no name the list left out; a
// manifest, which has no copy, holds the folder once, under its first path.
TEST_F(Check, FolderLinkTheCopyLacksIsOneMissingFolder) {
  Both("a/f");
  Both("b");
  fs::create_symlink("a", control_ + "/z");
  const std::string list = dir_ / "TREE.DAT";
  RunCases({
      {{"--all", control_, copy_}, 1, "missing\tz/\n", ""},
      {{"--list", list, control_, copy_}, 1,
       ProgressText("/z/", 2) + "\nПодкаталог отсутствует в контролируемом каталоге\n", ""},
      {{"-q", control_ + "/a", copy_ + "/a"}, 0, "", ""},
  });
  const std::string sums = dir_ / "SUMS";
  ASSERT_EQ(Run({"--write-sums", sums, control_}).exit_code, 0);
  const std::string manifest = mirvel::test::ReadFile(sums);
  EXPECT_TRUE(Holds(manifest, "  a/f\n")) << manifest;
  EXPECT_FALSE(Holds(manifest, "z/")) << manifest;
  EXPECT_EQ(std::count(manifest.begin(), manifest.end(), '\n'), 2);
  // The record read back by --files-from is the folder's again.
  const std::string found = dir_.Write("found", "missing\tz/\n");
  RunCases({{{"--all", "-v", "--files-from", found, control_, copy_}, 1,
             "missing\tz/\tПодкаталог отсутствует в контролируемом каталоге\n", ""}});
  // A copy that holds the link as well is equal.
  fs::create_symlink("a", copy_ + "/z");
  RunCases({{{"--all", control_, copy_}, 0, "", ""}});
}

TEST_F(Check, ManifestsRoundTripAndAgreeWithSha256sum) {
  for (const std::string& name : kOddNames) Both(name, "content of " + name);
  Both("big", std::string(3 << 20, 'b'));
  const std::string sums = dir_ / "SUMS";
  const ChildResult written = Run({"--write-sums", sums, control_});
  ASSERT_EQ(written.exit_code, 0) << written.err;
  EXPECT_EQ(written.out, "Записано контрольных сумм: 11\n");
  EXPECT_EQ(written.err, "");
  const std::string manifest = mirvel::test::ReadFile(sums);
  EXPECT_EQ(std::count(manifest.begin(), manifest.end(), '\n'), 11);
  EXPECT_TRUE(Holds(manifest, "  Отчёт/год.txt\n"));
  EXPECT_TRUE(Holds(manifest, "  sub dir/\\\\\\\\two\n")) << "escaped, as sha256sum does";
  EXPECT_FALSE(Holds(manifest, "\r")) << "LF line ends";
  for (const auto& entry : fs::directory_iterator(dir_.path())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with("SUMS.")) << "no fresh file left";
  }
  // sha256sum reads ours, in the control tree and in the copy.
  for (const std::string& tree : {control_, copy_}) {
    const ChildResult checked = Shell(tree, "sha256sum --strict -c " + sums);
    EXPECT_EQ(checked.exit_code, 0) << checked.out << checked.err;
  }
  // Ours reads ours, and the same written by sha256sum, "./" names included.
  EXPECT_EQ(Run({"--check-sums", sums, copy_}).out, kOk);
  const ChildResult made = Shell(control_, "find . -type f -print0 | xargs -0 sha256sum > ../theirs");
  ASSERT_EQ(made.exit_code, 0) << made.err;
  const ChildResult theirs = Run({"--check-sums", dir_ / "theirs", copy_});
  EXPECT_EQ(theirs.exit_code, 0) << theirs.err;
  EXPECT_EQ(theirs.out, kOk);
  // Written again, the same bytes.
  ASSERT_EQ(Run({"--write-sums", sums, control_}).exit_code, 0);
  EXPECT_EQ(mirvel::test::ReadFile(sums), manifest);
}

// A damaged copy, and manifests that cannot be used.
TEST_F(Check, ManifestOutcomes) {
  Both("a", "alpha");
  Both("d/b", "beta");
  Both("d/c", "gamma");
  Both("e", "epsilon");
  const std::string sums = dir_ / "SUMS";
  ASSERT_EQ(Run({"--write-sums", sums, control_}).exit_code, 0);
  const std::string manifest = mirvel::test::ReadFile(sums);
  dir_.Write("C/d/b", "BETA");
  fs::remove(dir_ / "C/e");
  dir_.Write("C/new", "only in the copy");
  const std::string truncated = dir_.Write("truncated", manifest.substr(0, manifest.size() - 3));
  const std::string cut_hex = dir_.Write("cut", manifest.substr(0, manifest.find('\n') + 20));
  const std::string md5 = dir_.Write("md5", "0cc175b9c0f1b6a831c399e269772661  a\n");
  const std::string escaping = dir_.Write("escaping", "\\" + manifest.substr(0, 64) + "  a\\tb\n");
  const std::string outside = dir_.Write("outside", manifest.substr(0, 64) + "  ../a\n");
  const std::string empty = dir_.Write("empty", "");
  const std::string r = control_ + "/";
  const std::string not_parsed = "Строка файла контрольных сумм не разбирается\n";
  RunCases({
      {{"--check-sums", sums, copy_}, 1,
       ProgressText("/d/b", 1) + "\nНесовпадение файлов\n", ""},
      {{"--check-sums", sums, "--all", copy_}, 1, "differs\td/b\nmissing\te\n", ""},
      {{"--check-sums", sums, "--all", "-z", copy_}, 1, std::string("differs\td/b\0missing\te\0", 22), ""},
      {{"--check-sums", sums, "--all", "--extras", copy_}, 1,
       "differs\td/b\nmissing\te\nextra\tnew\n", ""},
      {{"--check-sums", sums, "--all", "--exclude", "b", "--exclude", "/new", "--extras", copy_}, 1,
       "missing\te\n", "Исключено по шаблонам: 1\n"},
      {{"--check-sums", sums, "-q", copy_}, 1, "", ""},
      {{"--check-sums", sums, control_}, 0, kOk, ""},
      {{"--check-sums", empty, control_}, 2, "",
       "Файл контрольных сумм пуст\n" + empty + "\nСравнение не выполнено.\n"},
      {{"--stats", "--check-sums", empty, control_}, 2, "",
       "Файл контрольных сумм пуст\n" + empty + "\nСравнение не выполнено.\n"},
      {{"--check-sums", truncated, copy_}, 2, "", not_parsed + truncated + ":4\nСравнение не выполнено.\n"},
      {{"--check-sums", cut_hex, copy_}, 2, "", not_parsed + cut_hex + ":2\nСравнение не выполнено.\n"},
      {{"--check-sums", md5, copy_}, 2, "", not_parsed + md5 + ":1\nСравнение не выполнено.\n"},
      {{"--check-sums", escaping, copy_}, 2, "", not_parsed + escaping + ":1\nСравнение не выполнено.\n"},
      {{"--check-sums", outside, copy_}, 2, "", not_parsed + outside + ":1\nСравнение не выполнено.\n"},
      {{"--check-sums", dir_ / "none", copy_}, 2, "",
       "Не удалось прочитать файл контрольных сумм\n" + (dir_ / "none") +
           "\nNo such file or directory\nСравнение не выполнено.\n"},
      {{"--check-sums", sums, dir_ / "none"}, 2, "",
       "Не удалось открыть контролируемый каталог\n" + (dir_ / "none") +
           "\nNo such file or directory\nСравнение не выполнено.\n"},
      {{"--write-sums", r + "SUMS", control_}, 2, "",
       "Файл контрольных сумм лежит внутри контрольного каталога\n" + r + "SUMS\n" + control_ +
           "\nСравнение не выполнено.\n"},
      {{"--write-sums", dir_ / "x", control_, copy_}, 2, "",
       "mirvel-check: с «--write-sums» нужен один каталог: контрольный\n" + std::string(kTry)},
      {{"--check-sums", sums}, 2, "",
       "mirvel-check: с «--check-sums» нужен один каталог: контролируемый\n" + std::string(kTry)},
      {{"--check-sums", sums, "--write-sums", sums, copy_}, 2, "",
       "mirvel-check: «--write-sums» и «--check-sums» даются по одному разу и не вместе\n" +
           std::string(kTry)},
      {{"--write-sums", "", copy_}, 2, "",
       "mirvel-check: после «--write-sums» нужен путь файла контрольных сумм\n" + std::string(kTry)},
  });
  EXPECT_FALSE(fs::exists(r + "SUMS")) << "nothing written into the tree";
  EXPECT_EQ(mirvel::test::ReadFile(sums), manifest) << "checks leave the manifest alone";
}

// No manifest is written of a tree without a file to hash, which a check
// would refuse; an older one stays as it was.
TEST_F(Check, AManifestOfNoFileIsNotWritten) {
  const std::string sums = dir_ / "SUMS";
  const std::string none = "Нет ни одного файла для контрольных сумм\n" + control_ +
                           "\nСравнение не выполнено.\n";
  RunCases({{{"--write-sums", sums, control_}, 2, "", none}});
  EXPECT_FALSE(fs::exists(sums));
  dir_.Write("R/a");
  dir_.Write("R/d/b");
  dir_.Write("SUMS", "old\n");
  RunCases({{{"--write-sums", sums, "--exclude", "*", control_}, 2, "",
             none + "Исключено по шаблонам: 2\n"}});
  EXPECT_EQ(mirvel::test::ReadFile(sums), "old\n");
  EXPECT_EQ(Entries(dir_.path()), (std::vector<std::string>{"C", "R", "R/a", "R/d", "R/d/b",
                                                             "SUMS", "tmp"}))
      << "no fresh file left";
}

// Lines the exclusions leave out of a manifest are no pairs: the extras
// still come after their folder's pairs, and none is passed over.
TEST_F(Check, ManifestExtrasKeepListOrderPastExcludedLines) {
  Both("a/x");
  Both("d/keep");
  Both("z");
  const std::string sums = dir_ / "SUMS";
  ASSERT_EQ(Run({"--write-sums", sums, control_}).exit_code, 0);
  dir_.Write("C/d/new");
  dir_.Write("C/new");
  dir_.Write("C/z", "changed");
  RunCases({
      {{"--check-sums", sums, "--all", "--extras", "--exclude", "/a", copy_}, 1,
       "extra\td/new\ndiffers\tz\nextra\tnew\n", "Исключено по шаблонам: 1\n"},
      {{"--check-sums", sums, "--extras", "--exclude", "/a", copy_}, 1,
       ProgressText("/d/new", 1) + "\nФайл есть только в контролируемом каталоге\n",
       "Исключено по шаблонам: 1\n"},
      {{"--check-sums", sums, "--all", "--extras", "--exclude", "/a", "--exclude", "z", copy_}, 1,
       "extra\td/new\nextra\tnew\n", "Исключено по шаблонам: 2\n"},
  });
}

// The walk that meets the manifest being written, through a link to its
// folder, neither hashes it nor puts it in place.
TEST_F(Check, AManifestMetInTheTreeIsNotWritten) {
  Both("a");
  const std::string out = dir_.MakeDir("out");
  fs::create_directory_symlink(out, control_ + "/out");
  const std::string sums = out + "/SUMS";
  const ChildResult result = Run({"--write-sums", sums, control_});
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_TRUE(result.err.starts_with("Файл контрольных сумм лежит внутри контрольного каталога\n" +
                                     control_ + "/out/SUMS."))
      << result.err;
  EXPECT_TRUE(result.err.ends_with("\n" + control_ + "\nСравнение не выполнено.\n")) << result.err;
  EXPECT_EQ(Entries(out), std::vector<std::string>{});
}

// A manifest is put in place only when every file was hashed: a file that
// cannot be read leaves the old manifest as it was.
TEST_F(Check, AManifestOfAFileThatCannotBeReadIsNotWritten) {
  if (!mirvel::test::CanDropReadOverride()) GTEST_SKIP() << "cannot drop the read override";
  Both("a");
  dir_.Write("R/locked", "secret");
  ::chmod((dir_ / "R/locked").c_str(), 0);
  const std::string sums = dir_.Write("SUMS", "old\n");
  ::chmod(dir_.path().c_str(), 0777);
  for (const bool all : {false, true}) {
    SCOPED_TRACE(all ? "--all" : "first");
    std::vector<std::string> args{"--write-sums", sums, control_};
    if (all) args.insert(args.begin(), "--all");
    const ChildResult result = RunAsUser(args);
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.out, all ? "unreadable\tlocked\tНе читается контрольный файл: Permission denied\n" : "");
    EXPECT_TRUE(Holds(result.err, all ? "Не удалось записать файл контрольных сумм\n" + sums
                                      : "Не читается контрольный файл: Permission denied"))
        << result.err;
    EXPECT_EQ(mirvel::test::ReadFile(sums), "old\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 4)
        << "R, C, tmp and SUMS: no fresh file left";
  }
}

// With -v each differs record says how the pair differs, each missing one
// what is missing; without it the records keep their form.
TEST_F(Check, VerboseRecordsSayHowAPairDiffers) {
  const std::string block(12000, 'b');
  const auto flipped = [&block](std::size_t at) {
    std::string bytes = block;
    bytes[at - 1] = 'x';
    return bytes;
  };
  struct Pair {
    std::string name;
    std::string control;
    std::string copy;  // "" for a folder in the copy
    std::string difference;
  };
  const Pair pairs[] = {
      {"a/longer", "abc", "abcd", "длиннее: 4 Б из 3 Б"},
      {"a/shorter", std::string(3072, 's'), std::string(50, 's'), "короче: 50 Б из 3 072 Б"},
      {"at1", block, flipped(1), "с байта 1"},
      {"at5000", block, flipped(5000), "с байта 5 000"},
      {"at5001", block, flipped(5001), "с байта 5 001"},
      {"at_end", block, flipped(12000), "с байта 12 000"},
      {"folder", "file", "", "в копии подкаталог, а не файл"},
  };
  std::string plain;
  std::string verbose;
  for (const Pair& pair : pairs) {
    dir_.Write("R/" + pair.name, pair.control);
    if (pair.copy.empty()) {
      dir_.MakeDir("C/" + pair.name + "/inner");
    } else {
      dir_.Write("C/" + pair.name, pair.copy);
    }
    plain += "differs\t" + pair.name + "\n";
    verbose += "differs\t" + pair.name + "\t" + pair.difference + "\n";
  }
  dir_.Write("R/gone", "g");
  plain += "missing\tgone\n";
  verbose += "missing\tgone\tФайл отсутствует в контролируемом каталоге\n";
  RunCases({
      {{"--all", control_, copy_}, 1, plain, ""},
      {{"--all", "-v", control_, copy_}, 1, verbose, ""},
      {{"--all", "--verbose", "--jobs=8", control_, copy_}, 1, verbose, ""},
      // The first finding and its label stay as they were.
      {{"-v", control_, copy_}, 1, ProgressText("/a/longer", 1) + "\nНесовпадение файлов\n", ""},
  });
}

// A damaged copy to check again: c differs, m is missing.
class FilesFrom : public Check {
 protected:
  FilesFrom() {
    Both("a/one", "1");
    Both("b", "b");
    Both("z/deep/x", "x");
    dir_.Write("R/c", "control");
    dir_.Write("C/c", "copy");
    dir_.Write("R/m", "m");
  }
};

// The repair loop: every finding into a file, the copy mended, then only
// what the file names checked again.
TEST_F(FilesFrom, ChecksOnlyTheNamedPairs) {
  const ChildResult first = Run({"--all", control_, copy_});
  ASSERT_EQ(first.exit_code, 1);
  ASSERT_EQ(first.out, "differs\tc\nmissing\tm\n");
  const std::string found = dir_.Write("found", first.out);
  // Mended: c and m are right now; b, which the list does not name, is
  // damaged since and stays unread.
  dir_.Write("C/c", "control");
  dir_.Write("C/m", "m");
  dir_.Write("C/b", "damaged");
  RunCases({
      {{"--all", "--files-from", found, control_, copy_}, 0, "", ""},
      {{"--files-from=" + found, control_, copy_}, 0, kOk, ""},
      {{"--all", control_, copy_}, 1, "differs\tb\n", ""},
  });
  // Nothing else is read: neither a folder the listing could not enter nor
  // a file no one may read stops it.
  if (!mirvel::test::CanDropReadOverride()) GTEST_SKIP() << "cannot drop the read override";
  Both("locked/f", "f");
  Both("closed", "f");
  ASSERT_EQ(::chmod((control_ + "/locked").c_str(), 0), 0);
  ASSERT_EQ(::chmod((control_ + "/closed").c_str(), 0), 0);
  EXPECT_EQ(RunAsUser({"--all", control_, copy_}).exit_code, 2);
  const ChildResult named = RunAsUser({"--all", "--files-from", found, control_, copy_});
  EXPECT_EQ(named.exit_code, 0) << named.err;
  EXPECT_EQ(named.out, "");
  ::chmod((control_ + "/locked").c_str(), 0755);
}

// With a manifest, only the lines the list names are checked, in the
// manifest's order; a named path it does not hold is a finding of its own.
TEST_F(Check, FilesFromWithAManifest) {
  Both("a", "alpha");
  Both("d/b", "beta");
  Both("e", "epsilon");
  const std::string sums = dir_ / "SUMS";
  ASSERT_EQ(Run({"--write-sums", sums, control_}).exit_code, 0);
  dir_.Write("C/d/b", "BETA");
  dir_.Write("C/e", "EPSILON");
  const std::string list = dir_.Write("list", "e\nnone\nd/b\n");
  RunCases({
      {{"--check-sums", sums, "--all", "-v", "--files-from", list, copy_}, 2,
       "differs\td/b\tдругая контрольная сумма\ndiffers\te\tдругая контрольная сумма\n"
       "unreadable\tnone\tФайла нет в файле контрольных сумм\n",
       ""},
      {{"--check-sums", sums, "--all", "--files-from", dir_.Write("list2", "a\n"), copy_}, 0, "",
       ""},
  });
}

// A name with a line feed or a carriage return beside names its pieces
// make: its line-ended record would read back as them, so --all says how
// many such records it wrote, unless quiet; the -z records read back
// exactly, through the repair.
TEST_F(Check, NamesWithLineEndsAreReadBackFromNullRecords) {
  dir_.Write("R/a\nb", "x");
  dir_.Write("C/a\nb", "y");
  dir_.Write("R/x\r", "x");
  dir_.Write("C/x\r", "y");
  Both("a", "s");
  Both("b", "s");
  Both("x", "s");
  dir_.Write("R/plain", "changed");
  dir_.Write("C/plain", "p");
  const std::string records = "differs\ta\nb\ndiffers\tplain\ndiffers\tx\r\n";
  const std::string null_records = std::string("differs\ta\nb\0differs\tplain\0differs\tx\r\0", 37);
  RunCases({
      {{"--all", control_, copy_}, 1, records, LineEndNotice(2)},
      {{"--all", "-z", control_, copy_}, 1, null_records, ""},
      {{"--all", "-q", control_, copy_}, 1, "", ""},
  });
  const std::string damaged = dir_.Write("damaged", null_records);
  dir_.Write("C/a\nb", "x");
  dir_.Write("C/plain", "changed");
  RunCases({{{"--all", "--files-from", damaged, "-z", control_, copy_}, 1,
             std::string("differs\tx\r\0", 11), ""}});
  dir_.Write("C/x\r", "x");
  RunCases({{{"--all", "--files-from", damaged, "-z", control_, copy_}, 0, "", ""}});
}

// Every form of the list, and what each run of the named pairs gives.
TEST_F(FilesFrom, InputForms) {
  Both("tab\tname", "t");
  dir_.Write("R/a/d", "dd");
  dir_.Write("C/a/d", "d");
  dir_.Write("R/differs\tlike a record", "r");
  const auto list = [this](const std::string& text) {
    static int made = 0;
    return dir_.Write("list" + std::to_string(++made), text);
  };
  const std::string records = "differs\ta/d\nmissing\tm\n";
  const std::string verbose_records =
      "differs\ta/d\tкороче: 1 Б из 2 Б\nmissing\tm\tФайл отсутствует в контролируемом каталоге\n";
  RunCases({
      // Paths, in the listing's order whatever the list's: a folder's
      // subfolders before its files.
      {{"--all", "--files-from", list("m\nc\nb\na/d\nz/deep/x\na/one\n"), control_, copy_}, 1,
       "differs\ta/d\ndiffers\tc\nmissing\tm\n", ""},
      // The records of --all, of -v read with -v, unreadable with its reason,
      // extras passed over, a BOM and CR LF; a path named twice once.
      {{"--all", "--files-from", list(records), control_, copy_}, 1, records, ""},
      {{"--all", "-v", "--files-from", list(verbose_records), control_, copy_}, 1, verbose_records,
       ""},
      {{"--all", "--files-from",
        list("\xEF\xBB\xBFunreadable\tc\tПричина\r\nextra\tb\r\nmissing\tm\r\nm\r\n./c\r\n\r\n"),
        control_, copy_},
       1, "differs\tc\nmissing\tm\n", ""},
      // -z: NUL-ended entries, a line feed and a tab in them names.
      {{"--all", "-z", "--files-from", list(std::string("tab\tname\0c\0", 11)), control_, copy_}, 1,
       std::string("differs\tc\0", 10), ""},
      // A path that begins like a record is written as one.
      {{"--all", "--files-from", list("missing\tdiffers\tlike a record\n"), control_, copy_}, 1,
       "missing\tdiffers\tlike a record\n", ""},
      // A path the control tree does not hold is a finding of its own.
      {{"--all", "--files-from", list("b\nnone\n"), control_, copy_}, 2,
       "unreadable\tnone\tФайла нет в контрольном каталоге\n", ""},
      {{"-q", "--files-from", list("c\n"), control_, copy_}, 1, "", ""},
      {{"--files-from", list("b\nc\n"), control_, copy_}, 1,
       ProgressText("/c", 2) + "\nНесовпадение файлов\n", ""},
      {{"--all", "--exclude", "c", "--files-from", list("c\nm\n"), control_, copy_}, 1,
       "missing\tm\n", "Исключено по шаблонам: 1\n"},
      // A list that names no pair is no check: only an extra, or nothing.
      {{"--files-from", dir_.Write("nothing", "extra\tb\n\n"), control_, copy_}, 2, "",
       "Список файлов не называет ни одного файла\n" + (dir_ / "nothing") +
           "\nСравнение не выполнено.\n"},
      {{"--stats", "--all", "--files-from", list(records + "b\n"), control_, copy_}, 1, records,
       "Совпадает: 1, различается: 1, отсутствует: 1, не прочитано: 0, байт: 4, время: ", false,
       true},
  });
}

TEST_F(Check, FilesFromRefusals) {
  Both("b", "b");
  dir_.Write("outside/secret", "s");
  fs::create_directory_symlink(dir_ / "outside", control_ + "/out");
  fs::create_symlink(dir_ / "outside/secret", control_ + "/secret");
  Both("in/f", "f");
  dir_.Write("absolute", "b\n/etc/passwd\n");
  dir_.Write("parent", "b\nin/../../outside/secret\n");
  dir_.Write("folder_link", "b\n\nout/secret\n");
  dir_.Write("file_link", "secret\n");
  dir_.Write("inner_link", "inner_link/f\n");
  dir_.Write("plain", "b\n");
  // Without -z a NUL is no end: opened, "b\0in/f" would name b alone.
  Both("in/g", "g");
  dir_.Write("R/in/g", "changed");
  dir_.Write("nul", std::string("b\0in/g\n", 7));
  for (const std::string& tree : {control_, copy_}) {
    fs::create_directory_symlink(tree + "/in", tree + "/inner_link");
  }
  // Each case's list is its own: the cases are all made before they run.
  const auto list = [this](const std::string& name) { return dir_ / name; };
  const auto refused = [&](const char* what, const std::string& text, int line,
                           const std::string& path) {
    return std::string(what) + "\n" + (dir_ / text) + ", строка " + std::to_string(line) + ": " +
           path + "\nСравнение не выполнено.\n";
  };
  const std::string usage = "mirvel-check: «--files-from» не даётся с ";
  RunCases({
      {{"--files-from", list("absolute"), control_, copy_}, 2, "",
       refused("Путь в списке файлов абсолютный", "absolute", 2, "/etc/passwd")},
      {{"--all", "--files-from", list("parent"), control_, copy_}, 2, "",
       refused("Путь в списке файлов содержит «..»", "parent", 2, "in/../../outside/secret")},
      {{"--files-from", list("folder_link"), control_, copy_}, 2, "",
       refused("Путь в списке файлов выходит из каталога по ссылке", "folder_link", 3,
               "out/secret")},
      {{"--files-from", list("file_link"), control_, copy_}, 2, "",
       refused("Путь в списке файлов выходит из каталога по ссылке", "file_link", 1, "secret")},
      {{"--all", "--files-from", list("nul"), control_, copy_}, 2, "",
       refused("Путь в списке файлов содержит нулевой байт", "nul", 1,
               std::string("b\0in/g", 6))},
      // A link that stays inside the tree is followed, as the listing does.
      {{"--all", "--files-from", list("inner_link"), control_, copy_}, 0, "", ""},
      {{"--extras", "--files-from", list("plain"), control_, copy_}, 2, "",
       usage + "«--extras»\n" + kTry},
      {{"--list", dir_ / "TREE.DAT", "--files-from", list("plain"), control_, copy_}, 2, "",
       usage + "«--list»\n" + kTry},
      {{"--write-sums", dir_ / "S", "--files-from", list("plain"), control_}, 2, "",
       usage + "«--write-sums»\n" + kTry},
      {{"--files-from", dir_ / "none", control_, copy_}, 2, "",
       "mirvel-check: не удалось прочитать файл списка путей " + (dir_ / "none") +
           ": No such file or directory\n"},
  });
}
