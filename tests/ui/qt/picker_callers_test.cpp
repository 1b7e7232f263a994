// The main window's two picker buttons: the tag going in, the box and the
// remembered directory coming out.
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <string>

#include "tests/ui/qt/dialog_fixture.h"
#include "ui/qt/dir_list_box.h"
#include "ui/qt/frm_dir.h"
#include "ui/qt/frm_main.h"

namespace mirvel {
namespace {

// One button as a test sees it. The member pointers let the same test body run for either button,
// and the other_ pair lets it check that a pick leaves the other button's box and directory alone.
struct Caller {
  const char* name;
  void (FrmMain::*click)();
  QLineEdit* FrmMain::*box;
  std::string FrmMain::*remembered;
  QLineEdit* FrmMain::*other_box;
  std::string FrmMain::*other_remembered;
};

enum class Close { kOk, kCancel, kTitleBar };

class PickerCallerTest : public testing::DialogFixture,
                         public ::testing::WithParamInterface<Caller> {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    frm_ = std::make_unique<FrmMain>(Path("TREE.DAT"));
    platform::ShowModeless(frm_.get());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frm_.get()));
    // A first opening has no remembered directory, so the tests expect the picker to open here.
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(Dir("cwd"))));
  }
  void TearDown() override {
    // The window goes before the base fixture takes down what it set up.
    frm_.reset();
    DialogFixture::TearDown();
  }

  QLineEdit* Box() const { return frm_.get()->*GetParam().box; }
  const std::string& Remembered() const { return frm_.get()->*GetParam().remembered; }
  void Type(const std::string& text) { Box()->setText(QString::fromStdString(text)); }
  std::string BoxText() const { return Box()->text().toStdString(); }

  // Clicks the button; in the picker opens chosen (when given), then closes
  // it. Returns the directory the picker opened at.
  std::string Pick(Close how, const std::string& chosen = {}) {
    std::string opened;
    // Set before the click, because the picker opens and closes within it: opened is filled
    // through a reference and must be ready when the click returns.
    WhenShown<FrmDir>([&](FrmDir* dialog) {
      // Read before SetPath moves the list, so it is where the picker opened and not what was
      // chosen.
      opened = dialog->dirBox->Path();
      if (!chosen.empty()) {
        // EXPECT and not ASSERT: an ASSERT would leave the lambda before the switch, with the
        // picker still open.
        EXPECT_TRUE(dialog->dirBox->SetPath(chosen));
      }
      switch (how) {
        case Close::kOk: dialog->cmdOK->click(); break;
        case Close::kCancel: dialog->cmdCancel->click(); break;
        case Close::kTitleBar: dialog->close(); break;
      }
    });
    (frm_.get()->*GetParam().click)();
    return opened;
  }

  std::unique_ptr<FrmMain> frm_;
};

TEST_P(PickerCallerTest, FirstOpeningStartsAtTheCurrentDirectoryAndOkFillsTheBox) {
  EXPECT_EQ(Pick(Close::kOk), Path("cwd"));
  EXPECT_EQ(BoxText(), Path("cwd") + "/");
  EXPECT_EQ(Remembered(), Path("cwd") + "/");
  EXPECT_TRUE((frm_.get()->*GetParam().other_box)->text().isEmpty());
  EXPECT_TRUE((frm_.get()->*GetParam().other_remembered).empty());
}

// The second round also opens at cwd, which shows that the first round's visit to elsewhere left
// nothing behind.
TEST_P(PickerCallerTest, CancelOrTitleBarOnFirstOpeningChangeNothing) {
  for (Close how : {Close::kCancel, Close::kTitleBar}) {
    Type("typed");
    EXPECT_EQ(Pick(how, Dir("elsewhere")), Path("cwd"));
    EXPECT_EQ(BoxText(), "typed");
    EXPECT_TRUE(Remembered().empty());
  }
}

// Cancel is not neutral once a pick was made: it writes the remembered directory over what was
// typed. The current directory is moved first, to show that the remembered one wins over it.
TEST_P(PickerCallerTest, ReopeningStartsAtTheLastPickAndCancelPutsItBack) {
  Pick(Close::kOk, Dir("picked"));
  ASSERT_EQ(Remembered(), Path("picked") + "/");
  Type(Dir("typed"));
  ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(Dir("moved"))));
  EXPECT_EQ(Pick(Close::kCancel, Dir("elsewhere")), Path("picked"));
  EXPECT_EQ(BoxText(), Path("picked") + "/");
  EXPECT_EQ(Remembered(), Path("picked") + "/");
}

// Unlike Cancel, the title bar leaves the typed text in the box even after a pick.
TEST_P(PickerCallerTest, TitleBarCloseAfterAPickChangesNothing) {
  Pick(Close::kOk, Dir("picked"));
  Type("typed");
  EXPECT_EQ(Pick(Close::kTitleBar, Dir("elsewhere")), Path("picked"));
  EXPECT_EQ(BoxText(), "typed");
  EXPECT_EQ(Remembered(), Path("picked") + "/");
}

// The typed directory exists, so the picker could open there; it still opens at the current
// directory, then at the last pick.
TEST_P(PickerCallerTest, ATypedPathIsNotRemembered) {
  Type(Dir("typed") + "/");
  EXPECT_EQ(Pick(Close::kCancel), Path("cwd"));
  Pick(Close::kOk, Dir("picked"));
  Type(Path("typed") + "/");
  EXPECT_EQ(Pick(Close::kTitleBar), Path("picked"));
}

// The root already ends with a slash and gets no second one, while data becomes data/. Blanks at
// either end of a name are kept.
TEST_P(PickerCallerTest, ThePickEndsWithOneSlash) {
  struct Case {
    std::string chosen;
    std::string box;
  };
  for (const Case& c : {Case{"/", "/"}, Case{Dir("data"), Path("data") + "/"},
                        Case{Dir("ends with a blank "), Path("ends with a blank ") + "/"},
                        Case{Dir(" starts with one"), Path(" starts with one") + "/"}}) {
    Pick(Close::kOk, c.chosen);
    EXPECT_EQ(BoxText(), c.box);
    EXPECT_EQ(Remembered(), c.box);
  }
}

TEST_P(PickerCallerTest, ThePickerIsUnloadedAfterUse) {
  for (Close how : {Close::kOk, Close::kCancel, Close::kTitleBar}) {
    Pick(how);
    QCoreApplication::processEvents();
    // The cast gives null for windows of other types, such as the main window, so only a leftover
    // picker fails.
    for (QWidget* window : QApplication::topLevelWidgets()) {
      EXPECT_EQ(dynamic_cast<FrmDir*>(window), nullptr);
    }
  }
}

// The second entry is the first with the two boxes and directories swapped; the button's name ends
// each test's name.
INSTANTIATE_TEST_SUITE_P(
    Buttons, PickerCallerTest,
    ::testing::Values(Caller{"cmdInp", &FrmMain::cmdInp_Click, &FrmMain::txtInp, &FrmMain::InpPath,
                             &FrmMain::txtOut, &FrmMain::OutPath},
                      Caller{"cmdOut", &FrmMain::cmdOut_Click, &FrmMain::txtOut, &FrmMain::OutPath,
                             &FrmMain::txtInp, &FrmMain::InpPath}),
    [](const ::testing::TestParamInfo<Caller>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mirvel
