#include "startup/app_folder.h"

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/fixture.h"

namespace mirvel {
namespace {

TEST(AddSlash, EndsWithOneSeparator) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"", "/"},           {"a", "a/"},         {"a/", "a/"},
      {"/", "/"},          {"a//", "a//"},      {"/tmp/x", "/tmp/x/"},
      {"a\\", "a\\/"},     {" a ", " a /"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.text << '"');
    const std::string text = c.text;
    EXPECT_EQ(AddSlash(text), c.expected);
    EXPECT_EQ(text, c.text);
  }
}

TEST(AppFolder, IsTheExecutablesFolderWithOneSeparator) {
  const std::string expected =
      std::filesystem::canonical(MIRVEL_TEST_BINARY_FOLDER).native() + "/";
  EXPECT_EQ(AppFolder(), expected);
  EXPECT_FALSE(AppFolder().ends_with("//"));
}

TEST(AppFolder, DoesNotFollowTheCurrentDirectory) {
  const std::string before = AppFolder();
  const std::filesystem::path current = std::filesystem::current_path();
  ASSERT_EQ(::chdir("/"), 0);
  EXPECT_EQ(AppFolder(), before);
  std::filesystem::current_path(current);
}

TEST(AppFolder, SetUpFoldersSetsAppPath) {
  SetUpFolders();
  EXPECT_EQ(AppPath(), AppFolder());
}

TEST(ListPlace, IsTheAppFolderWhileWritableElseTheStateFolder) {
  struct Case {
    const char* app;
    bool writable;
    const char* state;
    const char* expected;
  };
  const Case cases[] = {
      {"/home/u/mirvel/", true, "/home/u/.local/state/mirvel/", "/home/u/mirvel/"},
      {"/usr/bin/", false, "/home/u/.local/state/mirvel/", "/home/u/.local/state/mirvel/"},
      {"", true, "/home/u/.local/state/mirvel/", "/home/u/.local/state/mirvel/"},
      {"/usr/bin/", false, "", "/usr/bin/"},
      {"C:\\Program Files\\Mirvel\\", false, "C:\\Users\\u\\AppData\\Local\\Mirvel\\",
       "C:\\Users\\u\\AppData\\Local\\Mirvel\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.app << " writable " << c.writable);
    EXPECT_EQ(ListPlace(c.app, c.writable, c.state), c.expected);
  }
}

// Sets or unsets an environment variable for the life of a scope.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    Set(value);
  }
  ~ScopedEnvironment() { Set(old_ ? old_->c_str() : nullptr); }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  void Set(const char* value) {
    if (value != nullptr) {
      ::setenv(name_, value, 1);
    } else {
      ::unsetenv(name_);
    }
  }
  const char* name_;
  std::optional<std::string> old_;
};

TEST(StateFolder, IsAnAbsoluteXdgStateHomeElseTheHomesLocalState) {
  const passwd* user = ::getpwuid(::geteuid());
  ASSERT_NE(user, nullptr);
  const std::string passwd_home = AddSlash(user->pw_dir) + ".local/state/mirvel/";
  struct Case {
    const char* state;  // nullptr: unset
    const char* home;
    std::string expected;
  };
  const Case cases[] = {
      {"/s", "/h", "/s/mirvel/"},
      {"/s/", "/h", "/s/mirvel/"},
      {"relative/state", "/h", "/h/.local/state/mirvel/"},
      {"", "/h/", "/h/.local/state/mirvel/"},
      {nullptr, "/h", "/h/.local/state/mirvel/"},
      {nullptr, nullptr, passwd_home},
      {nullptr, "", passwd_home},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "XDG_STATE_HOME " << (c.state ? c.state : "unset")
                                    << ", HOME " << (c.home ? c.home : "unset"));
    ScopedEnvironment state("XDG_STATE_HOME", c.state);
    ScopedEnvironment home("HOME", c.home);
    EXPECT_EQ(StateFolder(), c.expected);
  }
}

TEST(FolderWritable, AsksForAFolderThisProcessMayCreateFilesIn) {
  test::TempDir dir;
  const std::string file = dir.Write("file");
  EXPECT_TRUE(FolderWritable(dir.path()));
  EXPECT_TRUE(FolderWritable(dir.path() + "/"));
  EXPECT_FALSE(FolderWritable(dir / "missing"));
  EXPECT_FALSE(FolderWritable(file));
  EXPECT_FALSE(FolderWritable(""));
  // Asking writes nothing there.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
}

// The rights of a user, not root's override.
TEST(FolderWritable, FolderWithoutWriteRightIsNot) {
  if (!test::CanDropReadOverride()) GTEST_SKIP() << "cannot drop the read override";
  test::TempDir dir;
  const std::string folder = dir.MakeDir("app");
  ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
  const test::ChildResult result =
      test::RunChild([&] { return FolderWritable(folder) ? 1 : 0; }, test::WithoutReadOverride());
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST(WindowListFolder, WritableAppFolderHoldsTheListAndNothingIsMade) {
  test::TempDir dir;
  ScopedEnvironment state("XDG_STATE_HOME", (dir / "state").c_str());
  const std::string app = AddSlash(dir.MakeDir("app"));
  EXPECT_EQ(WindowListFolder(app), app);
  EXPECT_FALSE(std::filesystem::exists(dir / "state"));
  EXPECT_TRUE(std::filesystem::is_empty(app));
}

TEST(WindowListFolder, UnwritableAppFolderFallsBackToAPrivateStateFolderMadeOnTheWay) {
  if (!test::CanDropReadOverride()) GTEST_SKIP() << "cannot drop the read override";
  test::TempDir dir;
  const std::string app = AddSlash(dir.MakeDir("app"));
  ASSERT_EQ(::chmod(app.c_str(), 0555), 0);
  test::ChildOptions options = test::WithoutReadOverride();
  options.environment = {"XDG_STATE_HOME=" + (dir / "deep/state")};
  const test::ChildResult result = test::RunChild(
      [&] {
        std::fputs(WindowListFolder(app).c_str(), stdout);
        return 0;
      },
      options);
  ASSERT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, dir / "deep/state/mirvel/");
  for (const char* made : {"deep", "deep/state", "deep/state/mirvel"}) {
    SCOPED_TRACE(made);
    struct stat st {};
    ASSERT_EQ(::stat((dir / made).c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0700u);
  }
  EXPECT_TRUE(std::filesystem::is_empty(app));
}

TEST(WindowListFolder, StateFolderAlreadyThereIsLeftAsItIs) {
  if (!test::CanDropReadOverride()) GTEST_SKIP() << "cannot drop the read override";
  test::TempDir dir;
  const std::string app = AddSlash(dir.MakeDir("app"));
  ASSERT_EQ(::chmod(app.c_str(), 0555), 0);
  const std::string state = dir.MakeDir("state/mirvel");
  ASSERT_EQ(::chmod(state.c_str(), 0750), 0);
  test::ChildOptions options = test::WithoutReadOverride();
  options.environment = {"XDG_STATE_HOME=" + (dir / "state")};
  const test::ChildResult result = test::RunChild(
      [&] { return WindowListFolder(app) == state + "/" ? 0 : 1; }, options);
  EXPECT_EQ(result.exit_code, 0);
  struct stat st {};
  ASSERT_EQ(::stat(state.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0750u);
}

}  // namespace
}  // namespace mirvel
