// The Win32 controls' text, as a Windows program under wine.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "ui/win32/win_controls.h"

namespace mirvel::win {
namespace {

// What a box holds comes back whole, or is refused: a lone surrogate has no
// UTF-8, and no character is made up in its place.
TEST(TextOfTest, TheBoxTextWholeOrRefused) {
  // A message-only edit box: no display needed. Under wine the prefix's
  // desktop, its parent's owner, may be ending as another test's last window
  // goes; the next try meets a new one.
  HWND box = nullptr;
  for (int tries = 0; box == nullptr && tries < 50; ++tries) {
    if (tries > 0) Sleep(100);
    box = CreateWindowExW(0, L"EDIT", L"", WS_CHILD, 0, 0, 100, 20, HWND_MESSAGE, nullptr,
                          GetModuleHandleW(nullptr), nullptr);
  }
  ASSERT_NE(box, nullptr);
  struct Case {
    const wchar_t* wide;
    bool refused;
    std::string text;
  };
  const Case cases[] = {
      {L"", false, ""},
      {L"D:\\\x0414\x0430\x043D\x043D\x044B\x0435 ", false, "D:\\Данные "},
      {L"D:\\\xD83D\xDE00", false, "D:\\\xF0\x9F\x98\x80"},
      {L"D:\\a\xD800", true, ""},
      {L"\xDC00", true, ""},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(SetWindowTextW(box, c.wide));
    std::string text = "stale";
    EXPECT_EQ(bool(TextOf(box, text)), c.refused) << c.text;
    EXPECT_EQ(text, c.text);
  }
  SetText(box, "Контрольный каталог");
  std::string text;
  ASSERT_FALSE(TextOf(box, text));
  EXPECT_EQ(text, "Контрольный каталог");
  DestroyWindow(box);
}

}  // namespace
}  // namespace mirvel::win
