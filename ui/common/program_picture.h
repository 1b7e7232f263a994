// The program's icon as a table of pixels, free of any toolkit: the window
// icon and the About box's picture draw it, and the build makes the
// installed icon files (SVG, PNG, ICO) from it.
#pragma once

#include <cstdint>

namespace mirvel::picture {

inline constexpr int kSize = 32;

struct Rgb {
  std::uint8_t red, green, blue;
};

// The 16 standard colours, in the order of a 16-colour icon's palette; a
// pixel is named by its index as one hex digit.
inline constexpr Rgb kPalette[16] = {
    {0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
    {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
    {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
    {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
};

// Row by row from the top; '.' is transparent. Two folders, the control
// tree and its copy, a check mark over the copy and an equals sign between.
inline constexpr const char* kRows[kSize] = {
    "................................",
    "................................",
    "................................",
    ".3333333........................",
    ".3BBBBB3........................",
    ".333333333333333333.............",
    ".3FFFFFFFFFFFFFFFF3.............",
    ".3BBBBBBBBBBBBBBBB3.............",
    ".3BBBBBBBBBBBBBBBB3.............",
    ".3BBBBBBBBBBBBBBBB3.............",
    ".3BBBBBBBBBBBBBBBB3.............",
    ".3BBBBBBBBBBBBBBBB3.............",
    ".3BBBBBBBBBBB3333333........22..",
    ".3BBBBBBBBBBB3BBBBB3.......2AA2.",
    ".3BBBBBBBBBBB33333333333332AAA2.",
    ".3BBBBBBBBBBB3FFFFFFFFFFF2AAA23.",
    ".3BBBBBBBBBBB3BBBBBBBBBB2AAA2B3.",
    ".3888888888883BBBBBBBBB2AAA22B3.",
    ".3333333333333BBBBBBBB22AA22BB3.",
    ".............322BBBBB22AA22BBB3.",
    ".............2AA2BBB22AA22BBBB3.",
    ".............2AAA2B22AAA2BBBBB3.",
    ".............32AAA22AAA2BBBBBB3.",
    ".............3B2AAAAAA2BBBBBBB3.",
    "...44444444..3BB2AAAA2BBBBBBBB3.",
    "...44444444..3BBB2AA2BBBBBBBBB3.",
    ".............388882288888888883.",
    ".............333333333333333333.",
    "...44444444.....................",
    "...44444444.....................",
    "................................",
    "................................",
};

// The palette index of the pixel at column x, row y (both 0 to kSize - 1),
// or -1 where it is transparent.
constexpr int ColourAt(int x, int y) {
  const char c = kRows[y][x];
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace mirvel::picture
