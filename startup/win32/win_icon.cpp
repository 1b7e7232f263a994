// The program's icon, made at run time from its pixel table.
#include <cstdint>

#include "ui/common/program_picture.h"
#include "startup/win32/win_platform.h"

namespace mirvel::win {

// The icon is built on the first call and the same handle is returned from then on, so a caller
// must not destroy it.
HICON ProgramIcon() {
  static HICON icon = [] {
    constexpr int kSide = picture::kSize;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = kSide;
    info.bmiHeader.biHeight = -kSide;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP colour = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* pixels = static_cast<std::uint32_t*>(bits);
    // The mask: 1 where transparent, rows of whole 16-bit words.
    std::uint8_t mask_bits[kSide * kSide / 8] = {};
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        const int index = picture::ColourAt(x, y);
        const int at = y * kSide + x;
        if (index < 0) {
          // Where the mask is 1 the colour must be zero, or it would be combined with the screen
          // behind.
          pixels[at] = 0;
          // The highest bit is the leftmost pixel: at = 10 sets 0x80 >> 2 = 0x20 in byte 1.
          mask_bits[at / 8] |= std::uint8_t(0x80 >> (at % 8));
        } else {
          const picture::Rgb c = picture::kPalette[index];
          // The top byte is alpha: a palette red of 255, 0, 0 becomes 0xFFFF0000, fully opaque.
          pixels[at] = 0xFF000000u | std::uint32_t(c.red) << 16 | std::uint32_t(c.green) << 8 |
                       c.blue;
        }
      }
    }
    HBITMAP mask = CreateBitmap(kSide, kSide, 1, 1, mask_bits);
    ICONINFO parts{TRUE, 0, 0, mask, colour};
    HICON made = CreateIconIndirect(&parts);
    // CreateIconIndirect copies both bitmaps, so they are still ours to delete.
    DeleteObject(mask);
    DeleteObject(colour);
    return made;
  }();
  return icon;
}

}  // namespace mirvel::win
