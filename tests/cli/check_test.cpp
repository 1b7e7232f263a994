// mirvel-check as a process: exit status, standard output and error, and
// the list file.
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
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


bool Holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A control tree R, a copy C, and a private TMPDIR that every run must
// leave empty.
class Check : public testing::Test {
 protected:
  Check() : control_(dir_.MakeDir("R")), copy_(dir_.MakeDir("C")), tmp_(dir_.MakeDir("tmp")) {}

  void Both(const std::string& relative, const std::string& content = "same") {
    dir_.Write("R/" + relative, content);
    dir_.Write("C/" + relative, content);
  }

  // Runs mirvel-check with args; without_override runs it as a user who
  // cannot read every file.
  ChildResult Run(const std::vector<std::string>& args, bool without_override = false) {
    std::vector<std::string> argv{MIRVEL_CHECK};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildOptions options;
    options.environment = {"TMPDIR=" + tmp_};
    options.without_read_override = without_override;
    const ChildResult result = mirvel::test::RunProgram(argv, options);
    EXPECT_FALSE(result.timed_out);
    EXPECT_TRUE(fs::is_empty(tmp_)) << "a private list was left behind";
    return result;
  }
  ChildResult RunAsUser(const std::vector<std::string>& args) { return Run(args, true); }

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

TEST_F(Check, ArgumentsAreTrimmedOfBlanks) {
  Both("a");
  const ChildResult result = Run({"  " + control_ + "/ ", " " + copy_ + "  "});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, kOk);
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

// On a terminal, standard error carries one progress line, cleared at the
// end; the last word still goes to standard output.
TEST_F(Check, ProgressLineOnlyOnATerminal) {
  Both("a");
  int terminal = -1;
  int side = -1;
  ASSERT_EQ(::openpty(&terminal, &side, nullptr, nullptr, nullptr), 0);
  ChildOptions options;
  options.stderr_fd = side;
  options.environment = {"TMPDIR=" + tmp_};
  const ChildResult result = mirvel::test::RunProgram({MIRVEL_CHECK, control_, copy_}, options);
  ::close(side);
  ::fcntl(terminal, F_SETFL, O_NONBLOCK);
  std::string shown;
  char buffer[4096];
  for (ssize_t n; (n = ::read(terminal, buffer, sizeof buffer)) > 0;) shown.append(buffer, n);
  ::close(terminal);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, kOk);
  EXPECT_TRUE(shown.starts_with("\r")) << shown;
  EXPECT_TRUE(Holds(shown, "Производится построение дерева подкаталогов")) << shown;
  EXPECT_TRUE(shown.ends_with("\r\x1b[K")) << shown;
  EXPECT_FALSE(Holds(shown, "\n")) << shown;
  EXPECT_TRUE(fs::is_empty(tmp_));
}

TEST_F(Check, HelpAndVersion) {
  ChildResult result = Run({"--help"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_TRUE(result.out.starts_with("Использование: mirvel-check [--list ФАЙЛ]")) << result.out;
  EXPECT_EQ(result.err, "");

  result = Run({"--version"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, "mirvel-check " MIRVEL_VERSION "\n");
  EXPECT_EQ(result.err, "");
}

// Any worker count gives the same result as the automatic one.
TEST_F(Check, JobsChangeNothingTheUserSees) {
  for (int i = 0; i < 40; ++i) Both("d" + std::to_string(i % 4) + "/f" + std::to_string(i), "same");
  dir_.Write("R/d2/f30", "original");
  dir_.Write("C/d2/f30", "damaged!");
  const ChildResult automatic = Run({control_, copy_});
  EXPECT_EQ(automatic.exit_code, 1);
  for (const std::vector<std::string>& jobs : std::vector<std::vector<std::string>>{
           {"--jobs", "1"}, {"--jobs=3"}, {"--jobs", "1024"}}) {
    SCOPED_TRACE(jobs.back());
    std::vector<std::string> args = jobs;
    args.insert(args.end(), {control_, copy_});
    const ChildResult result = Run(args);
    EXPECT_EQ(result.exit_code, automatic.exit_code);
    EXPECT_EQ(result.out, automatic.out);
  }
}

TEST_F(Check, BadUsageIsTwoWithUsageOnStandardError) {
  const std::vector<std::vector<std::string>> cases = {
      {}, {control_}, {control_, copy_, copy_}, {"--bogus", control_, copy_},
      {control_, copy_, "--list"}, {"--list", "", control_, copy_}, {"--list=", control_, copy_},
      {control_, copy_, "--jobs"}, {"--jobs", "0", control_, copy_}, {"--jobs=", control_, copy_},
      {"--jobs", "1025", control_, copy_}, {"--jobs", "-2", control_, copy_},
      {"--jobs", "two", control_, copy_}, {"--jobs=4x", control_, copy_},
  };
  for (const std::vector<std::string>& args : cases) {
    SCOPED_TRACE(testing::Message() << args.size() << " arguments");
    const ChildResult result = Run(args);
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(Holds(result.err, "Использование: mirvel-check")) << result.err;
  }
}

}  // namespace
