// The About box: texts, look, geometry, the keys that close it and those
// that do not, and opening it again from the main window.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <memory>

#include "tests/ui/qt/dialog_fixture.h"
#include "startup/qt/look.h"
#include "ui/qt/frm_about.h"
#include "ui/qt/frm_main.h"

namespace mirvel {
namespace {

// Checks the dialog against fixed texts, colours and twip positions, then works it with keys and
// mouse clicks. Tests of what loading alone settles build the box unshown; tests of closing take
// it from Shown(), exposed and active, so that keys reach it. Expected rectangles come from
// Placed(), which converts both edges to pixels and subtracts, so a width follows from its rounded
// edges. The last test opens the box twice through the main window and compares a Seen record of
// each opening, with ends_ telling whether a click on the exit button got through.
QRect Placed(double left, double top, double width, double height) {
  const int x = platform::PixelsX(left);
  const int y = platform::PixelsY(top);
  return {x, y, platform::PixelsX(left + width) - x, platform::PixelsY(top + height) - y};
}

class FrmAboutTest : public testing::DialogFixture {
 protected:
  // The checks are EXPECT, not ASSERT, because ASSERT can't be used in a function that returns a
  // value. After a failure the caller therefore still gets a box, only not a ready one.
  std::unique_ptr<FrmAbout> Shown() {
    auto box = std::make_unique<FrmAbout>();
    box->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    box->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(box.get()));
    return box;
  }
};

TEST_F(FrmAboutTest, LoadSetsTheCaptionAndTheTexts) {
  const FrmAbout box;
  EXPECT_EQ(box.windowTitle(), QStringLiteral("О программе 'Мирвель'"));
  EXPECT_EQ(box.lblAbout[0]->text(), QStringLiteral("Мирвель"));
  const QString version = box.lblAbout[2]->text();
  EXPECT_EQ(version, QStringLiteral("Версия 1.00") + QString(53, QLatin1Char(' ')) +
                         QStringLiteral("20.11.2000"));
  // 11 characters of version, 53 spaces and 10 of date make 74; each Cyrillic letter counts as one
  // in a QString.
  EXPECT_EQ(version.size(), 74);
  const QStringList lines = box.lblAbout[5]->text().split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 2);
  // The break is a bare line feed. A carriage return would survive the split at the end of the
  // first line.
  EXPECT_FALSE(box.lblAbout[5]->text().contains(QLatin1Char('\r')));
  EXPECT_TRUE(lines[1].endsWith(QLatin1Char('.')));
  for (int credit : {1, 3, 4}) EXPECT_FALSE(box.lblAbout[credit]->text().isEmpty());
  EXPECT_EQ(box.cmdOK->text(), QStringLiteral("&ОК"));
}

TEST_F(FrmAboutTest, LooksLightYellowWithTransparentPlainLabels) {
  const FrmAbout box;
  EXPECT_EQ(box.palette().color(QPalette::Window), QColor(255, 255, 224));
  EXPECT_EQ(box.font(), look::WindowFont());
  // The mask is nonzero if either hint is set, so this demands that both are absent.
  EXPECT_FALSE(box.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  const Qt::Alignment aligned[] = {Qt::AlignHCenter, Qt::AlignHCenter, Qt::AlignLeft,
                                   Qt::AlignLeft,    Qt::AlignLeft,    Qt::AlignHCenter};
  for (int i = 0; i < 6; ++i) {
    QLabel* label = box.lblAbout[std::size_t(i)];
    EXPECT_EQ(label->objectName(), QStringLiteral("lblAbout%1").arg(i));
    EXPECT_FALSE(label->autoFillBackground()) << i;
    EXPECT_EQ(label->textFormat(), Qt::PlainText) << i;
    // The mask drops the vertical part, so only the horizontal alignment is compared.
    EXPECT_EQ(label->alignment() & Qt::AlignHorizontal_Mask, aligned[i]) << i;
  }
  // QImage's equality takes the pixel format into account, and a picture that went through a
  // pixmap may come back in another one.
  EXPECT_EQ(box.imgAbout->pixmap().toImage().convertToFormat(QImage::Format_ARGB32),
            look::ProgramPicture());
  // Only the button takes the focus, and it is the default one.
  for (const QWidget* child : box.findChildren<QWidget*>()) {
    // Comparing the two truths checks both directions: the button accepts the focus, and each
    // other child refuses it.
    EXPECT_EQ(child->focusPolicy() != Qt::NoFocus, child == box.cmdOK)
        << child->objectName().toStdString();
  }
  EXPECT_TRUE(box.cmdOK->isDefault());
}

TEST_F(FrmAboutTest, SizedCentredAndLaidOutInTwips) {
  const FrmAbout box;
  EXPECT_EQ(box.MinWidth, 5500);
  EXPECT_EQ(box.MinHeight, 4000);
  EXPECT_EQ(platform::PixelsX(platform::OuterWidth(&box)), platform::PixelsX(5500));
  EXPECT_EQ(platform::PixelsY(platform::OuterHeight(&box)), platform::PixelsY(4000));
  // Equal limits are what keep the user from resizing the box.
  EXPECT_EQ(box.minimumSize(), box.maximumSize());
  const double outer_width = platform::OuterWidth(&box);
  EXPECT_EQ(box.pos().x(), platform::PixelsX((platform::ScreenWidth() - outer_width) / 2));
  EXPECT_EQ(box.pos().y(),
            platform::PixelsY((platform::ScreenHeight() - platform::OuterHeight(&box)) / 2));
  struct Place {
    const QWidget* control;
    QRect rect;
  };
  // The button's place hangs on the real outer width, read back from the box: at exactly 5500
  // twips its left edge would be (5500 - 1095) / 2 = 2202.5.
  for (const Place& p : {Place{box.imgAbout, Placed(120, 120, 480, 480)},
                         Place{box.lblAbout[0], Placed(720, 120, 4575, 255)},
                         Place{box.lblAbout[1], Placed(720, 600, 4575, 255)},
                         Place{box.lblAbout[2], Placed(120, 1080, 5295, 255)},
                         Place{box.lblAbout[3], Placed(120, 1440, 4215, 255)},
                         Place{box.lblAbout[4], Placed(120, 1860, 4215, 255)},
                         Place{box.lblAbout[5], Placed(120, 2280, 5175, 615)},
                         Place{box.cmdOK, Placed((outer_width - 1095) / 2, 3120, 1095, 375)}}) {
    EXPECT_EQ(p.control->geometry(), p.rect) << p.control->objectName().toStdString();
  }
}

// A plain QDialog closes on Escape, so this behaviour has to be kept on purpose.
TEST_F(FrmAboutTest, EscClosesNothing) {
  const auto box = Shown();
  QTest::keyClick(box->cmdOK, Qt::Key_Escape);
  QCoreApplication::processEvents();
  EXPECT_TRUE(box->isVisible());
}

TEST_F(FrmAboutTest, EnterAltOTheButtonAndTheTitleBarCloseIt) {
  const std::function<void(FrmAbout*)> ways[] = {
      [](FrmAbout* box) { QTest::keyClick(box->cmdOK, Qt::Key_Return); },
      [](FrmAbout* box) { QTest::keyClick(box->cmdOK, Qt::Key_Enter, Qt::KeypadModifier); },
      [](FrmAbout* box) {
        // The window handle exists only once the box has been shown. Qt names no constant for a
        // Cyrillic letter, so the key is cast from its code point, U+041E, the letter after the
        // ampersand in the button's text.
        QWindow* window = box->windowHandle();
        QTest::sendKeyEvent(QTest::Press, window, Qt::Key(0x041E), QStringLiteral("о"),
                            Qt::AltModifier);
        QTest::sendKeyEvent(QTest::Release, window, Qt::Key(0x041E), QStringLiteral("о"),
                            Qt::AltModifier);
      },
      [](FrmAbout* box) { QTest::mouseClick(box->cmdOK, Qt::LeftButton); },
      [](FrmAbout* box) { box->close(); }};
  int way = 0;
  for (const auto& close : ways) {
    // Each way closes its box, so each needs a fresh one.
    const auto box = Shown();
    close(box.get());
    // An access key clicks its button as a short animated click.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !box->isVisible(); }, 2000)) << way;
    ++way;
  }
}

// What a user sees of the box.
struct Seen {
  QString caption;
  QStringList texts;
  QRect frame;
  bool operator==(const Seen&) const = default;
};

// A click on cmdExit as the window system gives it, modal blocking included.
void ClickExit(FrmMain& frm) {
  // The click takes window coordinates, so the button's centre is mapped first. Calling
  // cmdExit->click() would reach the button even under a modal box and prove nothing about
  // blocking.
  const QPoint at = frm.cmdExit->mapTo(&frm, frm.cmdExit->rect().center());
  QTest::mouseClick(frm.windowHandle(), Qt::LeftButton, {}, at);
}

TEST_F(FrmAboutTest, OpensAgainTheSameAndLeavesTheMainWindowAsItWas) {
  FrmMain frm(Path("TREE.DAT"));
  platform::ShowModeless(&frm);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frm));
  frm.txtInp->setText(QStringLiteral("/typed/"));
  frm.InpPath = "/picked/";
  const QString message = frm.lblMsg->text();
  std::vector<Seen> seen;
  for (int opening = 0; opening < 2; ++opening) {
    // Armed before cmdAbout_Click(), since the box is modal and the action has to run while that
    // call is still going on.
    WhenShown<FrmAbout>([&](FrmAbout* box) {
      Seen now{box->windowTitle(), {}, box->frameGeometry()};
      for (const QLabel* label : box->lblAbout) now.texts << label->text();
      seen.push_back(now);
      ClickExit(frm);  // the main window takes no input meanwhile
      QCoreApplication::processEvents();
      EXPECT_EQ(ends_, 0);
      box->cmdOK->click();
    });
    frm.cmdAbout_Click();
    QCoreApplication::processEvents();
    for (QWidget* window : QApplication::topLevelWidgets()) {
      EXPECT_EQ(dynamic_cast<FrmAbout*>(window), nullptr) << "unloaded after use";
    }
    // The second opening finds the main window elsewhere, so equal frames in seen show that the
    // box's place doesn't depend on it.
    if (opening == 0) platform::SetOuterLeft(&frm, 0);  // wherever the main window stands
  }
  // The same click now counts, which shows that the earlier one was blocked and had not merely
  // missed the button.
  ClickExit(frm);
  EXPECT_EQ(ends_, 1) << "and takes it again once the box has closed";
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(frm.txtInp->text(), QStringLiteral("/typed/"));
  EXPECT_EQ(frm.InpPath, "/picked/");
  EXPECT_EQ(frm.lblMsg->text(), message);
}

}  // namespace
}  // namespace mirvel
