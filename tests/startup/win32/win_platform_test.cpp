// The Win32 platform layer's own pieces, as a Windows program under wine.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "startup/win32/win_drives.h"
#include "startup/win32/win_instance.h"
#include "startup/win32/win_platform.h"

namespace mirvel::win {
namespace {

struct PixelCase {
  float twips;
  int dpi;
  int pixels;
};

class PixelsTest : public testing::TestWithParam<PixelCase> {};

// 100 %, 150 % and 200 %: the window's outer width and a control's height.
TEST_P(PixelsTest, RoundsToTheNearestPixel) {
  const PixelCase c = GetParam();
  EXPECT_EQ(Pixels(c.twips, c.dpi), c.pixels);
}

INSTANTIATE_TEST_SUITE_P(Dpis, PixelsTest,
                         testing::Values(PixelCase{6800, 96, 453}, PixelCase{6800, 144, 680},
                                         PixelCase{6800, 192, 907}, PixelCase{375, 96, 25},
                                         PixelCase{375, 144, 38}, PixelCase{375, 192, 50}));

class WindowFontTest : public testing::TestWithParam<int> {};

// Whatever face the system gives for "MS Sans Serif": every one-line fixed
// text, measured on its own, shows whole in its control (a button's inside
// its edge), and the wrapped ones within their height, at 100, 150 and 200 %.
TEST_P(WindowFontTest, EveryFixedTextShowsWhole) {
  const int dpi = GetParam();
  const HFONT font = WindowFont(dpi);
  const HDC dc = GetDC(nullptr);
  const HGDIOBJ old = SelectObject(dc, font);
  for (const layout::FixedText& fixed : layout::FixedTexts()) {
    SCOPED_TRACE(fixed.text);
    std::wstring wide = ScreenText(fixed.text);
    const RECT place = PixelRect(fixed.place, dpi);
    if (fixed.kind == layout::TextKind::kWrapped) continue;
    if (fixed.kind == layout::TextKind::kButton) std::erase(wide, L'&');
    SIZE size{};
    GetTextExtentPoint32W(dc, wide.c_str(), int(wide.size()), &size);
    const int edge = fixed.kind == layout::TextKind::kButton ? 4 * dpi / 96 : 0;
    EXPECT_LE(size.cx, place.right - place.left - 2 * edge);
  }
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  EXPECT_EQ(TextOverflow(font, dpi), 0);
}

INSTANTIATE_TEST_SUITE_P(Dpis, WindowFontTest, testing::Values(96, 144, 192));

TEST(PixelRectTest, NeighboursMeetAtEveryDpi) {
  // cmdOK ends where a control starting at its right edge begins.
  for (int dpi : {96, 120, 144, 192}) {
    const RECT ok = PixelRect({120, 3240, 1215, 375}, dpi);
    const RECT next = PixelRect({1335, 3240, 345, 375}, dpi);
    EXPECT_EQ(ok.right, next.left) << dpi;
  }
}

// A text that is not UTF-8 shows as "?", whole: no character is made up in it.
TEST(TextTest, ScreenTextIsTheTextInUtf16) {
  EXPECT_EQ(ScreenText("Мирвель"), L"Мирвель");
  EXPECT_EQ(ScreenText(""), L"");
  EXPECT_EQ(ScreenText("D:\\\xC0\xAF"), L"?");
}

TEST(DrivesTest, TextAndDriveOfAPath) {
  EXPECT_EQ(DriveText({L"C:\\", DRIVE_FIXED, L"SYSTEM"}), L"c: [SYSTEM]");
  EXPECT_EQ(DriveText({L"Q:\\", DRIVE_REMOVABLE, L""}), L"q:");
  EXPECT_EQ(DriveOf(L"d:\\Data\\sub"), L"D:\\");
  EXPECT_EQ(DriveOf(L"C:"), L"C:\\");
  EXPECT_EQ(DriveOf(L"\\\\server\\share\\x"), L"");
  EXPECT_EQ(DriveOf(L""), L"");
}

TEST(DrivesTest, TheSystemDriveIsListed) {
  wchar_t windows[MAX_PATH] = {};
  ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH), 0u);
  const std::wstring system_root = DriveOf(windows);
  bool listed = false;
  for (const Drive& d : Drives()) listed = listed || d.root == system_root;
  EXPECT_TRUE(listed);
}

TEST(SingleInstanceTest, TheSecondAskFindsTheFirst) {
  // The first ask takes the session's mutex for the process's life; asked
  // again, it is there.
  EXPECT_FALSE(AnotherCopyRuns());
  EXPECT_TRUE(AnotherCopyRuns());
}

}  // namespace
}  // namespace mirvel::win
