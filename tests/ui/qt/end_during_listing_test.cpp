// The real end at once during a run: the program ends inside the close or
// the exit button, whatever the run's thread is doing, with the list file as
// far as it was written under its own name and no fresh file beside it. Each
// case runs the window in a child process of its own.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "startup/qt/platform.h"
#include "ui/qt/frm_main.h"

namespace mirvel {
namespace {

namespace fs = std::filesystem;

enum class Way { kCloseBox, kExitButton };
// The run behind the start button: the real one, or one stuck for good, as
// on a file system that does not answer.
enum class Run { kReal, kStuck };

struct Case {
  Way way;
  Run run;
};

// In the child: a run met by the end as soon as the window's thread sees it
// running. Returns only if the program did not end, which it must.
void RunAndEndDuringIt(const fs::path& root, Case c) {
  int argc = 1;
  char name[] = "end_during_run";
  char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  platform::SetMessageSink([](const std::string&, int) {});
  FrmMain frm((root / "TREE.DAT").string());
  if (c.run == Run::kStuck) {
    frm.SetRun([](RunHost& host, const RunFolders&) {
      host.SetWaitPointer(true);
      std::mutex never;
      std::unique_lock lock(never);
      std::condition_variable().wait(lock, [] { return false; });
      return RunResult{};
    });
  }
  platform::ShowModeless(&frm);
  frm.txtInp->setText(platform::FromNative((root / "control").string()));
  frm.txtOut->setText(platform::FromNative((root / "copy").string()));
  QTimer each;  // fires once in every event servicing
  QObject::connect(&each, &QTimer::timeout, [&] {
    if (!frm.Running()) return;
    if (c.way == Way::kCloseBox) {
      frm.close();
    } else {
      frm.cmdExit->click();
    }
  });
  frm.cmdStart_Click();
  each.start(0);
  QDeadlineTimer bound(std::chrono::seconds(30));
  while (frm.Running() && !bound.hasExpired()) QCoreApplication::processEvents();
}

class EndDuringListingTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    // In memory: 30 000 directories are made and removed fast, and listed
    // long enough for the end to meet the listing.
    const fs::path memory = ::access("/dev/shm", W_OK | X_OK) == 0 ? "/dev/shm" : "/tmp";
    root_ = memory / ("mirvel-end-listing-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    for (int i = 0; i < 300; ++i) {
      char relative[32];
      std::snprintf(relative, sizeof relative, "d%03d/f.txt", i);
      for (const char* side : {"control/", "copy/"}) {
        fs::create_directories((root_ / side / relative).parent_path());
        std::ofstream(root_ / side / relative) << "same";
      }
      for (int j = 0; j < 100; ++j) {
        fs::create_directory((root_ / "control" / relative).parent_path() / ("e" + std::to_string(j)));
      }
      all_.push_back((root_ / "control").string() + "/" + relative);
    }
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path root_;
  std::vector<std::string> all_;  // the full listing, in its order
};

TEST_P(EndDuringListingTest, ProgramEndsAtOnceAndTheListStaysAsWritten) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    RunAndEndDuringIt(root_, GetParam());
    ::_exit(7);  // the program did not end
  }
  int status = 0;
  pid_t ended = 0;
  QDeadlineTimer bound(std::chrono::seconds(30));  // against a hang, not a speed goal
  while ((ended = ::waitpid(child, &status, WNOHANG)) == 0 && !bound.hasExpired()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (ended == 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    FAIL() << "the program did not end";
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  // The list stays as far as it was written, in whole lines, under its own
  // name; nothing else is left beside it (the stuck run writes none).
  std::string full;
  for (const std::string& line : all_) full += line + "\r\n";
  for (const auto& entry : fs::directory_iterator(root_)) {
    const std::string name = entry.path().filename().string();
    if (name == "control" || name == "copy") continue;
    ASSERT_EQ(name, "TREE.DAT") << "left beside the list";
    EXPECT_EQ(GetParam().run, Run::kReal);
    std::ifstream list(entry.path(), std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(list)), {});
    EXPECT_LE(content.size(), full.size());
    EXPECT_TRUE(content.empty() || content.ends_with("\r\n")) << content;
    EXPECT_EQ(full.compare(0, content.size(), content), 0) << content;
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, EndDuringListingTest,
                         ::testing::Values(Case{Way::kCloseBox, Run::kReal},
                                           Case{Way::kExitButton, Run::kReal},
                                           Case{Way::kCloseBox, Run::kStuck},
                                           Case{Way::kExitButton, Run::kStuck}));

}  // namespace
}  // namespace mirvel
