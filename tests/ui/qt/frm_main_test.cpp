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

#include "startup/qt/look.h"
#include "ui/qt/frm_main.h"
#include "ui/qt/frm_main_host.h"
#include "tests/ui/qt/ui_fixture.h"

namespace mirvel {
namespace {

using Twips = FrmMain::Twips;

class FrmMainTest : public testing::PlatformFixture {
 protected:
  void SetUp() override {
    PlatformFixture::SetUp();
    frm_ = std::make_unique<FrmMain>(Path("TREE.DAT"));
    platform::ShowModeless(frm_.get());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frm_.get()));
  }
  void TearDown() override {
    frm_.reset();
    PlatformFixture::TearDown();
  }

  QWidget* Control(const char* name) const {
    return frm_->findChild<QWidget*>(QString::fromLatin1(name));
  }
  // Sets the outer size in twips and lets the window settle.
  void SetOuter(double width, double height) {
    platform::SetOuterWidth(frm_.get(), width);
    platform::SetOuterHeight(frm_.get(), height);
    QCoreApplication::processEvents();
  }
  // Alt with a Cyrillic letter, as the keyboard gives it to the window.
  static void AltWith(QWidget* focus, int key, const QString& letter) {
    QWindow* window = focus->window()->windowHandle();
    QTest::sendKeyEvent(QTest::Press, window, Qt::Key(key), letter, Qt::AltModifier);
    QTest::sendKeyEvent(QTest::Release, window, Qt::Key(key), letter, Qt::AltModifier);
  }
  QRgb PixelAt(QWidget* control, int x, int y) const {
    return control->grab().toImage().pixel(x, y);
  }

  std::unique_ptr<FrmMain> frm_;
};

TEST_F(FrmMainTest, LoadSizesCentresAndFillsTheWindow) {
  EXPECT_EQ(frm_->windowTitle(), QStringLiteral("Мирвель"));
  EXPECT_EQ(frm_->MinWidth, 6800);
  EXPECT_EQ(frm_->MinHeight, 5000);
  EXPECT_EQ(frm_->frameGeometry().width(), platform::PixelsX(6800));
  EXPECT_EQ(frm_->frameGeometry().height(), platform::PixelsY(5000));
  const double outer_width = platform::OuterWidth(frm_.get());
  const double outer_height = platform::OuterHeight(frm_.get());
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
  ASSERT_TRUE(QTest::qWaitForWindowActive(frm_.get()));
  EXPECT_EQ(QApplication::focusWidget(), frm_->cmdInp);
}

struct Text {
  const char* control;
  const char* text;
};

class FrmMainTextTest : public FrmMainTest, public ::testing::WithParamInterface<Text> {};

TEST_P(FrmMainTextTest, ButtonShowsItsText) {
  auto* button = qobject_cast<QPushButton*>(Control(GetParam().control));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text(), QString::fromUtf8(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Buttons, FrmMainTextTest,
                         ::testing::Values(Text{"cmdInp", "Контрольный каталог"},
                                           Text{"cmdOut", "Контролируемый каталог"},
                                           Text{"cmdStart", "Приступить к сравнению"},
                                           Text{"cmdAbout", "&О программе"},
                                           Text{"cmdExit", "В&ыход"}));

struct Fixed {
  const char* control;
  Twips place;  // a left of -1 is laid out
};

class FrmMainFixedTest : public FrmMainTest, public ::testing::WithParamInterface<Fixed> {};

// Fixed values from the controls' table, on whole pixels.
TEST_P(FrmMainFixedTest, FixedPlaceAndSize) {
  const Fixed& fixed = GetParam();
  const QWidget* control = Control(fixed.control);
  ASSERT_NE(control, nullptr);
  const Twips twips = frm_->TwipsOf(control);
  if (fixed.place.left >= 0) {
    EXPECT_FLOAT_EQ(twips.left, fixed.place.left);
  }
  EXPECT_FLOAT_EQ(twips.top, fixed.place.top);
  if (fixed.place.width > 0) {
    EXPECT_FLOAT_EQ(twips.width, fixed.place.width);
  }
  EXPECT_FLOAT_EQ(twips.height, fixed.place.height);
  EXPECT_EQ(control->y(), platform::PixelsY(twips.top));
  EXPECT_EQ(control->x(), platform::PixelsX(twips.left));
  EXPECT_EQ(control->height(),
            platform::PixelsY(twips.top + twips.height) - platform::PixelsY(twips.top));
  EXPECT_EQ(control->parentWidget(), frm_->fraMain);
}

INSTANTIATE_TEST_SUITE_P(
    Controls, FrmMainFixedTest,
    ::testing::Values(Fixed{"cmdInp", {120, 360, 2535, 375}}, Fixed{"txtInp", {2760, 360, 0, 375}},
                      Fixed{"cmdOut", {120, 960, 2535, 375}}, Fixed{"txtOut", {2760, 960, 0, 375}},
                      Fixed{"cmdStart", {-1, 3240, 2895, 375}},
                      Fixed{"lblMsg", {120, 1560, 0, 975}}));

struct Outer {
  double width;
  double height;
};

class FrmMainLayoutTest : public FrmMainTest, public ::testing::WithParamInterface<Outer> {};

TEST_P(FrmMainLayoutTest, LayoutFollowsTheClientArea) {
  SetOuter(GetParam().width, GetParam().height);
  const float w = float(platform::ClientWidth(frm_.get()));
  const float h = float(platform::ClientHeight(frm_.get()));
  const Twips frame = frm_->TwipsOf(frm_->fraMain);
  EXPECT_FLOAT_EQ(frame.left, 0);
  EXPECT_FLOAT_EQ(frame.top, 0);
  EXPECT_FLOAT_EQ(frame.width, w);
  EXPECT_FLOAT_EQ(frame.height, h);
  EXPECT_EQ(frm_->fraMain->geometry(), frm_->rect());
  EXPECT_FLOAT_EQ(frm_->TwipsOf(frm_->txtInp).width, w - 2760 - 150);
  EXPECT_FLOAT_EQ(frm_->TwipsOf(frm_->txtOut).width, w - 2760 - 150);
  EXPECT_FLOAT_EQ(frm_->TwipsOf(frm_->lblMsg).width, w - 120 - 150);
  EXPECT_FLOAT_EQ(frm_->TwipsOf(frm_->cmdStart).left, (w - 2895) / 2);
  EXPECT_FLOAT_EQ(frm_->TwipsOf(frm_->cmdAbout).left, w - 1455 - 150);
  EXPECT_FLOAT_EQ(frm_->TwipsOf(frm_->cmdAbout).top, h - 375 - 150);
  EXPECT_FLOAT_EQ(frm_->TwipsOf(frm_->cmdExit).left, w - 1455 - 1455 - 300);
  EXPECT_FLOAT_EQ(frm_->TwipsOf(frm_->cmdExit).top, h - 375 - 150);
  EXPECT_FLOAT_EQ(frm_->TwipsOf(frm_->cmdInp).left, 120);
  EXPECT_FLOAT_EQ(frm_->TwipsOf(frm_->cmdOut).left, 120);
  // On screen: the boxes and the label end 150 twips short of the frame's
  // right edge; cmdAbout stands 150 twips in from the right and the bottom.
  const int right_gap = frm_->fraMain->width() - platform::PixelsX(w - 150);
  EXPECT_EQ(frm_->txtInp->geometry().right() + 1 + right_gap, frm_->fraMain->width());
  EXPECT_EQ(frm_->lblMsg->geometry().right() + 1 + right_gap, frm_->fraMain->width());
  EXPECT_EQ(frm_->cmdAbout->geometry().right() + 1 + right_gap, frm_->fraMain->width());
  EXPECT_EQ(frm_->cmdAbout->geometry().bottom() + 1, platform::PixelsY(h - 150));
  EXPECT_EQ(frm_->cmdExit->geometry().bottom(), frm_->cmdAbout->geometry().bottom());
}

INSTANTIATE_TEST_SUITE_P(Sizes, FrmMainLayoutTest,
                         ::testing::Values(Outer{6800, 5000}, Outer{9000, 5000},
                                           Outer{6800, 7500}, Outer{12345, 8001},
                                           Outer{20000, 14000}));

TEST_F(FrmMainTest, WideningMovesOnlyTheRightHandControls) {
  const auto before = [&](const QWidget* c) { return frm_->TwipsOf(c); };
  const Twips inp = before(frm_->txtInp), lbl = before(frm_->lblMsg), start = before(frm_->cmdStart),
              about = before(frm_->cmdAbout), exit = before(frm_->cmdExit);
  const QRect inp_button = frm_->cmdInp->geometry(), out_button = frm_->cmdOut->geometry();
  const double n = 1500;  // a whole number of pixels
  SetOuter(6800 + n, 5000);
  const double grown = platform::ClientWidth(frm_.get()) - frm_->TwipsOf(frm_->fraMain).width + n;
  ASSERT_DOUBLE_EQ(frm_->TwipsOf(frm_->txtInp).width - inp.width, grown);
  EXPECT_DOUBLE_EQ(frm_->TwipsOf(frm_->lblMsg).width - lbl.width, grown);
  EXPECT_DOUBLE_EQ(frm_->TwipsOf(frm_->cmdAbout).left - about.left, grown);
  EXPECT_DOUBLE_EQ(frm_->TwipsOf(frm_->cmdExit).left - exit.left, grown);
  EXPECT_DOUBLE_EQ(frm_->TwipsOf(frm_->cmdStart).left - start.left, grown / 2);
  EXPECT_FLOAT_EQ(frm_->TwipsOf(frm_->cmdAbout).top, about.top);
  EXPECT_EQ(frm_->cmdInp->geometry(), inp_button);
  EXPECT_EQ(frm_->cmdOut->geometry(), out_button);
}

TEST_F(FrmMainTest, GrowingTallerMovesOnlyTheBottomButtons) {
  const Twips about = frm_->TwipsOf(frm_->cmdAbout);
  const Twips exit = frm_->TwipsOf(frm_->cmdExit);
  const Twips label = frm_->TwipsOf(frm_->lblMsg);
  const QRect start = frm_->cmdStart->geometry();
  SetOuter(6800, 5000 + 1200);
  EXPECT_FLOAT_EQ(frm_->TwipsOf(frm_->cmdAbout).top - about.top, 1200);
  EXPECT_FLOAT_EQ(frm_->TwipsOf(frm_->cmdExit).top - exit.top, 1200);
  EXPECT_FLOAT_EQ(frm_->TwipsOf(frm_->cmdAbout).left, about.left);
  EXPECT_FLOAT_EQ(frm_->TwipsOf(frm_->lblMsg).height, label.height);
  EXPECT_EQ(frm_->cmdStart->geometry(), start);
}

struct Drag {
  double width, height;        // asked for, twips
  double kept_width, kept_height;  // what the window keeps
};

class FrmMainMinimumTest : public FrmMainTest, public ::testing::WithParamInterface<Drag> {};

TEST_P(FrmMainMinimumTest, SpringsBackToTheMinimum) {
  const Drag& drag = GetParam();
  SetOuter(drag.width, drag.height);
  EXPECT_EQ(frm_->frameGeometry().width(), platform::PixelsX(drag.kept_width));
  EXPECT_EQ(frm_->frameGeometry().height(), platform::PixelsY(drag.kept_height));
  EXPECT_FLOAT_EQ(frm_->TwipsOf(frm_->fraMain).width, platform::ClientWidth(frm_.get()));
}

INSTANTIATE_TEST_SUITE_P(Drags, FrmMainMinimumTest,
                         ::testing::Values(Drag{3000, 6000, 6800, 6000},
                                           Drag{8000, 2000, 8000, 5000},
                                           Drag{1000, 1000, 6800, 5000},
                                           Drag{6800, 5000, 6800, 5000},
                                           Drag{6785, 4985, 6800, 5000}));

TEST_F(FrmMainTest, MinimizedWindowIsLeftAloneAndRestoredLaidOut) {
  const QRect about = frm_->cmdAbout->geometry();
  frm_->setWindowState(Qt::WindowMinimized);
  QCoreApplication::processEvents();
  frm_->resize(100, 80);  // what a minimized window may report
  QCoreApplication::processEvents();
  EXPECT_EQ(frm_->size(), QSize(100, 80));
  EXPECT_EQ(frm_->cmdAbout->geometry(), about);
  frm_->setWindowState(Qt::WindowNoState);
  QCoreApplication::processEvents();
  EXPECT_EQ(frm_->frameGeometry().width(), platform::PixelsX(6800));
  EXPECT_EQ(frm_->frameGeometry().height(), platform::PixelsY(5000));
  EXPECT_EQ(frm_->cmdAbout->geometry(), about);
}

TEST_F(FrmMainTest, MaximizedWindowIsLaidOutAcrossTheClientArea) {
  frm_->setWindowState(Qt::WindowMaximized);
  QCoreApplication::processEvents();
  EXPECT_EQ(frm_->fraMain->geometry(), frm_->rect());
  EXPECT_FLOAT_EQ(frm_->TwipsOf(frm_->txtInp).width,
                  float(platform::ClientWidth(frm_.get())) - 2760 - 150);
}

TEST_F(FrmMainTest, TabGoesRoundTheControlsInOrder) {
  frm_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frm_.get()));
  const QWidget* order[] = {frm_->cmdInp,   frm_->txtInp,   frm_->cmdOut,  frm_->txtOut,
                            frm_->cmdStart, frm_->cmdAbout, frm_->cmdExit, frm_->cmdInp};
  frm_->cmdInp->setFocus();
  for (std::size_t i = 1; i < std::size(order); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), order[i]) << "step " << i;
  }
  EXPECT_EQ(frm_->fraMain->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(frm_->lblMsg->focusPolicy(), Qt::NoFocus);
}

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
  closer.start(10);
  for (QWidget* focus : {static_cast<QWidget*>(frm_->cmdInp), static_cast<QWidget*>(frm_->txtOut)}) {
    frm_->activateWindow();  // again after a box has closed
    ASSERT_TRUE(QTest::qWaitForWindowActive(frm_.get()));
    focus->setFocus();
    const qsizetype before = pressed.count();
    AltWith(focus, GetParam().key, QString::fromUtf8(GetParam().letter));
    // An access key presses its button as a short animated click.
    EXPECT_TRUE(QTest::qWaitFor([&] { return pressed.count() == before + 1; }, 2000));
  }
  EXPECT_EQ(pressed.count(), 2);
}

INSTANTIATE_TEST_SUITE_P(Keys, FrmMainAccessKeyTest,
                         ::testing::Values(AccessKey{0x041E, "о", "cmdAbout"},
                                           AccessKey{0x042B, "ы", "cmdExit"},
                                           AccessKey{0x042B, "Ы", "cmdExit"}));

TEST_F(FrmMainTest, AltWithYeruEndsTheProgram) {
  frm_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frm_.get()));
  AltWith(frm_->cmdStart, 0x042B, QStringLiteral("ы"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return ends_ == 1; }, 2000));
}

struct KeyOn {
  const char* control;
  Qt::Key key;
};

class FrmMainNoDefaultTest : public FrmMainTest, public ::testing::WithParamInterface<KeyOn> {};

TEST_P(FrmMainNoDefaultTest, EnterAndEscPressNoButton) {
  frm_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(frm_.get()));
  std::vector<std::unique_ptr<QSignalSpy>> spies;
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

INSTANTIATE_TEST_SUITE_P(
    Keys, FrmMainNoDefaultTest,
    ::testing::Values(KeyOn{"cmdInp", Qt::Key_Return}, KeyOn{"cmdStart", Qt::Key_Return},
                      KeyOn{"cmdStart", Qt::Key_Enter}, KeyOn{"cmdExit", Qt::Key_Return},
                      KeyOn{"txtInp", Qt::Key_Return}, KeyOn{"cmdExit", Qt::Key_Escape},
                      KeyOn{"txtOut", Qt::Key_Escape}, KeyOn{"cmdAbout", Qt::Key_Escape}));

// A long path takes the label's lines from the verdict: it is shown
// shortened in the middle, the verdict whole, the text itself kept.
TEST_F(FrmMainTest, LongPathIsShortenedSoTheVerdictShows) {
  auto* label = dynamic_cast<CaptionLabel*>(frm_->lblMsg);
  ASSERT_NE(label, nullptr);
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
    const QString text = QStringLiteral("Обрабатываю файл\n[") + c.path +
                         QStringLiteral("]\nКоличество обработанных файлов - (3)\n") + c.verdict;
    label->setText(text);
    label->grab();  // painted
    const QString shown = label->ShownText();
    EXPECT_EQ(label->text(), text);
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
      EXPECT_EQ(label->toolTip(), text);
    } else {
      EXPECT_EQ(shown, text);
      EXPECT_TRUE(label->toolTip().isEmpty());
    }
  }
}

TEST_F(FrmMainTest, ColoursAndFont) {
  EXPECT_EQ(PixelAt(frm_->fraMain, 10, 10), qRgb(192, 192, 192));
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
  for (QWidget* control : frm_->findChildren<QWidget*>()) {
    EXPECT_TRUE(control->font().bold()) << control->objectName().toStdString();
    EXPECT_DOUBLE_EQ(control->font().pointSizeF(), 8.25) << control->objectName().toStdString();
  }
  EXPECT_FALSE(frm_->windowIcon().isNull());
}

TEST_F(FrmMainTest, ExitEndsTheProgramAtOnce) {
  QTest::mouseClick(frm_->cmdExit, Qt::LeftButton);
  EXPECT_EQ(ends_, 1);
}

TEST_F(FrmMainTest, ClosingWhileIdleClosesTheWindow) {
  EXPECT_TRUE(frm_->close());
  EXPECT_FALSE(frm_->isVisible());
  EXPECT_EQ(ends_, 0);
}

}  // namespace
}  // namespace mirvel
