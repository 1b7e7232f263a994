#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include "startup/qt/look.h"

namespace mirvel {
namespace {

// The icon files the build drew are the picture the window and the About
// box show, each pixel at its size taken from the nearest one of the 32.
TEST(IconFiles, EachPngIsTheProgramsPictureAtItsSize) {
  const QImage picture = look::ProgramPicture();
  for (const int size : {MIRVEL_ICON_SIZES}) {
    SCOPED_TRACE(size);
    const QImage png(QStringLiteral(MIRVEL_ICON_DIR "/mirvel-%1.png").arg(size));
    ASSERT_FALSE(png.isNull());
    ASSERT_EQ(png.width(), size);
    ASSERT_EQ(png.height(), size);
    int wrong = 0;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        wrong += png.pixel(x, y) != picture.pixel(x * 32 / size, y * 32 / size);
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

}  // namespace
}  // namespace mirvel
