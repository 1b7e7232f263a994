// The platform layer: names, units, message boxes, the look, ending, drives.
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "startup/qt/look.h"
#include "tests/ui/qt/ui_fixture.h"

namespace mirvel {
namespace {

// Runs the platform and look functions against a live Qt application and checks what Qt or the
// system then reports. MsgBox and ShowModal block, so their tests queue a timer before the call;
// its callback runs in the modal's own event loop, copies what it sees into locals and closes the
// modal, and the checks follow once the call returns. The message sink, the wait cursor and the
// current directory belong to the whole process, so the tests that change them put them back for
// those that follow. EndAtOnce ends its process and therefore runs in a forked child.
class NameTest : public ::testing::TestWithParam<const char*> {};

TEST_P(NameTest, NamesSurviveTheWayThroughTheWindow) {
  const std::string bytes = GetParam();
  EXPECT_EQ(platform::ToNative(platform::FromNative(bytes)), bytes);
}

// Trailing spaces would expose trimming, the entity and tags any unescaping, the backslashes any
// separator conversion, and the Cyrillic a lossy encoding.
INSTANTIATE_TEST_SUITE_P(Names, NameTest,
                         ::testing::Values("", "/tmp/plain", "/данные/Копия 1/", "a b  ",
                                           "/x/&amp;<b>x</b>", "C:\\odd\\name"));

TEST(PlatformUnitsTest, TwipsFollowTheLogicalDpi) {
  const double dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchX();
  // 1440 twips make an inch, so at 96 dpi this expects 96 pixels and the next check 15 twips per
  // pixel. The cast drops the fraction of an uneven dpi.
  EXPECT_EQ(platform::PixelsX(1440), int(dpi));
  EXPECT_DOUBLE_EQ(platform::TwipsPerPixelX() * dpi, 1440);
  EXPECT_DOUBLE_EQ(platform::ScreenWidth(),
                   QGuiApplication::primaryScreen()->geometry().width() * platform::TwipsPerPixelX());
  EXPECT_DOUBLE_EQ(platform::ScreenHeight(),
                   QGuiApplication::primaryScreen()->geometry().height() * platform::TwipsPerPixelY());
}

struct Style {
  int style;
  QMessageBox::Icon icon;
};

class MsgBoxTest : public ::testing::TestWithParam<Style> {};

// The real box, closed by a timer once it is up.
TEST_P(MsgBoxTest, BoxHasTheTitleOneOkButtonAndTheStylesIcon) {
  QString title;
  // Starts as an icon neither style expects, so a callback that never ran cannot pass.
  QMessageBox::Icon icon = QMessageBox::Critical;
  int buttons = 0;
  QString text;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    title = box->windowTitle();
    icon = box->icon();
    buttons = int(box->buttons().size());
    text = box->text();
    // The click ends the box's loop; without it MsgBox would not return.
    box->button(QMessageBox::Ok)->click();
  });
  platform::MsgBox("Строка <b>1</b>\nстрока 2", GetParam().style);
  EXPECT_EQ(title, QStringLiteral("Mirvel"));
  EXPECT_EQ(icon, GetParam().icon);
  EXPECT_EQ(buttons, 1);
  EXPECT_EQ(text, QStringLiteral("Строка <b>1</b>\nстрока 2"));
}

INSTANTIATE_TEST_SUITE_P(Styles, MsgBoxTest,
                         ::testing::Values(Style{platform::kMsgPlain, QMessageBox::NoIcon},
                                           Style{platform::kMsgExclamation, QMessageBox::Warning}));

// A minimized modal box or dialog comes back at once: else the windows it
// blocks stay blocked with nothing to click.
TEST(ModalMinimizeTest, MinimizedModalIsShownAgain) {
  // Outlives the loop below, so that it can be looked at again after its modal run has ended.
  QDialog dialog;
  const std::pair<const char*, std::function<void()>> modals[] = {
      {"message box", [] { platform::MsgBox("текст", platform::kMsgPlain); }},
      {"dialog", [&dialog] { platform::ShowModal(&dialog); }},
  };
  for (const auto& [what, show] : modals) {
    SCOPED_TRACE(what);
    bool minimized = false;
    // Starts as minimized, so the check below fails unless the inner timer has run.
    Qt::WindowStates after = Qt::WindowMinimized;
    bool shown = false;
    QTimer::singleShot(0, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      ASSERT_NE(modal, nullptr);
      modal->setWindowState(modal->windowState() | Qt::WindowMinimized);
      // Read before control returns to the event loop: it proves the modal really was minimized,
      // without which the later checks would show nothing.
      minimized = modal->isMinimized();
      // The delay leaves time for the modal to be restored. The pointer is captured by value
      // because this callback's locals are gone by then; the references hold, since show() is
      // still blocking.
      QTimer::singleShot(50, [&, modal] {
        after = modal->windowState();
        shown = modal->isVisible();
        modal->close();
      });
    });
    show();
    EXPECT_TRUE(minimized);
    EXPECT_FALSE(after & Qt::WindowMinimized);
    EXPECT_TRUE(shown);
  }
  // Closed, it stays closed.
  QTest::qWait(20);
  // The wait lets pending events run first, so a late restore that reopened the dialog would be
  // caught.
  EXPECT_FALSE(dialog.isVisible());
}

// Qt's own buttons in Russian, whatever the system's language.
TEST(ToolkitTranslationTest, QtsOwnTextsSpeakRussian) {
  // Stops here on failure, as translate() hands back the English source text when it finds no
  // translation.
  ASSERT_TRUE(platform::LoadToolkitTranslation()) << "no qtbase_ru: qt6-translations-l10n";
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Save"), QString("Сохранить"));
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("Отмена"));
}

TEST(MsgBoxSinkTest, SinkTakesTheBoxInstead) {
  std::vector<std::pair<std::string, int>> seen;
  platform::SetMessageSink([&](const std::string& text, int style) { seen.emplace_back(text, style); });
  platform::MsgBox("текст", platform::kMsgExclamation);
  // Cleared before the first assertion that could leave the test, because the sink refers to the
  // local vector.
  platform::SetMessageSink({});
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].first, "текст");
  EXPECT_EQ(seen[0].second, platform::kMsgExclamation);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(WaitPointerTest, HourglassUntilTheDefaultIsSetAgain) {
  platform::SetWaitPointer(true);
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  // Qt stacks override cursors: if each call pushed one, the single reset below would leave an
  // hourglass behind.
  platform::SetWaitPointer(true);
  platform::SetWaitPointer(false);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(EndAtOnceTest, EndsWithWhatWasWrittenKept) {
  const std::string path = std::filesystem::temp_directory_path() /
                           ("mirvel-end-" + std::to_string(::getpid()));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::FILE* list = std::fopen(path.c_str(), "w");
    // With no flush or fclose, this text is still in the stdio buffer when EndAtOnce is called.
    std::fputs("first line\r\nsecond, unflushed", list);
    platform::EndAtOnce();
    ::_exit(3);  // not reached
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // Tells an end inside EndAtOnce from falling through to the exit with 3.
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::ifstream written(path, std::ios::binary);
  const std::string content((std::istreambuf_iterator<char>(written)), {});
  EXPECT_EQ(content, "first line\r\nsecond, unflushed");
  std::filesystem::remove(path);
}

TEST(DriveTest, ReadyDriveBecomesCurrentAndAMissingOneChangesNothing) {
  const std::filesystem::path before = std::filesystem::current_path();
  QTemporaryDir mount;
  ASSERT_TRUE(mount.isValid());
  EXPECT_FALSE(platform::MakeDriveCurrent(platform::ToNative(mount.filePath("not-mounted"))));
  EXPECT_EQ(std::filesystem::current_path(), before);
  EXPECT_TRUE(platform::MakeDriveCurrent(platform::ToNative(mount.path())));
  // canonical() resolves symbolic links, as the system does when it reports the current directory.
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(platform::ToNative(mount.path())));
  // Done before the temporary directory is removed at the end of the scope.
  std::filesystem::current_path(before);
}

TEST(LookTest, PictureIs32By32InTheSixteenColours) {
  const QImage picture = look::ProgramPicture();
  ASSERT_EQ(picture.size(), QSize(32, 32));
  static const std::set<QRgb> kSixteen = {
      qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
      qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
      qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
      qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
  std::set<QRgb> used;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const QRgb pixel = picture.pixel(x, y);
      if (qAlpha(pixel) == 0) continue;
      EXPECT_EQ(qAlpha(pixel), 255) << x << "," << y;
      // qRgb() sets full alpha, so alpha is forced on here to compare the colour alone.
      EXPECT_TRUE(kSixteen.count(pixel | 0xff000000u)) << x << "," << y << " " << std::hex << pixel;
      used.insert(pixel);
    }
  }
  // Transparent pixels are skipped above, so without this an empty picture would pass.
  EXPECT_GE(used.size(), 4u);
}

TEST(LookTest, FontIsBoldAtEightAndAQuarterPoints) {
  const QFont font = look::WindowFont();
  EXPECT_TRUE(font.bold());
  // pointSizeF() gives -1 for a font sized in pixels, so this also requires a size set in points.
  EXPECT_DOUBLE_EQ(font.pointSizeF(), 8.25);
  EXPECT_FALSE(font.family().isEmpty());
}

}  // namespace
}  // namespace mirvel
