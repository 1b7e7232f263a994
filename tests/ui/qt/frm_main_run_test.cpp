// The start button's run with the main window as its host.
#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QDropEvent>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <filesystem>
#include <memory>

#include "tests/ui/common/gate.h"
#include "startup/app_folder.h"
#include "ui/qt/frm_main.h"
#include "tests/ui/qt/ui_fixture.h"

namespace mirvel {
namespace {

constexpr const char* kFirstHint = "Задайте контрольный и контролируемый каталог";
constexpr const char* kAllEqual = "Сравнение закончено. ОК!";

std::string Progress(const std::string& relative, int count) {
  return "Обрабатываю файл\n[" + relative + "]\nКоличество обработанных файлов - (" +
         std::to_string(count) + ")";
}

// Records the label's text at each of its paints.
class PaintLog : public QObject {
 public:
  explicit PaintLog(QLabel* label) : label_(label) { label->installEventFilter(this); }
  std::vector<std::string> painted;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted.push_back(label_->text().toStdString());
    return false;
  }

 private:
  QLabel* label_;
};

class RunTest : public testing::PlatformFixture {
 protected:
  void SetUp() override {
    PlatformFixture::SetUp();
    list_ = Path("app/TREE.DAT");
    Dir("app");
    frm_ = std::make_unique<FrmMain>(list_);
    platform::ShowModeless(frm_.get());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frm_.get()));
    paints_ = std::make_unique<PaintLog>(frm_->lblMsg);
  }
  void TearDown() override {
    paints_.reset();
    frm_.reset();
    PlatformFixture::TearDown();
  }
  void OnBox(const std::string&) override {
    painted_at_box_ = paints_->painted.empty() ? "" : paints_->painted.back();
    cursor_at_box_ = QApplication::overrideCursor() != nullptr;
    texts_at_box_ = Texts();
  }
  // The two boxes' texts, "|" between.
  std::string Texts() const {
    return platform::ToNative(frm_->txtInp->text() + "|" + frm_->txtOut->text());
  }

  // Two equal trees, control/ and copy/.
  void EqualTrees() {
    for (const char* name : {"a.txt", "sub/b.bin", "sub/deeper/c.txt"}) {
      Write(QStringLiteral("control/") + name, QByteArray("bytes of ") + name);
      Write(QStringLiteral("copy/") + name, QByteArray("bytes of ") + name);
    }
  }
  // Equal trees deep enough that the listing services events several times.
  void DeepTrees() {
    for (int i = 0; i < 5; ++i) {
      const QString name = QStringLiteral("d%1/e/f.txt").arg(i);
      Write(QStringLiteral("control/") + name, "same");
      Write(QStringLiteral("copy/") + name, "same");
    }
  }
  // Clicks the start button; the run goes on on its own thread.
  void Click(const std::string& control, const std::string& controlled) {
    frm_->txtInp->setText(platform::FromNative(control));
    frm_->txtOut->setText(platform::FromNative(controlled));
    QTest::mouseClick(frm_->cmdStart, Qt::LeftButton);
  }
  // Serves the window until the run's end has been shown.
  void WaitForTheEnd() {
    QDeadlineTimer bound(std::chrono::seconds(60));
    while (frm_->Running() && !bound.hasExpired()) QTest::qWait(5);
    ASSERT_FALSE(frm_->Running()) << "the run did not end";
  }
  void Start(const std::string& control, const std::string& controlled) {
    Click(control, controlled);
    WaitForTheEnd();
  }
  std::string Label() const { return platform::ToNative(frm_->lblMsg->text()); }
  bool ListKept() const { return std::filesystem::exists(list_); }

  std::string list_;
  std::unique_ptr<FrmMain> frm_;
  std::unique_ptr<PaintLog> paints_;
  std::string painted_at_box_;
  bool cursor_at_box_ = true;
  std::string texts_at_box_;
};

struct Blank {
  const char* control;     // "@" stands for the control tree
  const char* controlled;  // "@" stands for the copy
  const char* warning;
};

class RunWarningTest : public RunTest, public ::testing::WithParamInterface<Blank> {};

TEST_P(RunWarningTest, BlankBoxIsWarnedAboutAndNothingIsWritten) {
  EqualTrees();
  const auto fill = [](const char* text, const std::string& tree) {
    std::string filled = text;
    if (const auto at = filled.find('@'); at != std::string::npos) filled.replace(at, 1, tree);
    return filled;
  };
  Start(fill(GetParam().control, Path("control")), fill(GetParam().controlled, Path("copy")));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, GetParam().warning);
  EXPECT_EQ(boxes_[0].style, platform::kMsgExclamation);
  EXPECT_FALSE(cursor_at_box_);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(Label(), kFirstHint);
  EXPECT_FALSE(ListKept());
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, RunWarningTest,
    ::testing::Values(Blank{"", "", "Не указан контрольный каталог."},
                      Blank{"   ", "  ", "Не указан контрольный каталог."},
                      Blank{"", "@", "Не указан контрольный каталог."},
                      Blank{"@", "", "Не указан контролируемый каталог."},
                      Blank{"  @ ", "    ", "Не указан контролируемый каталог."}));

TEST_F(RunTest, EqualTreesEndInTheSuccessBoxAndTheListIsDeleted) {
  EqualTrees();
  Write("copy/only-in-copy.txt", "never looked at");
  Start("  " + Path("control") + " ", Path("copy"));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, std::string(kAllEqual) + "\nПроверено файлов: 3, 57 Б.");
  EXPECT_EQ(boxes_[0].style, platform::kMsgExclamation);
  EXPECT_FALSE(ListKept());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_FALSE(cursor_at_box_);
  // The label keeps the last pair, and it was on screen when the box came.
  EXPECT_EQ(Label().rfind("Обрабатываю файл\n[", 0), 0u) << Label();
  EXPECT_NE(Label().find("(3)"), std::string::npos) << Label();
  EXPECT_EQ(painted_at_box_, Label());
}

TEST_F(RunTest, EmptyControlTreeSucceedsWithTheTreeBuiltText) {
  Dir("control/empty");
  Dir("copy");
  Start(Path("control"), Path("copy"));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, std::string(kAllEqual) + "\nПроверено файлов: 0, 0 Б.");
  EXPECT_EQ(Label(), "Закончено построение дерева подкаталогов");
  EXPECT_FALSE(ListKept());
}

struct Difference {
  const char* copy_bytes;  // nullptr: the copy lacks the file
  const char* last_line;
};

class RunDifferenceTest : public RunTest, public ::testing::WithParamInterface<Difference> {};

TEST_P(RunDifferenceTest, DifferenceIsNamedInTheLabelAndTheListKept) {
  Write("control/a.txt", "the original");
  if (GetParam().copy_bytes != nullptr) Write("copy/a.txt", GetParam().copy_bytes);
  Dir("copy");
  Start(Path("control") + "/", Path("copy") + "/");
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(Label(), Progress("a.txt", 1) + "\n" + GetParam().last_line);
  EXPECT_TRUE(ListKept());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // Painted at once when the end was shown.
  ASSERT_FALSE(paints_->painted.empty());
  EXPECT_EQ(paints_->painted.back(), Label());
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, RunDifferenceTest,
    ::testing::Values(Difference{"the 0riginal", "Несовпадение файлов"},
                      Difference{"the original, longer", "Несовпадение файлов"},
                      Difference{"", "Несовпадение файлов"},
                      Difference{nullptr, "Файл отсутствует в контролируемом каталоге"}));

// A name TREE.DAT cannot hold is compared where it stands: an exact copy is
// a success, a damaged one names it.
TEST_F(RunTest, NameWithLineFeedIsComparedAtItsPlace) {
  for (const char* name : {"a.txt", "b\nc.txt"}) {
    Write(QStringLiteral("control/") + name, "same");
    Write(QStringLiteral("copy/") + name, "same");
  }
  Start(Path("control") + "/", Path("copy") + "/");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, std::string(kAllEqual) + "\nПроверено файлов: 2, 8 Б.");
  EXPECT_FALSE(ListKept());

  boxes_.clear();
  Write(QStringLiteral("copy/b\nc.txt"), "damaged");
  Start(Path("control") + "/", Path("copy") + "/");
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(Label(), Progress("b?c.txt", 2) + "\nНесовпадение файлов");
  EXPECT_TRUE(ListKept());
}

TEST_F(RunTest, UnlistableControlDirectoryIsNeverASuccess) {
  Dir("copy");
  Start(Path("no-such-control"), Path("copy"));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].text, kAllEqual);
  EXPECT_EQ(boxes_[0].text.rfind("Не удалось прочитать контрольный каталог", 0), 0u)
      << boxes_[0].text;
  EXPECT_EQ(Label(), "Сравнение не выполнено.");
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(RunTest, UnwritableListFolderIsSaidInABox) {
  EqualTrees();
  frm_ = std::make_unique<FrmMain>(Path("no-such-folder/TREE.DAT"));
  Start(Path("control"), Path("copy"));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text.rfind("Не удалось создать файл списка", 0), 0u) << boxes_[0].text;
  EXPECT_NE(Label(), Progress("a.txt", 1));
}

// Sets an environment variable for the life of a scope.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value)
      : name_(name), was_set_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
    qputenv(name, QByteArray::fromStdString(value));
  }
  ~ScopedVariable() { was_set_ ? qputenv(name_, old_) : qunsetenv(name_); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  bool was_set_;
  QByteArray old_;
};

// Home as the control: the window's usual list place, the state folder,
// lies in it, so the list goes to the private temporary folder instead.
TEST_F(RunTest, ControlHoldingTheStateFolderIsCheckedWithTheListElsewhere) {
  ASSERT_TRUE(AppPath().empty()) << "the state folder is the usual place only without one";
  for (const char* name : {"a.txt", "sub/b.bin"}) {
    Write(QStringLiteral("home/") + name, QByteArray("bytes of ") + name);
    Write(QStringLiteral("copy/") + name, QByteArray("bytes of ") + name);
  }
  const std::string state = Dir("home/.local/state/mirvel");
  const ScopedVariable state_home("XDG_STATE_HOME", Path("home/.local/state"));
  const ScopedVariable runtime("XDG_RUNTIME_DIR", Dir("run"));
  frm_ = std::make_unique<FrmMain>();
  Start(Path("home"), Path("copy"));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, std::string(kAllEqual) + "\nПроверено файлов: 2, 32 Б.");
  EXPECT_TRUE(std::filesystem::is_empty(state));
  EXPECT_TRUE(std::filesystem::is_directory(Path("run/mirvel")));
  EXPECT_TRUE(std::filesystem::is_empty(Path("run/mirvel")));
}

// A run the test holds: it sets its caption and the hourglass, then waits
// for the test to let it end with the box "held run ended".
class HeldRunTest : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    frm_->SetRun([this](RunHost& host, const RunFolders& folders) {
      ++runs_;
      texts_ = folders.control + "|" + folders.controlled;
      host.SetWaitPointer(true);
      host.SetCaption("held");
      host.RepaintNow();
      release_.Wait();
      host.SetWaitPointer(false);
      host.ShowMessage("held run ended");
      return RunResult{RunOutcome::kSuccess, "held run ended", 0};
    });
  }
  void TearDown() override {
    release_.Open();
    if (frm_ != nullptr) WaitForTheEnd();
    RunTest::TearDown();
  }
  bool Hourglass() const {
    return QApplication::overrideCursor() != nullptr &&
           QApplication::overrideCursor()->shape() == Qt::WaitCursor;
  }

  testing::Gate release_;
  std::atomic<int> runs_ = 0;
  std::string texts_;
};

TEST_F(HeldRunTest, TheWindowKeepsAnsweringDuringALongRun) {
  Click("control", "copy");
  QTest::qWait(100);
  ASSERT_TRUE(frm_->Running());
  EXPECT_EQ(Label(), "held") << "the run's caption, shown by a frame";
  EXPECT_TRUE(Hourglass());
  // It repaints, resizes and lays out.
  const int paints_before = int(paints_->painted.size());
  frm_->lblMsg->update();
  const QPoint about = frm_->cmdAbout->pos();
  frm_->resize(frm_->width() + 60, frm_->height() + 30);
  QTest::qWait(50);
  EXPECT_GT(int(paints_->painted.size()), paints_before);
  EXPECT_EQ(frm_->cmdAbout->pos(), about + QPoint(60, 30));
  EXPECT_TRUE(boxes_.empty());

  release_.Open();
  WaitForTheEnd();
  EXPECT_EQ(texts_, "control|copy") << "the boxes as they were at the start";
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "held run ended");
  EXPECT_FALSE(cursor_at_box_);
  EXPECT_FALSE(Hourglass());
}

// What a user does to a box: types, deletes, pastes, drops a text on it.
void Edit(QLineEdit* box) {
  box->setFocus();
  box->end(false);
  QTest::keyClicks(box, "typed");
  QTest::keyClick(box, Qt::Key_Home);
  QTest::keyClick(box, Qt::Key_Delete);
  QTest::keyClick(box, Qt::Key_End);
  QTest::keyClick(box, Qt::Key_Backspace);
  QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
  QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
  QMimeData dropped;
  dropped.setText(QStringLiteral("dropped"));
  const QPoint at = box->rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(box, &enter);
  QDragMoveEvent move(at, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(box, &move);
  QDropEvent drop(QPointF(at), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(box, &drop);
}

// During a run the boxes keep the texts being checked, and the run's end is
// shown under them; after it they can be edited again.
TEST_F(HeldRunTest, TheBoxesKeepTheTextsBeingCheckedUntilTheRunEnds) {
  Click("control", "copy");
  QTest::qWait(50);
  ASSERT_TRUE(frm_->Running());
  Edit(frm_->txtInp);
  Edit(frm_->txtOut);
  EXPECT_EQ(Texts(), "control|copy");
  release_.Open();
  WaitForTheEnd();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(texts_at_box_, "control|copy");
  for (QLineEdit* box : {frm_->txtInp, frm_->txtOut}) {
    Edit(box);
    EXPECT_NE(box->text().indexOf(QStringLiteral("type")), -1) << box->text().toStdString();
    EXPECT_NE(box->text().indexOf(QStringLiteral("pasted")), -1) << box->text().toStdString();
    EXPECT_NE(box->text().indexOf(QStringLiteral("dropped")), -1) << box->text().toStdString();
  }
}

// Start, the two picker buttons and About during a run: each is refused.
class RefusedTest : public HeldRunTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(RefusedTest, AButtonPressedDuringARunIsRefused) {
  QPushButton* button = frm_->findChild<QPushButton*>(QString::fromLatin1(GetParam()));
  ASSERT_NE(button, nullptr);
  bool dialog_opened = false;
  QTimer closer;  // closes a dialog, should one open
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      dialog_opened = true;
      modal->close();
    }
  });
  closer.start(5);
  Click("control", "copy");
  QTest::qWait(50);
  ASSERT_TRUE(frm_->Running());
  frm_->txtInp->setText(QStringLiteral("changed under the run"));
  QTest::mouseClick(button, Qt::LeftButton);
  QTest::qWait(50);
  EXPECT_FALSE(dialog_opened);
  EXPECT_EQ(runs_, 1);
  release_.Open();
  WaitForTheEnd();
  ASSERT_EQ(boxes_.size(), 1u);  // one run, undisturbed
  EXPECT_EQ(texts_, "control|copy");
  EXPECT_EQ(runs_, 1);
}

INSTANTIATE_TEST_SUITE_P(Buttons, RefusedTest,
                         ::testing::Values("cmdStart", "cmdInp", "cmdOut", "cmdAbout"));

// Closing the window or pressing exit during a run ends the program at once,
// without waiting for the run.
class RunEndTest : public HeldRunTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RunEndTest, EndingDuringARunEndsTheProgramAtOnce) {
  Click("control", "copy");
  QTest::qWait(50);
  ASSERT_TRUE(frm_->Running());
  if (GetParam()) {
    frm_->close();
  } else {
    QTest::mouseClick(frm_->cmdExit, Qt::LeftButton);
  }
  EXPECT_EQ(ends_, 1);
  EXPECT_TRUE(frm_->isVisible());  // the real end never returns; the window stayed whole
}

INSTANTIATE_TEST_SUITE_P(Ways, RunEndTest, ::testing::Values(true, false));

}  // namespace
}  // namespace mirvel
