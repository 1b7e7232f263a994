// The main window: load step, layout, minimum size, keys, texts, look.
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <memory>
#include <utility>
#include <vector>

#include "startup/qt/look.h"
#include "ui/qt/frm_main.h"
#include "ui/qt/frm_main_host.h"
#include "tests/ui/qt/ui_fixture.h"
#include "ui/common/layout.h"

namespace mirvel {
namespace {

using layout::Twips;

// Base of the main window tests: each test gets a window of its own, shown and idle, at the size
// it loads with. Sizes go in as twips and are read back as whole pixels, so expected values pass
// through PixelsX and PixelsY before they are compared.
class FrmMainTest : public testing::PlatformFixture {
 protected:
  void SetUp() override {
    PlatformFixture::SetUp();
    // The list path is handed in, so the window does not turn to its usual place for the list.
    frm_ = std::make_unique<FrmMain>(Path("TREE.DAT"));
    platform::ShowModeless(frm_.get());
    // A failed ASSERT in SetUp keeps the test body from running, so no test measures or grabs a
    // window that never appeared.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frm_.get()));
  }
  void TearDown() override {
    // The window goes first, while what the base fixture set up still stands: the reverse of
    // SetUp's order.
    frm_.reset();
    PlatformFixture::TearDown();
  }

  // Searches by object name through all levels, which it must, since the controls are children of
  // fraMain and not of the window. Returns null when no control has the name.
  QWidget* Control(const char* name) const {
    return frm_->findChild<QWidget*>(QString::fromLatin1(name));
  }
  // Sets the outer size in twips and lets the window settle.
  void SetOuter(double width, double height) {
    platform::SetOuterWidth(frm_.get(), width);
    platform::SetOuterHeight(frm_.get(), height);
    // Serves the pending resize and layout events, so that geometry read after SetOuter is the
    // settled one. Rectangles to compare with must be taken before the call.
    QCoreApplication::processEvents();
  }
  // Alt with a Cyrillic letter, as the keyboard gives it to the window.
  static void AltWith(QWidget* focus, int key, const QString& letter) {
    // The focus widget serves just to find its window. The key goes in at window level, as
    // platform input does, so Qt tries it as a shortcut before the widget with the focus sees it.
    QWindow* window = focus->window()->windowHandle();
    QTest::sendKeyEvent(QTest::Press, window, Qt::Key(key), letter, Qt::AltModifier);
    QTest::sendKeyEvent(QTest::Release, window, Qt::Key(key), letter, Qt::AltModifier);
  }
  QRgb PixelAt(QWidget* control, int x, int y) const {
    // grab() renders the control itself, so other windows lying over it do not matter. The
    // coordinates count from the control's own top left corner, not the window's.
    return control->grab().toImage().pixel(x, y);
  }
  // Where the layout puts the controls for the client area as it is now.
  layout::MainPlaces Places() const {
    // Worked out afresh from the present client area at each call, so call it after a resize has
    // settled, not before.
    return layout::ArrangeMain(float(platform::ClientWidth(frm_.get())),
                               float(platform::ClientHeight(frm_.get())));
  }
  // The control and its place in the layout, by name.
  std::vector<std::pair<QWidget*, Twips>> Placed() const {
    const layout::MainPlaces p = Places();
    // One coordinate space serves the whole list: fraMain fills the window, so places inside it
    // and places in the window have the same origin. cmdAll is hidden until a run has stopped on a
    // finding, yet its geometry is held to the layout too.
    return {{frm_->fraMain, p.fraMain}, {frm_->cmdInp, p.cmdInp},     {frm_->txtInp, p.txtInp},
            {frm_->cmdOut, p.cmdOut},   {frm_->txtOut, p.txtOut},     {frm_->cmdStart, p.cmdStart},
            {frm_->cmdAbout, p.cmdAbout}, {frm_->cmdExit, p.cmdExit}, {frm_->lblMsg, p.lblMsg},
            {frm_->cmdAll, p.cmdAll}};
  }
  // Every control stands on the whole pixels of its place in the layout:
  // both edges rounded, so neighbours meet where their twips meet.
  void ExpectLaidOut() const {
    for (const auto& [control, place] : Placed()) {
      SCOPED_TRACE(control->objectName().toStdString());
      const int x = platform::PixelsX(place.left), y = platform::PixelsY(place.top);
      // The width is the rounded right edge less the rounded left edge, not the width rounded by
      // itself. At 15 twips to the pixel, a control at 22 and 22 wide has edges at 1 and 3 and so
      // takes 2 pixels, where 22 alone would round to 1.
      EXPECT_EQ(control->geometry(),
                QRect(x, y, platform::PixelsX(place.left + place.width) - x,
                      platform::PixelsY(place.top + place.height) - y));
    }
  }

  std::unique_ptr<FrmMain> frm_;
};

TEST_F(FrmMainTest, LoadSizesCentresAndFillsTheWindow) {
  EXPECT_EQ(frm_->windowTitle(), QStringLiteral("Мирвель"));
  EXPECT_EQ(frm_->MinWidth, 6800);
  EXPECT_EQ(frm_->MinHeight, 5000);
  // The window starts at exactly its minimum size, which the resizing tests below take as their
  // starting point.
  EXPECT_EQ(frm_->frameGeometry().width(), platform::PixelsX(6800));
  EXPECT_EQ(frm_->frameGeometry().height(), platform::PixelsY(5000));
  const double outer_width = platform::OuterWidth(frm_.get());
  const double outer_height = platform::OuterHeight(frm_.get());
  // Centred by the outer size read back, not by 6800: a window takes whole pixels, and at 15 twips
  // to the pixel 6800 would be 453.3 of them.
  EXPECT_EQ(frm_->frameGeometry().left(),
            platform::PixelsX((platform::ScreenWidth() - outer_width) / 2));
  EXPECT_EQ(frm_->frameGeometry().top(),
            platform::PixelsY((platform::ScreenHeight() - outer_height) / 2));
  EXPECT_TRUE(frm_->txtInp->text().isEmpty());
  EXPECT_TRUE(frm_->txtOut->text().isEmpty());
  EXPECT_EQ(frm_->lblMsg->text(), QStringLiteral("Задайте контрольный и контролируемый каталог"));
  EXPECT_TRUE(frm_->InpPath.empty());
  EXPECT_TRUE(frm_->OutPath.empty());
  frm_->activateWindow();
  // Qt reports no focus widget while none of the program's windows is active, so the activation
  // has to come through before the focus is asked for.
  ASSERT_TRUE(QTest::qWaitForWindowActive(frm_.get()));
  EXPECT_EQ(QApplication::focusWidget(), frm_->cmdInp);
}

// A button's object name and its full text in UTF-8, with the & that marks the access key.
struct Text {
  const char* control;
  const char* text;
};

class FrmMainTextTest : public FrmMainTest, public ::testing::WithParamInterface<Text> {};

TEST_P(FrmMainTextTest, ButtonShowsItsText) {
  auto* button = qobject_cast<QPushButton*>(Control(GetParam().control));
  // Null here means either that no control has this name or that it is not a push button.
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text(), QString::fromUtf8(GetParam().text));
}

// The & stands before the letter that works with Alt: О for cmdAbout, ы for cmdExit. The key tests
// below press these letters; the other three buttons have none.
INSTANTIATE_TEST_SUITE_P(Buttons, FrmMainTextTest,
                         ::testing::Values(Text{"cmdInp", "Контрольный каталог"},
                                           Text{"cmdOut", "Контролируемый каталог"},
                                           Text{"cmdStart", "Приступить к сравнению"},
                                           Text{"cmdAbout", "&О программе"},
                                           Text{"cmdExit", "В&ыход"}));

// The parameter is the outer size in twips, not the client area.
class FrmMainLayoutTest : public FrmMainTest, public ::testing::WithParamInterface<QSizeF> {};

// At each size the controls stand where the layout puts them for the client
// area, fraMain filling it, every other control in fraMain.
TEST_P(FrmMainLayoutTest, ControlsStandWhereTheLayoutPutsThem) {
  SetOuter(GetParam().width(), GetParam().height());
  EXPECT_EQ(frm_->fraMain->geometry(), frm_->rect());
  ExpectLaidOut();
  for (const auto& [control, place] : Placed()) {
    if (control != frm_->fraMain) {
      EXPECT_EQ(control->parentWidget(), frm_->fraMain);
    }
  }
  // On screen: the boxes and the label end 150 twips short of the frame's
  // right edge; cmdAbout stands 150 twips in from the right and the bottom.
  const double w = platform::ClientWidth(frm_.get()), h = platform::ClientHeight(frm_.get());
  // Taken as the frame's width less the rounded edge, not as 150 twips rounded alone, so that it
  // follows the same rounding as the layout's right edges.
  const int right_gap = frm_->fraMain->width() - platform::PixelsX(w - 150);
  // QRect::right() is the last pixel inside, left + width - 1; adding 1 gives the edge itself. The
  // same holds for bottom() below.
  EXPECT_EQ(frm_->txtInp->geometry().right() + 1 + right_gap, frm_->fraMain->width());
  EXPECT_EQ(frm_->lblMsg->geometry().right() + 1 + right_gap, frm_->fraMain->width());
  EXPECT_EQ(frm_->cmdAbout->geometry().right() + 1 + right_gap, frm_->fraMain->width());
  EXPECT_EQ(frm_->cmdAbout->geometry().bottom() + 1, platform::PixelsY(h - 150));
  EXPECT_EQ(frm_->cmdExit->geometry().bottom(), frm_->cmdAbout->geometry().bottom());
}

// The starting size, wider alone, taller alone, then both at once. None is below the minimum, so
// the window keeps what it is given. At 15 twips to the pixel 8001 is 533.4 pixels, which brings
// the rounding in.
INSTANTIATE_TEST_SUITE_P(Sizes, FrmMainLayoutTest,
                         ::testing::Values(QSizeF(6800, 5000), QSizeF(9000, 5000),
                                           QSizeF(6800, 7500), QSizeF(12345, 8001),
                                           QSizeF(20000, 14000)));

// The rectangles are copies taken at the starting size. Where the right-hand controls land exactly
// is left to ExpectLaidOut; the lines after it say which way things move and what stays put.
TEST_F(FrmMainTest, WideningMovesOnlyTheRightHandControls) {
  const QRect inp_button = frm_->cmdInp->geometry(), out_button = frm_->cmdOut->geometry();
  const QRect start = frm_->cmdStart->geometry(), about = frm_->cmdAbout->geometry();
  SetOuter(6800 + 1500, 5000);
  ExpectLaidOut();
  EXPECT_EQ(frm_->cmdInp->geometry(), inp_button);
  EXPECT_EQ(frm_->cmdOut->geometry(), out_button);
  EXPECT_GT(frm_->cmdStart->x(), start.x());
  EXPECT_EQ(frm_->cmdAbout->y(), about.y());
}

TEST_F(FrmMainTest, GrowingTallerMovesOnlyTheBottomButtons) {
  const QRect about = frm_->cmdAbout->geometry();
  const QRect label = frm_->lblMsg->geometry();
  const QRect start = frm_->cmdStart->geometry();
  SetOuter(6800, 5000 + 1200);
  ExpectLaidOut();
  // Height alone changes, from 5000 to 6200 twips, so cmdAbout must go down without moving
  // sideways.
  EXPECT_GT(frm_->cmdAbout->y(), about.y());
  EXPECT_EQ(frm_->cmdAbout->x(), about.x());
  EXPECT_EQ(frm_->lblMsg->geometry(), label);
  EXPECT_EQ(frm_->cmdStart->geometry(), start);
}

// A size asked for and the size the window ends up with, both outer and in twips.
struct Drag {
  double width, height;        // asked for, twips
  double kept_width, kept_height;  // what the window keeps
};

class FrmMainMinimumTest : public FrmMainTest, public ::testing::WithParamInterface<Drag> {};

// Width and height are held to the minimum separately: 3000 by 6000 becomes 6800 by 6000, the
// height asked for being kept. The frame must fill the window after the correction as well.
TEST_P(FrmMainMinimumTest, SpringsBackToTheMinimum) {
  const Drag& drag = GetParam();
  SetOuter(drag.width, drag.height);
  EXPECT_EQ(frm_->frameGeometry().width(), platform::PixelsX(drag.kept_width));
  EXPECT_EQ(frm_->frameGeometry().height(), platform::PixelsY(drag.kept_height));
  EXPECT_EQ(frm_->fraMain->geometry(), frm_->rect());
}

// Too narrow, too low, both, exactly the minimum, and 15 twips under it each way, which is a
// single pixel at 15 twips to the pixel.
INSTANTIATE_TEST_SUITE_P(Drags, FrmMainMinimumTest,
                         ::testing::Values(Drag{3000, 6000, 6800, 6000},
                                           Drag{8000, 2000, 8000, 5000},
                                           Drag{1000, 1000, 6800, 5000},
                                           Drag{6800, 5000, 6800, 5000},
                                           Drag{6785, 4985, 6800, 5000}));

TEST_F(FrmMainTest, MinimizedWindowIsLeftAloneAndRestoredLaidOut) {
  const QRect about = frm_->cmdAbout->geometry();
  frm_->setWindowState(Qt::WindowMinimized);
  // The window must have taken in its minimized state before the resize below; otherwise the small
  // size would be treated as an ordinary drag and spring back.
  QCoreApplication::processEvents();
  frm_->resize(100, 80);  // what a minimized window may report
  QCoreApplication::processEvents();
  // Far below the minimum, yet neither corrected nor laid out: cmdAbout keeps its old place.
  EXPECT_EQ(frm_->size(), QSize(100, 80));
  EXPECT_EQ(frm_->cmdAbout->geometry(), about);
  frm_->setWindowState(Qt::WindowNoState);
  QCoreApplication::processEvents();
  // Once restored, the minimum and the layout apply again.
  EXPECT_EQ(frm_->frameGeometry().width(), platform::PixelsX(6800));
  EXPECT_EQ(frm_->frameGeometry().height(), platform::PixelsY(5000));
  EXPECT_EQ(frm_->cmdAbout->geometry(), about);
}

TEST_F(FrmMainTest, MaximizedWindowIsLaidOutAcrossTheClientArea) {
  frm_->setWindowState(Qt::WindowMaximized);
  QCoreApplication::processEvents();
  EXPECT_EQ(frm_->fraMain->geometry(), frm_->rect());
  ExpectLaidOut();
}

TEST_F(FrmMainTest, TabGoesRoundTheControlsInOrder) {
  frm_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frm_.get()));
  // cmdInp stands at both ends, so the seventh Tab proves that the order closes into a ring.
  // cmdAll is not listed because it is hidden here, and Tab passes over hidden controls.
  const QWidget* order[] = {frm_->cmdInp,   frm_->txtInp,   frm_->cmdOut,  frm_->txtOut,
                            frm_->cmdStart, frm_->cmdAbout, frm_->cmdExit, frm_->cmdInp};
  frm_->cmdInp->setFocus();
  for (std::size_t i = 1; i < std::size(order); ++i) {
    // Each Tab goes to whatever has the focus now, so after one wrong step the later ones are
    // likely to fail too; the first step reported is the one to look at.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), order[i]) << "step " << i;
  }
  EXPECT_EQ(frm_->fraMain->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(frm_->lblMsg->focusPolicy(), Qt::NoFocus);
}

// The key code is the Unicode value of the capital letter, while letter is the text the key press
// carries, in either case.
struct AccessKey {
  int key;
  const char* letter;
  const char* button;
};

class FrmMainAccessKeyTest : public FrmMainTest, public ::testing::WithParamInterface<AccessKey> {};

TEST_P(FrmMainAccessKeyTest, AltWithTheLetterPressesItsButton) {
  frm_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frm_.get()));
  auto* button = qobject_cast<QPushButton*>(Control(GetParam().button));
  QSignalSpy pressed(button, &QPushButton::clicked);
  // cmdAbout opens the About box modally: close it once it shows.
  QTimer closer;
  closer.callOnTimeout([] {
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
  });
  // The timer repeats and also fires inside the modal box's own event loop. Without it the box
  // would stay open and the wait below could not finish.
  closer.start(10);
  // Tried from a button and from a text box, since a text box could take the letter as typing.
  for (QWidget* focus : {static_cast<QWidget*>(frm_->cmdInp), static_cast<QWidget*>(frm_->txtOut)}) {
    frm_->activateWindow();  // again after a box has closed
    ASSERT_TRUE(QTest::qWaitForWindowActive(frm_.get()));
    focus->setFocus();
    // Counted from before each press: the first round waits for 1, the second for 2. The total
    // after the loop then shows that no press clicked twice.
    const qsizetype before = pressed.count();
    AltWith(focus, GetParam().key, QString::fromUtf8(GetParam().letter));
    // An access key presses its button as a short animated click.
    EXPECT_TRUE(QTest::qWaitFor([&] { return pressed.count() == before + 1; }, 2000));
  }
  EXPECT_EQ(pressed.count(), 2);
}

// The last two press the same key and differ only in the case of the text, which must not matter.
INSTANTIATE_TEST_SUITE_P(Keys, FrmMainAccessKeyTest,
                         ::testing::Values(AccessKey{0x041E, "о", "cmdAbout"},
                                           AccessKey{0x042B, "ы", "cmdExit"},
                                           AccessKey{0x042B, "Ы", "cmdExit"}));

TEST_F(FrmMainTest, AltWithYeruEndsTheProgram) {
  frm_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frm_.get()));
  AltWith(frm_->cmdStart, 0x042B, QStringLiteral("ы"));
  // Looks at the effect, where the test above looks at the click. The press is animated, so the
  // end comes a little later and has to be waited for.
  EXPECT_TRUE(QTest::qWaitFor([&] { return ends_ == 1; }, 2000));
}

struct KeyOn {
  const char* control;
  Qt::Key key;
};

// Guards against a default button: Qt lets Enter click a push button that is default or
// autoDefault, even without a press of the space bar.
class FrmMainNoDefaultTest : public FrmMainTest, public ::testing::WithParamInterface<KeyOn> {};

TEST_P(FrmMainNoDefaultTest, EnterAndEscPressNoButton) {
  frm_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frm_.get()));
  std::vector<std::unique_ptr<QSignalSpy>> spies;
  // Every push button is watched, not just the one with the focus, because a default button
  // elsewhere in the window could answer the key. Spies cannot be copied, hence the pointers.
  for (QPushButton* button : frm_->findChildren<QPushButton*>()) {
    spies.push_back(std::make_unique<QSignalSpy>(button, &QPushButton::clicked));
  }
  QWidget* focus = Control(GetParam().control);
  focus->setFocus();
  QTest::keyClick(focus, GetParam().key);
  QTest::qWait(300);  // long enough for an animated click to land
  for (const auto& spy : spies) EXPECT_EQ(spy->count(), 0);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(ends_, 0);
}

// Key_Return is the main keyboard's key and Key_Enter the number pad's; Qt tells them apart, so
// both are tried.
INSTANTIATE_TEST_SUITE_P(
    Keys, FrmMainNoDefaultTest,
    ::testing::Values(KeyOn{"cmdInp", Qt::Key_Return}, KeyOn{"cmdStart", Qt::Key_Return},
                      KeyOn{"cmdStart", Qt::Key_Enter}, KeyOn{"cmdExit", Qt::Key_Return},
                      KeyOn{"txtInp", Qt::Key_Return}, KeyOn{"cmdExit", Qt::Key_Escape},
                      KeyOn{"txtOut", Qt::Key_Escape}, KeyOn{"cmdAbout", Qt::Key_Escape}));

// A long path takes the label's lines from the verdict: it is shown
// shortened in the middle, the verdict whole, the text itself kept.
TEST_F(FrmMainTest, LongPathIsShortenedSoTheVerdictShows) {
  // ShownText and Fits belong to CaptionLabel, so the label must really be one; the cast gives
  // null if it is not.
  auto* label = dynamic_cast<CaptionLabel*>(frm_->lblMsg);
  ASSERT_NE(label, nullptr);
  // 200 characters with different letters at the two ends, so the shown text reveals whether both
  // ends survived the cut.
  const QString long_path = QString(100, u'a') + u'/' + QString(99, u'я');
  struct Case {
    QString path;
    QString verdict;
    bool shortened;
  };
  const Case cases[] = {
      {QStringLiteral("s/b"), QStringLiteral("Несовпадение файлов"), false},
      {long_path, QStringLiteral("Несовпадение файлов"), true},
      {long_path, QStringLiteral("Файл отсутствует в контролируемом каталоге"), true},
      {long_path, QStringLiteral("Не читается контрольный файл: Input/output error"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.verdict.toStdString() + " " + c.path.toStdString());
    // Four lines, as a run that stopped on a finding shows them: the bracketed path is lines[1],
    // the verdict lines[3].
    const QString text = QStringLiteral("Обрабатываю файл\n[") + c.path +
                         QStringLiteral("]\nКоличество обработанных файлов - (3)\n") + c.verdict;
    label->setText(text);
    label->grab();  // painted
    const QString shown = label->ShownText();
    EXPECT_EQ(label->text(), text);
    // What is shown must fit in every case; for the long paths the check further down also proves
    // that the full text would not have.
    EXPECT_TRUE(label->Fits(shown));
    const QStringList lines = shown.split(u'\n');
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[3], c.verdict);
    EXPECT_TRUE(lines[1].startsWith(u'[') && lines[1].endsWith(u']'));
    if (c.shortened) {
      EXPECT_FALSE(label->Fits(text));
      EXPECT_TRUE(lines[1].startsWith(QStringLiteral("[aaa")) && lines[1].contains(u'…') &&
                  lines[1].endsWith(QStringLiteral("яяя]")))
          << lines[1].toStdString();
      // The tool tip gives the whole text when the label cannot, and stays empty when nothing was
      // cut.
      EXPECT_EQ(label->toolTip(), text);
    } else {
      EXPECT_EQ(shown, text);
      EXPECT_TRUE(label->toolTip().isEmpty());
    }
  }
}

TEST_F(FrmMainTest, ColoursAndFont) {
  EXPECT_EQ(PixelAt(frm_->fraMain, 10, 10), qRgb(192, 192, 192));
  // Sampled near the right end of the empty box, and for the label near its lower left corner, to
  // hit plain background and not border or letters.
  EXPECT_EQ(PixelAt(frm_->txtInp, frm_->txtInp->width() - 4, 4), qRgb(192, 255, 192));
  EXPECT_EQ(PixelAt(frm_->txtOut, frm_->txtOut->width() - 4, 4), qRgb(192, 255, 192));
  EXPECT_EQ(PixelAt(frm_->lblMsg, 3, frm_->lblMsg->height() - 3), qRgb(255, 255, 255));
  // Flat single-line borders: one dark line, then the inside.
  EXPECT_EQ(PixelAt(frm_->lblMsg, 0, 20), qRgb(0, 0, 0));
  EXPECT_EQ(PixelAt(frm_->lblMsg, 1, 20), qRgb(255, 255, 255));
  EXPECT_EQ(PixelAt(frm_->txtInp, 0, 5), qRgb(0, 0, 0));
  EXPECT_EQ(PixelAt(frm_->txtInp, 1, 5), qRgb(192, 255, 192));
  EXPECT_EQ(frm_->lblMsg->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
  EXPECT_TRUE(frm_->lblMsg->wordWrap());
  // Takes in children at every depth, hidden ones too, so a control added later must carry the
  // same font. The size is read as a fraction because 8.25 points has no whole-number form.
  for (QWidget* control : frm_->findChildren<QWidget*>()) {
    EXPECT_TRUE(control->font().bold()) << control->objectName().toStdString();
    EXPECT_DOUBLE_EQ(control->font().pointSizeF(), 8.25) << control->objectName().toStdString();
  }
  EXPECT_FALSE(frm_->windowIcon().isNull());
}

TEST_F(FrmMainTest, ExitEndsTheProgramAtOnce) {
  QTest::mouseClick(frm_->cmdExit, Qt::LeftButton);
  // A mouse click is handled before mouseClick returns, so there is no wait here, unlike with the
  // access key.
  EXPECT_EQ(ends_, 1);
}

TEST_F(FrmMainTest, ClosingWhileIdleClosesTheWindow) {
  EXPECT_TRUE(frm_->close());
  EXPECT_FALSE(frm_->isVisible());
  // An idle close just closes the window; closing during a run is what ends the program.
  EXPECT_EQ(ends_, 0);
}

}  // namespace
}  // namespace mirvel
