// The picker beside a mount that never answers: listing the drives does not
// touch it, and choosing it, opening at a folder on it or double-clicking
// into it costs a look that times out, with the windows served meanwhile.
// Run by hung_mount.sh, which mounts it and names it in MIRVEL_HUNG_MOUNT.
#include <signal.h>

#include <QComboBox>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "tests/ui/qt/dialog_fixture.h"
#include "startup/qt/drives.h"
#include "ui/common/picker_drive.h"
#include "ui/qt/dir_list_box.h"
#include "ui/qt/frm_dir.h"

namespace mirvel {
namespace {

namespace fs = std::filesystem;

class HungMountTest : public testing::DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    const char* hung = std::getenv("MIRVEL_HUNG_MOUNT");
    if (hung == nullptr) GTEST_SKIP() << "no hung mount: run by hung_mount.sh";
    hung_ = hung;
    above_ = fs::path(hung_).parent_path().string();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(above_)));
    // Counts the window thread's timer ticks: served while a look waits.
    connect_ = QObject::connect(&ticker_, &QTimer::timeout, [this] { ++ticks_; });
    ticker_.start(20);
  }
  std::unique_ptr<FrmDir> Open(const std::string& tag) {
    auto dialog = std::make_unique<FrmDir>();
    dialog->Tag = tag;
    dialog->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    return dialog;
  }
  int Index(const FrmDir& dialog, const std::string& drive) const {
    const auto& drives = dialog.Drives();
    const auto found = std::find(drives.begin(), drives.end(), drive);
    return found == drives.end() ? -1 : int(found - drives.begin());
  }

  std::string hung_;
  std::string above_;  // the folder that holds the mount point
  QTimer ticker_;
  QMetaObject::Connection connect_;
  int ticks_ = 0;
};

TEST_F(HungMountTest, TheDriveListNamesItWithoutTouchingIt) {
  const std::vector<std::string> drives = drives::Drives();
  EXPECT_NE(std::find(drives.begin(), drives.end(), hung_), drives.end());
}

TEST_F(HungMountTest, ALookAtItDoesNotAnswerAndIsNotReady) {
  const picker::DirView view =
      picker::LookWithin(hung_ + "/below", true, std::chrono::milliseconds(300));
  EXPECT_FALSE(view.answered || view.listed || view.made_current);
  EXPECT_EQ(fs::current_path().string(), above_);
}

TEST_F(HungMountTest, ChoosingItRevertsSilentlyAndTheDialogIsServedMeanwhile) {
  const auto dialog = Open(above_ + "/");
  const std::string before = dialog->Drive();
  const int index = Index(*dialog, hung_);
  ASSERT_GE(index, 0);
  ticks_ = 0;
  dialog->drvBox->setCurrentIndex(index);  // as the user picks it
  EXPECT_GT(ticks_, 0) << "the window's thread was held";
  EXPECT_EQ(dialog->Drive(), before);
  EXPECT_EQ(dialog->dirBox->Path(), above_);
  EXPECT_EQ(fs::current_path().string(), above_);
  // Chosen again while its look is still stuck: not ready at once.
  dialog->drvBox->setCurrentIndex(index);
  EXPECT_EQ(dialog->Drive(), before);
  EXPECT_EQ(dialog->dirBox->Path(), above_);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_TRUE(dialog->isVisible());
}

TEST_F(HungMountTest, ARememberedFolderOnItOpensAboveTheMount) {
  const auto dialog = Open(hung_ + "/deep/er/");
  EXPECT_EQ(dialog->dirBox->Path(), above_);
  EXPECT_EQ(dialog->Drive(), drives::DriveOf(dialog->Drives(), above_));
}

TEST_F(HungMountTest, ADoubleClickIntoItLeavesTheListWhereItWas) {
  const fs::path plain = fs::path(above_) / "plain";  // beside the mount point
  ASSERT_TRUE(fs::create_directory(plain));
  const auto dialog = Open(above_ + "/");
  const auto double_click = [&](const std::string& name) {
    const auto found = dialog->dirBox->findItems(QString::fromStdString(name),
                                                 Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_FALSE(found.isEmpty()) << name;
    const QPoint at = dialog->dirBox->visualItemRect(found.back()).center();
    QTest::mouseClick(dialog->dirBox->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(dialog->dirBox->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(dialog->dirBox->viewport(), Qt::LeftButton, {}, at);
  };
  double_click("plain");
  EXPECT_EQ(dialog->dirBox->Path(), plain.string()) << "a double click opens";
  double_click(fs::path(above_).filename().string());
  ASSERT_EQ(dialog->dirBox->Path(), above_);
  double_click(fs::path(hung_).filename().string());
  EXPECT_EQ(dialog->dirBox->Path(), above_);
  EXPECT_EQ(dialog->Drive(), drives::DriveOf(dialog->Drives(), above_));
  fs::remove(plain);
}

// A look stuck in the kernel on a call the file system has taken cannot be
// ended, and the process cannot end while it is: at the end the file system
// is let go, so the stuck calls fail and the program ends.
class LetTheMountGo : public ::testing::Environment {
 public:
  void TearDown() override {
    if (const char* pid = std::getenv("MIRVEL_HUNG_FS_PID")) ::kill(std::atoi(pid), SIGKILL);
  }
};

const auto* const kLetGo = ::testing::AddGlobalTestEnvironment(new LetTheMountGo);

}  // namespace
}  // namespace mirvel
