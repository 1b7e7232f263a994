// «Все различия» in the main window and the findings window «Различия».
#include "ui/qt/frm_findings.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QAbstractButton>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMenu>
#include <QTimer>
#include <QToolTip>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <memory>

#include "startup/qt/platform.h"
#include "tests/support/findings_tree.h"
#include "tests/ui/qt/ui_fixture.h"
#include "ui/qt/frm_main.h"

namespace mirvel {
namespace {

class FindingsTest : public testing::PlatformFixture {
 protected:
  void SetUp() override {
    PlatformFixture::SetUp();
    Dir("app");
    list_ = Path("app/TREE.DAT");
    test::WriteFindingsTree([this](const std::string& relative, const char* content) {
      Write(QString::fromStdString(relative), content);
    });
    frm_ = std::make_unique<FrmMain>(list_);
    platform::ShowModeless(frm_.get());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frm_.get()));
  }
  void TearDown() override {
    frm_.reset();
    PlatformFixture::TearDown();
  }
  void Run(const std::string& control, const std::string& controlled) {
    frm_->txtInp->setText(platform::FromNative(control));
    frm_->txtOut->setText(platform::FromNative(controlled));
    QTest::mouseClick(frm_->cmdStart, Qt::LeftButton);
    EXPECT_TRUE(frm_->cmdAll->isHidden()) << "hidden as soon as a run starts";
    WaitWhile([this] { return frm_->Running(); });
  }
  template <typename Condition>
  void WaitWhile(Condition condition) {
    QDeadlineTimer bound(std::chrono::seconds(60));
    while (condition() && !bound.hasExpired()) QTest::qWait(5);
    ASSERT_FALSE(condition()) << "waited in vain";
  }
  // Opens «Различия» and serves it to the check's end.
  FrmFindings* OpenToTheEnd() {
    QTest::mouseClick(frm_->cmdAll, Qt::LeftButton);
    FrmFindings* findings = frm_->frmFindings;
    if (findings == nullptr) return nullptr;
    WaitWhile([findings] { return findings->Running(); });
    return findings;
  }
  // A run to the first finding, then «Различия» opened on a continued check
  // that meets b as a pair of 64 GiB, which takes minutes.
  FrmFindings* OpenOnAHugeB() {
    Run(Dir("R"), Dir("C"));
    std::filesystem::resize_file(Write("R/b", ""), std::uintmax_t{64} << 30);
    std::filesystem::resize_file(Write("C/b", ""), std::uintmax_t{64} << 30);
    QTest::mouseClick(frm_->cmdAll, Qt::LeftButton);
    return frm_->frmFindings;
  }
  static std::vector<QStringList> Rows(const FrmFindings* findings) {
    std::vector<QStringList> rows;
    for (int i = 0; i < findings->lstFindings->topLevelItemCount(); ++i) {
      const QTreeWidgetItem* item = findings->lstFindings->topLevelItem(i);
      rows.push_back({item->text(0), item->text(1), item->text(2)});
    }
    return rows;
  }

  std::string list_;
  std::unique_ptr<FrmMain> frm_;
};

// Last in the tab order (its place is in the main window's layout test);
// only after a run that stopped on a finding.
TEST_F(FindingsTest, ButtonShowsOnlyAfterARunThatStoppedOnAFinding) {
  EXPECT_TRUE(frm_->cmdAll->isHidden()) << "at start";
  EXPECT_EQ(frm_->cmdAll->text(), "&Все различия");
  EXPECT_EQ(frm_->cmdExit->nextInFocusChain(), frm_->cmdAll);

  Run(Dir("R"), Dir("C"));
  EXPECT_FALSE(frm_->cmdAll->isHidden()) << "after a difference";
  Run(Dir("R"), Dir("R"));
  EXPECT_TRUE(frm_->cmdAll->isHidden()) << "after a success";
  Run(Dir("R"), Dir("C"));
  Run("", Dir("C"));
  EXPECT_TRUE(frm_->cmdAll->isHidden()) << "after a refusal";
}

// The rows in list order, the first the label's, each with its finding's
// reason; the totals; «Копировать» gives mirvel-check --all's records; the
// label keeps the first finding.
TEST_F(FindingsTest, ShowsEveryFindingCopiesTheRecordsAndOpensAFolder) {
  Write("R/s/g", "in a folder");
  Run(Dir("R"), Dir("C"));
  const QString label = frm_->lblMsg->text();
  FrmFindings* findings = OpenToTheEnd();
  ASSERT_NE(findings, nullptr);
  EXPECT_TRUE(findings->isVisible());
  EXPECT_TRUE(findings->windowTitle().startsWith("Различия"));
  const QString missing = "Файл отсутствует в контролируемом каталоге";
  EXPECT_EQ(Rows(findings), (std::vector<QStringList>{{"Отсутствует", "s/g", missing},
                                                      {"Несовпадение", "a", "с байта 1"},
                                                      {"Отсутствует", "b", missing},
                                                      {"Несовпадение", "d", "с байта 2"}}));
  EXPECT_EQ(findings->lblStatus->text(), "Различий: 2, отсутствует: 2, не проверено: 0");
  EXPECT_EQ(frm_->lblMsg->text(), label);
  EXPECT_TRUE(std::filesystem::exists(list_));

  QTest::mouseClick(findings->cmdCopy, Qt::LeftButton);
  EXPECT_EQ(QApplication::clipboard()->text(),
            "missing\ts/g\ndiffers\ta\nmissing\tb\ndiffers\td\n");

  // Enter on the first row, current from the start, and a double click: the
  // copy's folder of each.
  std::vector<FolderToOpen> opened;
  findings->OpenFolder = [&](const FolderToOpen& open, std::function<void()>) {
    opened.push_back(open);
  };
  EXPECT_EQ(findings->lstFindings->currentItem(), findings->lstFindings->topLevelItem(0));
  findings->lstFindings->setFocus();
  QTest::keyClick(findings->lstFindings, Qt::Key_Return);
  EXPECT_TRUE(findings->isVisible()) << "Enter pressed no button";
  emit findings->lstFindings->itemDoubleClicked(findings->lstFindings->topLevelItem(1), 1);
  EXPECT_EQ(opened, (std::vector<FolderToOpen>{{Dir("C/s"), ""}, {Dir("C"), Path("C/a")}}));
  EXPECT_EQ(QApplication::clipboard()->text(),
            "missing\ts/g\ndiffers\ta\nmissing\tb\ndiffers\td\n");

  // Esc closes it; opened again, it goes on from the same place.
  QTest::keyClick(findings, Qt::Key_Escape);
  EXPECT_FALSE(findings->isVisible());
  EXPECT_EQ(OpenToTheEnd(), findings);
  EXPECT_EQ(Rows(findings).size(), 4u);
  // A new run closes it: its rows belong to the run before.
  Run(Dir("R"), Dir("R"));
  EXPECT_FALSE(findings->isVisible());
}

// A folder the copy lacks is one row; a title's click sorts by its column,
// again the other way; a narrow cell's tooltip shows its text; the context
// menu opens either tree's folder and copies the path; with nothing to open
// a folder, a box names it.
TEST_F(FindingsTest, FolderRowSortingTooltipsAndTheContextMenu) {
  for (const char* file : {"R/gone/1", "R/gone/2", "R/gone/deep/3"}) Write(file, "x");
  Run(Dir("R"), Dir("C"));
  FrmFindings* findings = OpenToTheEnd();
  ASSERT_NE(findings, nullptr);
  QTreeWidget* list = findings->lstFindings;
  const auto paths = [&] {
    QStringList shown;
    for (const QStringList& row : Rows(findings)) shown << row[1];
    return shown;
  };
  ASSERT_EQ(Rows(findings).size(), 4u);
  EXPECT_EQ(Rows(findings)[0], (QStringList{"Подкаталог отсутствует", "gone/",
                                            "Нет в контролируемом каталоге; файлов в нём: 3"}));
  QTest::mouseClick(findings->cmdCopy, Qt::LeftButton);
  EXPECT_TRUE(QApplication::clipboard()->text().startsWith(
      "missing\tgone/deep/3\nmissing\tgone/1\nmissing\tgone/2\ndiffers\ta\n"));

  QHeaderView* header = list->header();
  const auto click_title = [&](int column) {
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
  };
  EXPECT_EQ(paths(), (QStringList{"gone/", "a", "b", "d"})) << "the list's order";
  click_title(1);
  EXPECT_EQ(paths(), (QStringList{"a", "b", "d", "gone/"}));
  EXPECT_EQ(header->sortIndicatorSection(), 1);
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
  click_title(1);
  EXPECT_EQ(paths(), (QStringList{"gone/", "d", "b", "a"}));
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);

  // Every column as wide as its text; narrowed, a cell's tooltip shows it.
  QTreeWidgetItem* folder = list->topLevelItem(0);
  const QFontMetrics metrics(list->font());
  EXPECT_GE(list->columnWidth(2), metrics.horizontalAdvance(folder->text(2)));
  list->setColumnWidth(2, 40);
  const QRect cell = list->visualItemRect(folder).adjusted(list->columnViewportPosition(2), 0, 0, 0);
  QHelpEvent tip(QEvent::ToolTip, cell.topLeft() + QPoint(10, 4),
                 list->viewport()->mapToGlobal(cell.topLeft() + QPoint(10, 4)));
  QApplication::sendEvent(list->viewport(), &tip);
  EXPECT_EQ(QToolTip::text(), folder->text(2));
  QToolTip::hideText();

  // The menu's items, each on the folder row: the copy's folder, the control
  // tree's with the folder selected, the path in the copy.
  std::vector<FolderToOpen> opened;
  findings->OpenFolder = [&](const FolderToOpen& open, std::function<void()> failed) {
    opened.push_back(open);
    failed();
  };
  for (int item = 0; item < 3; ++item) {
    QTimer::singleShot(0, [&, item] {
      ASSERT_NE(findings->mnuRow, nullptr);
      findings->mnuRow->actions().at(item)->trigger();
      findings->mnuRow->close();
    });
    emit list->customContextMenuRequested(list->visualItemRect(folder).center());
  }
  EXPECT_EQ(opened, (std::vector<FolderToOpen>{{Dir("C"), ""}, {Dir("R"), Path("R/gone")}}));
  EXPECT_EQ(QApplication::clipboard()->text(), platform::FromNative(Path("C/gone")));
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[0].text,
            "Не удалось открыть папку: нет программы, которая их показывает\n" + Dir("C"));
}

// «Сохранить…»: Qt's own dialog, its buttons in Russian.
TEST_F(FindingsTest, SaveDialogSpeaksRussian) {
  ASSERT_TRUE(platform::LoadToolkitTranslation());
  Run(Dir("R"), Dir("C"));
  FrmFindings* findings = OpenToTheEnd();
  ASSERT_NE(findings, nullptr);
  QStringList buttons;
  QTimer::singleShot(100, [&buttons] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    for (const QDialogButtonBox* box : dialog->findChildren<QDialogButtonBox*>()) {
      for (const QAbstractButton* button : box->buttons()) buttons << button->text();
    }
    dialog->close();
  });
  QTest::mouseClick(findings->cmdSave, Qt::LeftButton);
  buttons.replaceInStrings("&", "");
  EXPECT_TRUE(buttons.contains("Сохранить")) << buttons.join(", ").toStdString();
  EXPECT_TRUE(buttons.contains("Отмена")) << buttons.join(", ").toStdString();
}

// During the check the main window refuses a start and keeps its boxes as
// during any run, and closing «Различия» stops the check at once.
TEST_F(FindingsTest, ClosingStopsALongCheckAtOnce) {
  FrmFindings* findings = OpenOnAHugeB();
  ASSERT_NE(findings, nullptr);
  QTest::qWait(300);
  ASSERT_TRUE(findings->Running()) << "the long file ended too soon to tell";
  EXPECT_TRUE(frm_->Running());
  EXPECT_EQ(frm_->cursor().shape(), Qt::WaitCursor);
  EXPECT_NE(findings->cursor().shape(), Qt::WaitCursor);
  EXPECT_TRUE(frm_->txtInp->isReadOnly() && frm_->txtOut->isReadOnly());
  QTest::mouseClick(frm_->cmdAll, Qt::LeftButton);  // refused: nothing new starts
  EXPECT_EQ(frm_->frmFindings, findings);
  QTest::mouseClick(findings->cmdClose, Qt::LeftButton);
  EXPECT_FALSE(findings->isVisible());
  EXPECT_FALSE(findings->Running());
  EXPECT_FALSE(frm_->Running());
  EXPECT_NE(frm_->cursor().shape(), Qt::WaitCursor);
  EXPECT_EQ(frm_->txtInp->cursor().shape(), Qt::IBeamCursor);
  EXPECT_FALSE(frm_->txtInp->isReadOnly() || frm_->txtOut->isReadOnly());
  EXPECT_EQ(Rows(findings).size(), 1u);
}

// The bar between the buttons while the check goes on, the line with files
// and bytes; the box, off at first, ticked shows what only the copy holds
// from the next check on.
TEST_F(FindingsTest, TheBarWhileTheCheckGoesOnAndTheExtrasBoxFromTheNextCheck) {
  Write("C/z", "only in the copy");
  FrmFindings* findings = OpenOnAHugeB();
  ASSERT_NE(findings, nullptr);
  EXPECT_FALSE(findings->chkExtras->isChecked());
  EXPECT_EQ(findings->chkExtras->text(), "Показывать &лишнее в копии");
  WaitWhile([findings] { return !findings->lblStatus->text().contains(" из 64,0 ГиБ"); });
  ASSERT_TRUE(findings->Running()) << "the long file ended too soon to tell";
  EXPECT_TRUE(findings->lblStatus->text().startsWith("Проверено файлов: 3 из 7, "));
  EXPECT_TRUE(findings->prgCheck->isVisible());
  EXPECT_GT(findings->prgCheck->x(), findings->cmdSave->geometry().right());
  EXPECT_LT(findings->prgCheck->geometry().right(), findings->cmdClose->x());
  findings->chkExtras->click();
  EXPECT_TRUE(findings->lblStatus->text().endsWith(
      "\nЛишнее в копии будет показано со следующей проверки"));
  QTest::mouseClick(findings->cmdClose, Qt::LeftButton);
  EXPECT_FALSE(findings->prgCheck->isVisible());

  std::filesystem::resize_file(Path("R/b"), 0);
  std::filesystem::resize_file(Path("C/b"), 0);
  ASSERT_EQ(OpenToTheEnd(), findings);
  EXPECT_EQ(Rows(findings), (std::vector<QStringList>{
                                {"Несовпадение", "a", "с байта 1"},
                                {"Несовпадение", "d", "с байта 2"},
                                {"Только в копии", "z", "Файл есть только в контролируемом каталоге"}}));
  EXPECT_EQ(findings->lblStatus->text(),
            "Различий: 2, отсутствует: 0, не проверено: 0, только в копии: 1");
  EXPECT_FALSE(findings->prgCheck->isVisible()) << "the check has ended";
}

}  // namespace
}  // namespace mirvel
