/*
 * Checks how the program finds its own folder and picks the folder for its list, TREE.DAT. The
 * first tests take the pieces one by one: the separator, the executable's folder, the state folder
 * from the environment and the test for writing. The WindowListPath tests then join them, from the
 * usual place through the state folder to the private temporary folder, and look at what was made
 * on disk. Environment variables and the current directory belong to the whole process, so tests
 * that change them put them back. Cases about missing write rights run in a child process that has
 * dropped the read override.
 */
#include "startup/app_folder.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

#include <fcntl.h>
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
  // Only a missing '/' is added: "a//" keeps both of its separators, and a backslash does not
  // count as one, so "a\" becomes "a\/". Empty text becomes "/", the root, so callers with an
  // unknown folder must not pass it through here.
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
  // canonical() resolves links and gives no trailing separator, hence the "/" added here. It
  // throws when the folder does not exist.
  const std::string expected =
      std::filesystem::canonical(MIRVEL_TEST_BINARY_FOLDER).native() + "/";
  EXPECT_EQ(AppFolder(), expected);
  EXPECT_FALSE(AppFolder().ends_with("//"));
}

TEST(AppFolder, DoesNotFollowTheCurrentDirectory) {
  const std::string before = AppFolder();
  const std::filesystem::path current = std::filesystem::current_path();
  ASSERT_EQ(::chdir("/"), 0);
  // An EXPECT, not an ASSERT: a failure here must still reach the next line, or later tests in
  // this process would run from "/".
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
  // ListPlace is told whether the folder is writable, so the rows can name paths that do not exist
  // here, Windows ones included. An empty application folder loses to the state folder even when
  // marked writable; an empty state folder leaves the application folder as the answer even when
  // it is not writable.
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
    // Copied before Set() runs, because changing the variable may overwrite the text getenv()
    // points to.
    if (const char* old = std::getenv(name)) old_ = old;
    Set(value);
  }
  // A variable that was set but empty comes back empty, and one that was unset is unset again.
  ~ScopedEnvironment() { Set(old_ ? old_->c_str() : nullptr); }
  // A copy would restore the old value a second time, possibly in the middle of another scope.
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  // Null removes the variable while "" sets it to empty text; the tables below test the two as
  // separate cases.
  void Set(const char* value) {
    if (value != nullptr) {
      ::setenv(name_, value, 1);
    } else {
      ::unsetenv(name_);
    }
  }
  // Not copied: the name must outlive this object, as the string literals passed in this file do.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(StateFolder, IsAnAbsoluteXdgStateHomeElseTheHomesLocalState) {
  const passwd* user = ::getpwuid(::geteuid());
  ASSERT_NE(user, nullptr);
  // getpwuid() returns storage that a later lookup may overwrite, so the path is built into a
  // string at once.
  const std::string passwd_home = AddSlash(user->pw_dir) + ".local/state/mirvel/";
  struct Case {
    const char* state;  // nullptr: unset
    const char* home;
    std::string expected;
  };
  // A relative or empty XDG_STATE_HOME counts as unset, and an empty HOME as no HOME, which leaves
  // the home folder in the user database. "/s" and "/s/" give the same result, with no doubled
  // separator.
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
  // This file serves twice: as a path that exists but is no folder, and as the single entry the
  // count at the end expects.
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
  // With the override in force the mode bits would not stop this process, and the folder would
  // seem writable.
  if (!test::CanDropReadOverride()) GTEST_SKIP() << "cannot drop the read override";
  test::TempDir dir;
  const std::string folder = dir.MakeDir("app");
  ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
  // The answer comes back as the exit code, 1 for writable and 0 for not, so the 0 expected below
  // means refused.
  const test::ChildResult result =
      test::RunChild([&] { return FolderWritable(folder) ? 1 : 0; }, test::WithoutReadOverride());
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

// The mode bits of what stands at path (not followed), or -1 when nothing does.
int ModeAt(const std::string& path) {
  struct stat st {};
  // The mask drops the file type and keeps the permission, set-id and sticky bits, so no real mode
  // can equal -1. For a link the mode is the link's own, 0777 on Linux, whatever its target has.
  return ::lstat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

TEST(WindowListPath, WritableAppFolderHoldsTheListAndNothingIsMade) {
  test::TempDir dir;
  // Both fallbacks point into the fixture, so a folder made by mistake would show up there and not
  // in the user's real home.
  ScopedEnvironment state("XDG_STATE_HOME", (dir / "state").c_str());
  ScopedEnvironment runtime("XDG_RUNTIME_DIR", (dir / "run").c_str());
  const std::string app = AddSlash(dir.MakeDir("app"));
  EXPECT_EQ(WindowListPath(app, "", ""), app + "TREE.DAT");
  EXPECT_FALSE(std::filesystem::exists(dir / "state"));
  EXPECT_FALSE(std::filesystem::exists(dir / "run"));
  EXPECT_TRUE(std::filesystem::is_empty(app));
}

TEST(WindowListPath, UnwritableAppFolderFallsBackToAPrivateStateFolderMadeOnTheWay) {
  if (!test::CanDropReadOverride()) GTEST_SKIP() << "cannot drop the read override";
  test::TempDir dir;
  const std::string app = AddSlash(dir.MakeDir("app"));
  ASSERT_EQ(::chmod(app.c_str(), 0555), 0);
  test::ChildOptions options = test::WithoutReadOverride();
  // Neither "deep" nor "deep/state" exists yet, so the whole chain has to be made.
  options.environment = {"XDG_STATE_HOME=" + (dir / "deep/state")};
  const test::ChildResult result = test::RunChild(
      [&] {
        // The child shares no memory with the test, so the path travels back through its standard
        // output.
        std::fputs(WindowListPath(app, "", "").c_str(), stdout);
        return 0;
      },
      options);
  ASSERT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, dir / "deep/state/mirvel/TREE.DAT");
  for (const char* made : {"deep", "deep/state", "deep/state/mirvel"}) {
    SCOPED_TRACE(made);
    struct stat st {};
    ASSERT_EQ(::stat((dir / made).c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // Each folder made on the way must be private, not just the last one.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
  }
  EXPECT_TRUE(std::filesystem::is_empty(app));
}

TEST(WindowListPath, StateFolderAlreadyThereIsLeftAsItIs) {
  if (!test::CanDropReadOverride()) GTEST_SKIP() << "cannot drop the read override";
  test::TempDir dir;
  const std::string app = AddSlash(dir.MakeDir("app"));
  ASSERT_EQ(::chmod(app.c_str(), 0555), 0);
  const std::string state = dir.MakeDir("state/mirvel");
  // Open to the group on purpose: an existing state folder is accepted with its mode unchanged,
  // whereas MakeOwnFolder refuses a folder open to others.
  ASSERT_EQ(::chmod(state.c_str(), 0750), 0);
  test::ChildOptions options = test::WithoutReadOverride();
  options.environment = {"XDG_STATE_HOME=" + (dir / "state")};
  const test::ChildResult result = test::RunChild(
      [&] { return WindowListPath(app, "", "") == state + "/TREE.DAT" ? 0 : 1; }, options);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(ModeAt(state), 0750);
}

// The list goes to the first place outside both trees: the usual place, the
// state folder, the private temporary folder; only the place chosen is made.
TEST(WindowListPath, TakesTheFirstPlaceOutsideBothTrees) {
  // In the row "home as the control", home/app/ and home/state/mirvel/ both lie below home, so
  // run/mirvel/ is chosen and made with mode 0700 while the state folder stays missing. When no
  // place is left, the answer is the usual place again, even inside a tree, and nothing is made.
  struct Case {
    const char* what;
    const char* app;  // below the fixture; "" for an application folder not known
    const char* control;
    const char* controlled;
    const char* expected;  // the list's folder, below the fixture
    const char* made;      // the folder made for it, or nullptr
    bool state_there = false;     // home/state/mirvel exists before
    bool runtime_linked = false;  // run/mirvel is a link to a folder of the user's
    bool state_blocked = false;   // home/state is a file: the state folder cannot be made
  };
  // The checks at the end of the loop compare "made" with these two by pointer, not by text, so a
  // row must name the constant and not repeat its literal.
  const char* const state_folder = "home/state/mirvel";
  const char* const temporary = "run/mirvel";
  // home/ holds app/ and the state folder home/state/mirvel/; the private
  // temporary folder is run/mirvel/; other/app/ and copy/ lie apart.
  const Case cases[] = {
      {"usual place outside", "other/app", "home", "copy", "other/app/", nullptr},
      {"blank boxes", "home/app", "", " ", "home/app/", nullptr},
      {"program folder in the control tree", "home/app", "home/app", "copy",
       "home/state/mirvel/", state_folder},
      {"program folder in the controlled tree", "other/app", "copy", "other",
       "home/state/mirvel/", state_folder},
      {"home as the control", "home/app", "home", "copy", "run/mirvel/", temporary},
      {"home as the control, state folder there", "home/app", "home", "copy", "run/mirvel/",
       temporary, true},
      {"usual place is the state folder", "", "home", "copy", "run/mirvel/", temporary},
      {"home as the copy", "home/app", "copy", "home", "run/mirvel/", temporary},
      {"home through a link, box padded", "home/app", "  home_link ", "copy", "run/mirvel/",
       temporary},
      // Refused by the run: a list in a folder that exists, none made.
      {"everything in the control tree", "home/app", ".", "copy", "home/app/", nullptr},
      {"everything there, state folder there", "", ".", "copy", "home/state/mirvel/", nullptr,
       true},
      {"everything there, no folder there", "", ".", "copy", "home/state/mirvel/", nullptr},
      {"temporary folder is a link", "home/app", "home", "copy", "home/app/", nullptr, false,
       true},
      // No home to make the state folder in: the temporary folder will do.
      {"usual place is a state folder that cannot be made", "", "copy", "other", "run/mirvel/",
       temporary, false, false, true},
      {"program folder in the control tree, no state folder", "home/app", "home/app", "copy",
       "run/mirvel/", temporary, false, false, true},
      {"no state folder, temporary folder a link", "", "copy", "other", "home/state/mirvel/", nullptr,
       false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    // Puts the part between the blanks below the fixture and keeps the blanks outside it: "
    // home_link " becomes two blanks, the full path and one blank. Empty or blank text is returned
    // as it is, since it stands for a box with no tree.
    const auto at = [&dir](const std::string& relative) {
      if (relative.empty()) return relative;
      const std::size_t first = relative.find_first_not_of(' ');
      if (first == std::string::npos) return relative;
      const std::size_t last = relative.find_last_not_of(' ');
      return relative.substr(0, first) + (dir / relative.substr(first, last - first + 1)) +
             relative.substr(last + 1);
    };
    dir.MakeDir("home/app");
    dir.MakeDir("other/app");
    dir.MakeDir("copy");
    dir.MakeDir("run");
    // A second name for home: the row that uses it passes only if links are resolved before the
    // places are compared with the trees.
    std::filesystem::create_symlink(dir / "home", dir / "home_link");
    if (c.state_there) {
      ASSERT_EQ(::chmod(dir.MakeDir(state_folder).c_str(), 0700), 0);
    }
    if (c.runtime_linked) {
      // The target is the user's own folder, so the link itself is the reason to refuse it.
      std::filesystem::create_symlink(dir.MakeDir("other/mine"), dir / temporary);
    }
    // With a plain file at home/state, nothing can be made below it, and ModeAt reports -1 for the
    // state folder.
    if (c.state_blocked) dir.Write("home/state");
    ScopedEnvironment state("XDG_STATE_HOME", (dir / "home/state").c_str());
    ScopedEnvironment runtime("XDG_RUNTIME_DIR", (dir / "run").c_str());
    // AddSlash would turn an empty folder into "/", the root, and the case of an unknown
    // application folder would be lost.
    const std::string app = c.app[0] == '\0' ? "" : AddSlash(at(c.app));

    EXPECT_EQ(WindowListPath(app, at(c.control), at(c.controlled)), at(c.expected) + "TREE.DAT");
    // Made private when chosen, else not made: nothing appears in a tree.
    EXPECT_EQ(ModeAt(dir / state_folder), c.state_there || c.made == state_folder ? 0700 : -1);
    // In the linked rows ModeAt would give the mode of the link, which is neither 0700 nor -1.
    if (!c.runtime_linked) {
      EXPECT_EQ(ModeAt(dir / temporary), c.made == temporary ? 0700 : -1);
    }
  }
}

TEST(PrivateTemporaryFolder, IsAnAbsoluteXdgRuntimeDirElseTheUsersFolderInTmp) {
  // The effective user id keeps users apart in the shared /tmp: id 1000 gives /tmp/mirvel-1000/.
  const std::string in_tmp = "/tmp/mirvel-" + std::to_string(::geteuid()) + "/";
  struct Case {
    const char* runtime;  // nullptr: unset
    std::string expected;
  };
  const Case cases[] = {
      {"/run/user/7", "/run/user/7/mirvel/"},
      {"/run/user/7/", "/run/user/7/mirvel/"},
      {"run/user/7", in_tmp},
      {"", in_tmp},
      {nullptr, in_tmp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.runtime ? c.runtime : "unset");
    ScopedEnvironment runtime("XDG_RUNTIME_DIR", c.runtime);
    EXPECT_EQ(PrivateTemporaryFolder(), c.expected);
  }
}

// A folder is fit only when it is a directory of the user's own that no one
// else may enter; one that is not is refused and left as it is.
TEST(MakeOwnFolder, MakesOrAcceptsOnlyAFolderPrivateToTheUser) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> prepare;  // given the folder's path
    bool fit;
    int mode_after;  // -1: nothing there
  };
  const Case cases[] = {
      {"missing", [](const std::string&) {}, true, 0700},
      {"the user's, private", [](const std::string& f) { ::mkdir(f.c_str(), 0700); }, true, 0700},
      {"the user's, open to others",
       [](const std::string& f) {
         ::mkdir(f.c_str(), 0700);
         ::chmod(f.c_str(), 0755);
       },
       false, 0755},
      {"a link to the user's private folder",
       [](const std::string& f) {
         // A failed ASSERT here leaves only this lambda; the row's checks still run.
         ASSERT_EQ(::mkdir((f + ".real").c_str(), 0700), 0);
         ASSERT_EQ(::symlink((f + ".real").c_str(), f.c_str()), 0);
       },
       false, 0777},
      {"a file",
       [](const std::string& f) {
         ::close(::open(f.c_str(), O_CREAT | O_WRONLY, 0600));
       },
       false, 0600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    const std::string folder = dir / "mirvel";
    c.prepare(folder);
    // The trailing separator matters for the link row: looking up a link's path with it reaches
    // the folder behind, which is private and would pass. The link must be refused all the same.
    EXPECT_EQ(MakeOwnFolder(folder + "/"), c.fit);
    EXPECT_EQ(ModeAt(folder), c.mode_after);
  }
  test::TempDir dir;
  // Only the last folder is made: with its parent missing the call fails, unlike the state folder,
  // whose parents are made too.
  EXPECT_FALSE(MakeOwnFolder(dir / "missing/mirvel/"));
  EXPECT_FALSE(MakeOwnFolder(""));
}

TEST(MakeOwnFolder, FolderOfAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
  test::TempDir dir;
  const std::string folder = dir / "mirvel";
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  // The mode stays 0700, so the owner is the only thing that makes this folder unfit.
  ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
  EXPECT_FALSE(MakeOwnFolder(folder + "/"));
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  // The refusal must not take the folder over: its owner is still the other user.
  EXPECT_EQ(st.st_uid, 65534u);
}

}  // namespace
}  // namespace mirvel
