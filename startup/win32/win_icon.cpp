// The program's icon, drawn at run time in the 16 standard colours.
#include <cstdint>

#include "startup/win32/win_platform.h"

namespace mirvel::win {
namespace {

constexpr int kSide = 32;
constexpr COLORREF kKey = RGB(255, 0, 255);  // stands for transparent while drawing
constexpr COLORREF kYellow = RGB(255, 255, 0);
constexpr COLORREF kOlive = RGB(128, 128, 0);
constexpr COLORREF kGreen = RGB(0, 128, 0);
constexpr COLORREF kLime = RGB(0, 255, 0);
constexpr COLORREF kNavy = RGB(0, 0, 128);
constexpr COLORREF kGrey = RGB(128, 128, 128);

void Line(HDC dc, COLORREF colour, int x0, int y0, int x1, int y1) {
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1 + 1, y1);  // the end point included
  SelectObject(dc, old);
  DeleteObject(pen);
}

void Box(HDC dc, COLORREF edge, COLORREF fill, int x, int y, int w, int h) {
  HPEN pen = CreatePen(PS_SOLID, 1, edge);
  HBRUSH brush = CreateSolidBrush(fill);
  HGDIOBJ old_pen = SelectObject(dc, pen);
  HGDIOBJ old_brush = SelectObject(dc, brush);
  Rectangle(dc, x, y, x + w + 1, y + h + 1);
  SelectObject(dc, old_pen);
  SelectObject(dc, old_brush);
  DeleteObject(pen);
  DeleteObject(brush);
}

void Folder(HDC dc, int x, int y) {
  Box(dc, kOlive, kYellow, x, y + 2, 17, 13);  // body
  Box(dc, kOlive, kYellow, x, y, 6, 2);        // tab
  Line(dc, kWhite, x + 1, y + 3, x + 16, y + 3);
  Line(dc, kGrey, x + 1, y + 14, x + 16, y + 14);
}

void Check(HDC dc, COLORREF colour, int width) {
  LOGBRUSH brush{BS_SOLID, colour, 0};
  HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_SQUARE | PS_JOIN_MITER, DWORD(width),
                          &brush, 0, nullptr);
  HGDIOBJ old = SelectObject(dc, pen);
  const POINT points[] = {{15, 21}, {19, 25}, {29, 14}};
  Polyline(dc, points, 3);
  SelectObject(dc, old);
  DeleteObject(pen);
}

void Fill(HDC dc, COLORREF colour, int x, int y, int w, int h) {
  const RECT r{x, y, x + w, y + h};
  FillRect(dc, &r, Brush(colour));
}

}  // namespace

HICON ProgramIcon() {
  static HICON icon = [] {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = kSide;
    info.bmiHeader.biHeight = -kSide;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP colour = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, colour);
    Fill(dc, kKey, 0, 0, kSide, kSide);
    Folder(dc, 1, 3);    // the control tree
    Folder(dc, 13, 12);  // its copy
    Check(dc, kGreen, 4);  // the two trees agree
    Check(dc, kLime, 2);
    Fill(dc, kNavy, 3, 24, 8, 2);  // the equals sign between them
    Fill(dc, kNavy, 3, 28, 8, 2);
    GdiFlush();
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);

    // The key colour becomes the mask; its pixels are black in the picture.
    auto* pixels = static_cast<std::uint32_t*>(bits);
    std::uint8_t mask_bits[kSide * kSide / 8] = {};
    for (int i = 0; i < kSide * kSide; ++i) {
      if ((pixels[i] & 0xFFFFFF) == 0xFF00FF) {
        pixels[i] = 0;
        mask_bits[i / 8] |= std::uint8_t(0x80 >> (i % 8));
      } else {
        pixels[i] |= 0xFF000000;
      }
    }
    HBITMAP mask = CreateBitmap(kSide, kSide, 1, 1, mask_bits);
    ICONINFO parts{TRUE, 0, 0, mask, colour};
    HICON made = CreateIconIndirect(&parts);
    DeleteObject(mask);
    DeleteObject(colour);
    return made;
  }();
  return icon;
}

}  // namespace mirvel::win
