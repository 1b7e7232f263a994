#include <QImage>
#include <QImageReader>
#include <set>
#include <QString>

#include <gtest/gtest.h>

#include "startup/qt/look.h"

namespace mirvel {
namespace {

// How many pixels of image are not the picture the window and the About box
// show, each pixel at the image's size taken from the nearest one of the 32.
int WrongPixels(const QImage& image) {
  const QImage picture = look::ProgramPicture();
  const int size = image.width();
  int wrong = image.height() == size ? 0 : size * size;
  for (int y = 0; y < size && wrong == 0; ++y) {
    for (int x = 0; x < size; ++x) {
      wrong += image.pixel(x, y) != picture.pixel(x * 32 / size, y * 32 / size);
    }
  }
  return wrong;
}

TEST(IconFiles, EachPngIsTheProgramsPictureAtItsSize) {
  for (const int size : {MIRVEL_ICON_SIZES}) {
    SCOPED_TRACE(size);
    const QImage png(QStringLiteral(MIRVEL_ICON_DIR "/mirvel-%1.png").arg(size));
    ASSERT_FALSE(png.isNull());
    ASSERT_EQ(png.width(), size);
    EXPECT_EQ(WrongPixels(png), 0);
  }
}

// The Windows icon file, in mirvel.exe and the installer: every image of it.
TEST(IconFiles, TheWindowsIconHoldsThePictureAtWindowsSizes) {
  QImageReader ico(QStringLiteral(MIRVEL_ICON_DIR "/mirvel.ico"));
  std::set<int> sizes;
  for (int i = 0; i < ico.imageCount(); ++i) {
    ASSERT_TRUE(ico.jumpToImage(i));
    const QImage image = ico.read();
    ASSERT_FALSE(image.isNull()) << ico.errorString().toStdString();
    SCOPED_TRACE(image.width());
    EXPECT_EQ(WrongPixels(image.convertToFormat(QImage::Format_ARGB32)), 0);
    sizes.insert(image.width());
  }
  EXPECT_EQ(sizes, (std::set<int>{16, 24, 32, 48, 256}));
}

}  // namespace
}  // namespace mirvel
