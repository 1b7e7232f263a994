// The single-instance guard and start-up's answer to a second copy.
#include "startup/qt/single_instance.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QTemporaryDir>

#include "startup/qt/start.h"
#include "ui/qt/frm_main.h"
#include "tests/ui/qt/ui_fixture.h"

namespace mirvel {
namespace {

// A child process that takes the lock and then waits to be killed.
pid_t HoldInChild(const std::string& lock) {
  // The child reports through this pipe, so the parent does not go on until the lock has been
  // asked for.
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    // Asking also takes the lock when it is free, so "y" means that the child now holds it.
    const char answer = AnotherCopyRuns(lock) ? 'n' : 'y';
    (void)!::write(ready[1], &answer, 1);
    // The lock lasts only as long as its process, so the child must stay alive until Kill.
    for (;;) ::pause();
  }
  char answer = 0;
  (void)!::read(ready[0], &answer, 1);
  ::close(ready[0]);
  ::close(ready[1]);
  return answer == 'y' ? child : -1;
}

// Waits for the child as well as signalling it: on return the process has ended and its lock is
// free, which the next check relies on.
void Kill(pid_t child, int signal_number) {
  ::kill(child, signal_number);
  ::waitpid(child, nullptr, 0);
}

class GuardTest : public testing::PlatformFixture {
 protected:
  std::string Lock() { return Path("mirvel.lock"); }
};

TEST_F(GuardTest, FirstCopyRunsAndASecondIsToldSo) {
  const pid_t first = HoldInChild(Lock());
  ASSERT_GT(first, 0);
  EXPECT_TRUE(AnotherCopyRuns(Lock()));
  EXPECT_TRUE(AnotherCopyRuns(Lock()));  // asking leaves the first undisturbed
  Kill(first, SIGTERM);
}

// Adds only the parameter interface, since GuardTest already brings the gtest base class and
// TestWithParam would bring a second one.
class GuardEndTest : public GuardTest, public ::testing::WithParamInterface<int> {};

TEST_P(GuardEndTest, CopyThatEndedHoweverNeverBlocksTheNext) {
  const pid_t first = HoldInChild(Lock());
  ASSERT_GT(first, 0);
  Kill(first, GetParam());
  EXPECT_FALSE(AnotherCopyRuns(Lock()));
}

// SIGKILL cannot be caught, so the lock must come free through the end of the process and not
// through clean-up code in it.
INSTANTIATE_TEST_SUITE_P(Signals, GuardEndTest, ::testing::Values(SIGKILL, SIGSEGV, SIGTERM));

// Held, but made by another user, as anyone may in a shared /tmp.
TEST_F(GuardTest, LockOfAnotherUserRefusesNoOne) {
  const pid_t first = HoldInChild(Lock());
  ASSERT_GT(first, 0);
  if (::getuid() != 0 || ::chown(Lock().c_str(), 65534, 65534) != 0) {
    // GTEST_SKIP returns from the test, so the child is ended first.
    Kill(first, SIGTERM);
    GTEST_SKIP() << "only root can hand the lock to another user";
  }
  // The child still holds the lock, so it is the file's owner that decides the answer.
  EXPECT_FALSE(AnotherCopyRuns(Lock()));
  Kill(first, SIGTERM);
}

TEST_F(GuardTest, LockThatCannotBeMadeRefusesNoOne) {
  // The folder is missing, so no lock file can be created; the program may then start unguarded.
  EXPECT_FALSE(AnotherCopyRuns(Path("no-such-folder/mirvel.lock")));
}

struct Runtime {
  const char* value;  // "@" stands for a real directory
  bool used;
};

class LockPathTest : public GuardTest, public ::testing::WithParamInterface<Runtime> {};

TEST_P(LockPathTest, LockLiesInTheSessionsRuntimeFolder) {
  const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
  // The real directory exists only while the test runs, so the row carries a mark that is replaced
  // here.
  const std::string value = GetParam().value[0] == '@' ? Dir("run") : GetParam().value;
  qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(value));
  // The user id keeps users apart in the shared /tmp: with an empty variable, user 1000 gets
  // /tmp/mirvel-1000.lock. A folder that does not exist is treated like an empty value.
  const std::string name = "/mirvel-" + std::to_string(::getuid()) + ".lock";
  EXPECT_EQ(InstanceLockPath(), (GetParam().used ? value : std::string("/tmp")) + name);
  qputenv("XDG_RUNTIME_DIR", saved);
}

INSTANTIATE_TEST_SUITE_P(Folders, LockPathTest,
                         ::testing::Values(Runtime{"@", true}, Runtime{"", false},
                                           Runtime{"/no/such/runtime", false}));

TEST_F(GuardTest, SecondCopySaysSoAndEndsWithoutAWindow) {
  // Set before InstanceLockPath is asked, so that the child and Main() work on the same lock file.
  qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(Dir("run")));
  const pid_t first = HoldInChild(InstanceLockPath());
  ASSERT_GT(first, 0);
  Main();
  Kill(first, SIGTERM);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "Программа Мирвель уже запущена!");
  EXPECT_EQ(boxes_[0].style, platform::kMsgPlain);
  // The end is counted by the fixture and Main() returns, which lets the test look at what was
  // left behind.
  EXPECT_EQ(ends_, 1);
  EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
}

TEST_F(GuardTest, OnlyCopyOpensTheMainWindow) {
  qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(Dir("run")));
  Main();
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(ends_, 0);
  FrmMain* shown = nullptr;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (auto* frm = dynamic_cast<FrmMain*>(window)) shown = frm;
  }
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->isVisible());
  EXPECT_EQ(shown->windowTitle(), QStringLiteral("Мирвель"));
  // The window outlives Main(), and the test for a second copy expects no top-level widgets at
  // all.
  delete shown;
}

}  // namespace
}  // namespace mirvel
