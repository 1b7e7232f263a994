// The real end at once while a run lists the tree: the program ends inside
// the close or the exit button, with the list file as far as it was written,
// under the fresh name it is written under.
// Each case runs the window in a child process of its own.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "startup/platform.h"
#include "ui/frm_main.h"

namespace mirvel {
namespace {

namespace fs = std::filesystem;

enum class Way { kCloseBox, kExitButton };

// In the child: a run whose listing meets the end at its fifth event
// servicing. Returns only if the run came back, which it must not.
void RunAndEndInTheListing(const fs::path& root, Way way) {
  int argc = 1;
  char name[] = "end_during_listing";
  char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  platform::SetMessageSink([](const std::string&, int) {});
  FrmMain frm((root / "TREE.DAT").string());
  platform::ShowModeless(&frm);
  frm.txtInp->setText(platform::FromNative((root / "control").string()));
  frm.txtOut->setText(platform::FromNative((root / "copy").string()));
  int servicings = 0;
  QTimer each;  // fires once in every event servicing
  QObject::connect(&each, &QTimer::timeout, [&] {
    if (++servicings < 5) return;
    if (way == Way::kCloseBox) {
      frm.close();
    } else {
      frm.cmdExit->click();
    }
  });
  each.start(0);
  frm.cmdStart_Click();
}

class EndDuringListingTest : public ::testing::TestWithParam<Way> {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("mirvel-end-listing-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    for (int i = 0; i < 10; ++i) {
      const std::string relative = "d" + std::to_string(i) + "/f.txt";
      for (const char* side : {"control/", "copy/"}) {
        fs::create_directories((root_ / (side + relative)).parent_path());
        std::ofstream(root_ / (side + relative)) << "same";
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
    RunAndEndInTheListing(root_, GetParam());
    ::_exit(7);  // the run came back after the end
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  // The list is put in place only when complete: the part written stays
  // under its fresh name beside TREE.DAT.
  EXPECT_FALSE(fs::exists(root_ / "TREE.DAT"));
  fs::path partial;
  for (const auto& entry : fs::directory_iterator(root_)) {
    if (entry.path().filename().string().starts_with("TREE.DAT.")) partial = entry.path();
  }
  std::ifstream list(partial, std::ios::binary);
  ASSERT_TRUE(list.is_open()) << "the list file went";
  const std::string content((std::istreambuf_iterator<char>(list)), {});
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t end; (end = content.find("\r\n", at)) != std::string::npos; at = end + 2) {
    lines.push_back(content.substr(at, end - at));
  }
  EXPECT_EQ(at, content.size()) << "a line written in part";
  ASSERT_FALSE(lines.empty());
  ASSERT_LT(lines.size(), all_.size());
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], all_[i]);
}

INSTANTIATE_TEST_SUITE_P(Ways, EndDuringListingTest,
                         ::testing::Values(Way::kCloseBox, Way::kExitButton));

}  // namespace
}  // namespace mirvel
