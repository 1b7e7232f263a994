// «Все различия» in the main window and the findings window «Различия».
#include "ui/qt/frm_findings.h"

#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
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

// The rows in list order, the first the label's; the totals; «Копировать»
// gives mirvel-check --all's records; the label keeps the first finding.
TEST_F(FindingsTest, ShowsEveryFindingCopiesTheRecordsAndOpensAFolder) {
  Write("R/s/g", "in a folder");
  Run(Dir("R"), Dir("C"));
  const QString label = frm_->lblMsg->text();
  FrmFindings* findings = OpenToTheEnd();
  ASSERT_NE(findings, nullptr);
  EXPECT_TRUE(findings->isVisible());
  EXPECT_TRUE(findings->windowTitle().startsWith("Различия"));
  EXPECT_EQ(Rows(findings), (std::vector<QStringList>{{"Отсутствует", "s/g", ""},
                                                      {"Несовпадение", "a", ""},
                                                      {"Отсутствует", "b", ""},
                                                      {"Несовпадение", "d", ""}}));
  EXPECT_EQ(findings->lblStatus->text(), "Различий: 2, отсутствует: 2, не проверено: 0");
  EXPECT_EQ(frm_->lblMsg->text(), label);
  EXPECT_TRUE(std::filesystem::exists(list_));

  QTest::mouseClick(findings->cmdCopy, Qt::LeftButton);
  EXPECT_EQ(QApplication::clipboard()->text(),
            "missing\ts/g\ndiffers\ta\nmissing\tb\ndiffers\td\n");

  std::vector<QUrl> opened;
  findings->OpenFolder = [&](const QUrl& folder) { opened.push_back(folder); };
  emit findings->lstFindings->itemDoubleClicked(findings->lstFindings->topLevelItem(0), 0);
  emit findings->lstFindings->itemDoubleClicked(findings->lstFindings->topLevelItem(2), 1);
  EXPECT_EQ(opened, (std::vector<QUrl>{QUrl::fromLocalFile(platform::FromNative(Dir("R/s"))),
                                       QUrl::fromLocalFile(platform::FromNative(Dir("R")))}));

  // Esc closes it; opened again, it goes on from the same place.
  QTest::keyClick(findings, Qt::Key_Escape);
  EXPECT_FALSE(findings->isVisible());
  EXPECT_EQ(OpenToTheEnd(), findings);
  EXPECT_EQ(Rows(findings).size(), 4u);
  // A new run closes it: its rows belong to the run before.
  Run(Dir("R"), Dir("R"));
  EXPECT_FALSE(findings->isVisible());
}

// During the check the main window refuses a start and keeps its boxes as
// during any run, and closing «Различия» stops the check at once.
TEST_F(FindingsTest, ClosingStopsALongCheckAtOnce) {
  Run(Dir("R"), Dir("C"));
  std::filesystem::resize_file(Write("R/b", ""), std::uintmax_t{64} << 30);
  std::filesystem::resize_file(Write("C/b", ""), std::uintmax_t{64} << 30);
  QTest::mouseClick(frm_->cmdAll, Qt::LeftButton);
  FrmFindings* findings = frm_->frmFindings;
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

}  // namespace
}  // namespace mirvel
