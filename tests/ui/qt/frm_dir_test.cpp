// The directory list and the directory picker: opening directories, the
// dialog's look, keys, tag, drive change and buttons.
#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidgetItemIterator>
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/fixture.h"
#include "tests/ui/qt/dialog_fixture.h"
#include "startup/qt/look.h"
#include "ui/qt/dir_list_box.h"
#include "ui/qt/frm_dir.h"

namespace mirvel {
namespace {

using testing::DialogFixture;

// Tests the directory list alone, then the picker that joins it to a drive list, on real
// directories made by Dir() and Write() under the fixture's temporary folder. Three things are
// watched together: the directory open in the list, the drive selected, and the process's current
// directory, read by Cwd(). Tag carries the starting directory in and the choice out. Tests that
// need known drives call UseDrives() before the dialog is built, and the fixture's TearDown()
// resets the drive source and the current directory.
std::string Cwd() { return std::filesystem::current_path().native(); }

// The names the list shows under its open directory.
std::vector<std::string> Children(const DirListBox& list) {
  std::vector<std::string> names;
  // Reads below the current item, so it is right only while the highlight is on the open
  // directory, as after SetPath(). With no current item the result is empty.
  const QTreeWidgetItem* open = list.currentItem();
  for (int i = 0; open != nullptr && i < open->childCount(); ++i) {
    names.push_back(open->child(i)->text(0).toStdString());
  }
  return names;
}

QTreeWidgetItem* Entry(DirListBox* list, const char* name) {
  const auto found = list->findItems(QString::fromUtf8(name), Qt::MatchExactly | Qt::MatchRecursive);
  // The search covers the whole tree, parents before their children. Taking the last match lets an
  // entry under test win over a directory of the same name higher up in the temporary path. No
  // match gives null.
  return found.isEmpty() ? nullptr : found.back();
}

// Press and release, then the double click and its release, as a mouse
// gives them.
void DoubleClick(DirListBox* list, QTreeWidgetItem* item) {
  // A failed ASSERT leaves only this helper; the calling test goes on and fails in its later
  // checks as well.
  ASSERT_NE(item, nullptr);
  // The rectangle is in viewport coordinates, which is why the events go to the viewport and not
  // to the list. The list has to be shown first, so that its rows are laid out.
  const QPoint at = list->visualItemRect(item).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
}

// Each edge is converted on its own, so controls that share an edge in twips share it in pixels.
// The Cancel button ends at 1680 + 1215 = 2895, and so does the drive list at 120 + 2775.
QRect Placed(double left, double top, double width, double height) {
  const int x = platform::PixelsX(left);
  const int y = platform::PixelsY(top);
  return {x, y, platform::PixelsX(left + width) - x, platform::PixelsY(top + height) - y};
}

using DirListBoxTest = DialogFixture;

TEST_F(DirListBoxTest, ShowsTheChainAboveAndTheSubdirectoriesInByteOrder) {
  for (const char* dir : {"top/b", "top/a", "top/.hidden", "top/Z", "top/я", "top/a/deeper"}) {
    Dir(QString::fromUtf8(dir));
  }
  Write("top/file.txt", "not a directory");
  DirListBox list;
  ASSERT_TRUE(list.SetPath(Path("top") + "/"));
  EXPECT_EQ(list.Path(), Path("top"));
  // Byte order puts the dot before capitals, capitals before small letters, and Cyrillic, whose
  // UTF-8 bytes are above ASCII, last. A sort by language rules could put Z after b. The plain
  // file is left out, the hidden directory is not.
  EXPECT_EQ(Children(list), (std::vector<std::string>{".hidden", "Z", "a", "b", "я"}));
  // One row for the root, one for each name of the path, one for each child.
  const std::filesystem::path below_root = std::filesystem::path(Path("top")).relative_path();
  // relative_path() drops the root, which has a row of its own. For a path such as /tmp/x/top the
  // depth is 3, which gives 1 + 3 + 5 = 9 rows.
  const auto depth = std::distance(below_root.begin(), below_root.end());
  int rows = 0;
  for (QTreeWidgetItemIterator it(&list); *it != nullptr; ++it) ++rows;
  EXPECT_EQ(rows, 1 + depth + 5);
  EXPECT_EQ(list.topLevelItem(0)->text(0), QStringLiteral("/"));
  EXPECT_EQ(list.currentItem()->text(0), QStringLiteral("top"));
  // Only one level below the open directory is filled in, so a grandchild has no row yet.
  EXPECT_EQ(Entry(&list, "deeper"), nullptr);
}

TEST_F(DirListBoxTest, PathsAreAbsoluteAndCleanAndOnlyARootEndsWithASlash) {
  Dir("top/sub");
  // The empty and the relative path are resolved against the current directory, so it has to be a
  // known one.
  ASSERT_TRUE(QDir::setCurrent(temp_.filePath("top")));
  struct Case {
    std::string given;
    std::string path;
  };
  for (const Case& c : {Case{"", Path("top")}, Case{"sub", Path("top/sub")},
                        Case{Path("top") + "//sub///", Path("top/sub")},
                        Case{Path("top/sub") + "/../", Path("top")}, Case{"/", "/"},
                        Case{"//", "/"}}) {
    // A new list for each case, so that no path opened earlier can influence the result.
    DirListBox list;
    EXPECT_TRUE(list.SetPath(c.given)) << c.given;
    EXPECT_EQ(list.Path(), c.path) << c.given;
  }
}

TEST_F(DirListBoxTest, WhatCannotBeOpenedLeavesTheListAsItWas) {
  Dir("top");
  Write("top/file.txt", "x");
  DirListBox list;
  ASSERT_TRUE(list.SetPath(Path("top")));
  int changes = 0;
  // Set after the first, successful SetPath(), so that only the failing calls could raise the
  // count.
  list.PathChanged = [&] { ++changes; };
  // Three kinds of failure: a name that doesn't exist, a file, and a path whose parent is missing
  // too.
  for (const std::string& path : {Path("missing"), Path("top/file.txt"), Path("top/none/deeper")}) {
    EXPECT_FALSE(list.SetPath(path)) << path;
  }
  EXPECT_EQ(list.Path(), Path("top"));
  EXPECT_EQ(changes, 0);
}

TEST_F(DirListBoxTest, ADoubleClickOpensAnEntryAHighlightDoesNot) {
  Dir("top/sub/inner");
  DirListBox list;
  list.resize(300, 400);
  ASSERT_TRUE(list.SetPath(Path("top")));
  list.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  // Moves the highlight as the arrow keys would; Path() must go on naming the open directory.
  list.setCurrentItem(Entry(&list, "sub"));
  EXPECT_EQ(list.Path(), Path("top"));
  DoubleClick(&list, Entry(&list, "sub"));
  EXPECT_EQ(list.Path(), Path("top/sub"));
  EXPECT_EQ(Children(list), std::vector<std::string>{"inner"});
  DoubleClick(&list, Entry(&list, "top"));  // a directory above
  EXPECT_EQ(list.Path(), Path("top"));
}

class FrmDirTest : public DialogFixture {
 protected:
  std::unique_ptr<FrmDir> Load() { return std::make_unique<FrmDir>(); }
  // Shown as the caller shows it, with the tag set before.
  std::unique_ptr<FrmDir> Open(const std::string& tag) {
    auto dialog = Load();
    // The tag is set between construction and show(), so the dialog can't take its starting
    // directory from it in the constructor.
    dialog->Tag = tag;
    dialog->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    return dialog;
  }
  void UseDrives(std::vector<std::string> drives) {
    // The source keeps its own copy of the names, since it is called after this function has
    // returned.
    drives::SetDriveSource([drives] { return drives; });
  }
};

TEST_F(FrmDirTest, LoadsAsAFixedCentredTealDialog) {
  // Without a tag the dialog opens at the current directory, which the checks of Path() and
  // Drive() below rely on.
  ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(Dir("here"))));
  const auto dialog = Load();
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Выбор каталога"));
  EXPECT_FALSE(dialog->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(dialog->windowFlags() & Qt::WindowCloseButtonHint);
  // The size without the frame: 120 + 2775 + 120 = 3015 across, and 3240 + 375 + 120 = 3735 down,
  // with the last 120 as margin. The centring below uses the outer size instead.
  const QSize client(platform::PixelsX(3015), platform::PixelsY(3735));
  EXPECT_EQ(dialog->size(), client);
  EXPECT_EQ(dialog->minimumSize(), client);
  EXPECT_EQ(dialog->maximumSize(), client);
  EXPECT_EQ(dialog->pos().x(),
            platform::PixelsX((platform::ScreenWidth() - platform::OuterWidth(dialog.get())) / 2));
  EXPECT_EQ(dialog->pos().y(),
            platform::PixelsY((platform::ScreenHeight() - platform::OuterHeight(dialog.get())) / 2));
  EXPECT_EQ(dialog->palette().color(QPalette::Window), QColor(0, 192, 192));
  EXPECT_EQ(dialog->font(), look::WindowFont());
  EXPECT_TRUE(dialog->Tag.empty());
  EXPECT_EQ(dialog->dirBox->Path(), Path("here"));
  // The drives are those of the machine the test runs on, so the expected one is worked out from
  // the dialog's own list.
  EXPECT_EQ(dialog->Drive(), drives::DriveOf(dialog->Drives(), Path("here")));
  EXPECT_EQ(dialog->cmdOK->text(), QStringLiteral("ОК"));
  EXPECT_EQ(dialog->cmdCancel->text(), QStringLiteral("Отмена"));
  struct Place {
    QWidget* control;
    QRect rect;
  };
  for (const Place& p : {Place{dialog->dirBox, Placed(120, 120, 2775, 2505)},
                         Place{dialog->drvBox, Placed(120, 2760, 2775, 315)},
                         Place{dialog->cmdOK, Placed(120, 3240, 1215, 375)},
                         Place{dialog->cmdCancel, Placed(1680, 3240, 1215, 375)}}) {
    EXPECT_EQ(p.control->geometry(), p.rect) << p.control->objectName().toStdString();
  }
  for (QPushButton* button : {dialog->cmdOK, dialog->cmdCancel}) {
    EXPECT_FALSE(button->isDefault());
    // Push buttons in a QDialog are autoDefault unless told otherwise, and Enter would then press
    // one.
    EXPECT_FALSE(button->autoDefault());
  }
}

TEST_F(FrmDirTest, FocusStartsInTheDriveListAndTabGoesRound) {
  const auto dialog = Open({});
  dialog->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
  EXPECT_EQ(QApplication::focusWidget(), dialog->drvBox);
  for (QWidget* next : std::vector<QWidget*>{dialog->dirBox, dialog->cmdOK, dialog->cmdCancel,
                                             dialog->drvBox}) {
    // The key goes to whichever control has the focus, so each step starts where the last one
    // ended, and the fourth comes back to the drive list.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), next);
  }
}

TEST_F(FrmDirTest, EnterAndEscPressNoButton) {
  const auto dialog = Open(Dir("start") + "/");
  dialog->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
  // Clicks are counted as well, because a button could be pressed without the dialog closing.
  QSignalSpy ok(dialog->cmdOK, &QPushButton::clicked);
  QSignalSpy cancel(dialog->cmdCancel, &QPushButton::clicked);
  // Each control takes its turn with the focus, since a focused button or list may handle these
  // keys itself before the dialog sees them.
  for (QWidget* focus : std::vector<QWidget*>{dialog->drvBox, dialog->dirBox, dialog->cmdOK,
                                              dialog->cmdCancel}) {
    focus->setFocus();
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
      QTest::keyClick(focus, key);
    }
  }
  QCoreApplication::processEvents();
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(ok.count(), 0);
  EXPECT_EQ(cancel.count(), 0);
  EXPECT_EQ(dialog->Tag, Path("start") + "/");
}

TEST_F(FrmDirTest, OpensAtTheTagOrTheNearestDirectoryAboveIt) {
  Dir("disk/a/b");
  Write("disk/a/file.txt", "x");
  // Kept outside disk, so that falling back to the current directory can't pass for finding the
  // nearest one above the tag.
  ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(Dir("cwd"))));
  UseDrives({"/", Path("disk")});
  struct Case {
    std::string tag;
    std::string path;
  };
  // With gone/deeper missing, the search climbs two levels to disk/a/b; with file.txt, which
  // exists but is no directory, it climbs one to disk/a.
  for (const Case& c : {Case{"", Path("cwd")}, Case{Path("disk/a/b") + "/", Path("disk/a/b")},
                        Case{Path("disk/a/b/gone/deeper") + "/", Path("disk/a/b")},
                        Case{Path("disk/a/file.txt") + "/", Path("disk/a")},
                        Case{Path("disk") + "/", Path("disk")}}) {
    const auto dialog = Open(c.tag);
    EXPECT_EQ(dialog->dirBox->Path(), c.path) << c.tag;
    EXPECT_EQ(dialog->Drive(), drives::DriveOf(dialog->Drives(), c.path)) << c.tag;
    EXPECT_EQ(Cwd(), Path("cwd")) << "opening makes no drive current";
  }
}

TEST_F(FrmDirTest, ADriveThatIsNotReadyRevertsSilently) {
  Dir("disk/sub");
  Write("plain-file", "a file, not a mount point");
  ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(Dir("cwd"))));
  // Index 2 is a path that doesn't exist, index 3 a file; index 1 is the drive to come back to.
  UseDrives({"/", Path("disk"), Path("gone"), Path("plain-file")});
  const auto dialog = Open(Path("disk/sub") + "/");
  ASSERT_EQ(dialog->Drive(), Path("disk"));
  for (int not_ready : {2, 3}) {
    dialog->drvBox->setCurrentIndex(not_ready);  // as the user picks it
    EXPECT_EQ(dialog->Drive(), Path("disk"));
    // The list on screen has to go back too, not only the drive that the dialog reports.
    EXPECT_EQ(dialog->drvBox->currentIndex(), 1);
    EXPECT_EQ(dialog->dirBox->Path(), Path("disk/sub"));
    EXPECT_EQ(Cwd(), Path("cwd"));
  }
  EXPECT_TRUE(boxes_.empty());
  EXPECT_TRUE(dialog->isVisible());
}

// A directory that can be entered, not listed. Root, who lists every
// directory, does without that right here; the tests run as a user too
// (unprivileged.sh).
class CannotBeListedTest : public FrmDirTest {
 protected:
  void SetUp() override {
    FrmDirTest::SetUp();
    // Mode bits don't stop root from listing a directory, so the test would fail for the wrong
    // reason. The skip leaves SetUp() before the directory is made.
    if (::geteuid() == 0 && !as_user_.Held()) GTEST_SKIP() << "root's read override cannot be put aside here";
    // 0311 gives the owner write and execute but no read: the directory can be entered, while
    // listing it fails.
    ASSERT_EQ(::chmod(Dir("locked").c_str(), 0311), 0);
  }
  // Runs after a skip as well, when there is no such directory; the result of chmod is therefore
  // ignored. The rights come back before the base class cleans up, because removing a directory
  // tree means reading it.
  void TearDown() override {
    ::chmod(Path("locked").c_str(), 0755);
    FrmDirTest::TearDown();
  }

 private:
  // As a member it is in force from before SetUp() until after TearDown().
  const test::ReadOverrideSuspended as_user_;
};

TEST_F(CannotBeListedTest, TheListStaysWhereItWas) {
  Dir("top");
  DirListBox list;
  ASSERT_TRUE(list.SetPath(Path("top")));
  EXPECT_FALSE(list.SetPath(Path("locked")));
  EXPECT_EQ(list.Path(), Path("top"));
}

TEST_F(CannotBeListedTest, TheDriveChangeRevertsSilently) {
  Dir("disk");
  UseDrives({"/", Path("disk"), Path("locked")});
  const auto dialog = Open(Path("disk") + "/");
  // Picks the locked drive. Making it current needs only the execute right, which it has; filling
  // the list needs the read right, which it lacks.
  dialog->drvBox->setCurrentIndex(2);
  EXPECT_EQ(dialog->Drive(), Path("disk"));
  EXPECT_EQ(dialog->dirBox->Path(), Path("disk"));
  EXPECT_TRUE(boxes_.empty());
  // Entering it worked, so it stays the current directory.
  EXPECT_EQ(Cwd(), Path("locked"));
}

TEST_F(FrmDirTest, ChoosingADriveMakesItCurrentAndOpensIt) {
  Dir("disk/sub");
  ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(Dir("cwd"))));
  UseDrives({"/", Path("disk")});
  // Starts on the other drive, so that choosing index 1 is a real change; a combo box sends no
  // change signal for the index it already has.
  const auto dialog = Open(Path("cwd") + "/");
  ASSERT_EQ(dialog->Drive(), "/");
  dialog->drvBox->setCurrentIndex(1);
  EXPECT_EQ(dialog->dirBox->Path(), Path("disk"));
  EXPECT_EQ(Cwd(), Path("disk"));
  EXPECT_EQ(dialog->Tag, Path("cwd") + "/") << "the tag changes only with OK";
  QTest::mouseClick(dialog->cmdCancel, Qt::LeftButton);
  EXPECT_EQ(Cwd(), Path("disk")) << "and stays current after the dialog";
}

TEST_F(FrmDirTest, OpeningADirectoryOnAnotherDriveMovesTheDriveList) {
  Dir("top/mnt/inside");
  UseDrives({"/", Path("top/mnt")});
  const auto dialog = Open(Path("top") + "/");
  ASSERT_EQ(dialog->Drive(), "/");
  // The path top/mnt lies under both drives, and the deeper one has to win. Going back up to top
  // leaves only the root that contains it.
  DoubleClick(dialog->dirBox, Entry(dialog->dirBox, "mnt"));
  EXPECT_EQ(dialog->dirBox->Path(), Path("top/mnt"));
  EXPECT_EQ(dialog->Drive(), Path("top/mnt"));
  DoubleClick(dialog->dirBox, Entry(dialog->dirBox, "top"));
  EXPECT_EQ(dialog->Drive(), "/");
}

TEST_F(FrmDirTest, OkTakesTheOpenDirectoryCancelKeepsTheTagTheTitleBarDropsIt) {
  Dir("start");
  Dir("chosen/sub");
  struct Case {
    const char* how;
    std::string tag;
  };
  // OK stores the path as the list gives it, without a closing slash; Cancel leaves the tag
  // exactly as it was set, slash included; closing by the title bar empties it, so a caller can
  // tell these two apart.
  for (const Case& c : {Case{"ok", Path("chosen")}, Case{"cancel", Path("start") + "/"},
                        Case{"close", ""}}) {
    const auto dialog = Open(Path("start") + "/");
    // Moves the open directory away from the tag, so that each of the three outcomes gives a
    // different value.
    ASSERT_TRUE(dialog->dirBox->SetPath(Path("chosen")));
    // Were the highlight taken for the choice, OK would give chosen/sub instead of chosen.
    dialog->dirBox->setCurrentItem(Entry(dialog->dirBox, "sub"));  // only highlighted
    const std::string how = c.how;
    if (how == "ok") QTest::mouseClick(dialog->cmdOK, Qt::LeftButton);
    if (how == "cancel") QTest::mouseClick(dialog->cmdCancel, Qt::LeftButton);
    if (how == "close") dialog->close();
    EXPECT_FALSE(dialog->isVisible()) << how;
    EXPECT_EQ(dialog->Tag, c.tag) << how;
  }
}

}  // namespace
}  // namespace mirvel
