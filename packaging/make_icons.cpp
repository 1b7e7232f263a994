// Writes the installed icon files from the program's pixel table: a scalable
// SVG (one rectangle per run of pixels of one colour in a row), indexed PNGs
// at the given sizes, each pixel taken from the nearest table pixel, and a
// Windows icon file at Windows' own sizes. Standard library only, so it runs
// wherever the build does, the build's host of a cross-build too.
//
//   make_icons OUT_DIR SIZE...   writes OUT_DIR/mirvel.svg, OUT_DIR/mirvel-SIZE.png
//                                and OUT_DIR/mirvel.ico
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "ui/common/program_picture.h"

namespace {

using mirvel::picture::ColourAt;
using mirvel::picture::kPalette;
using mirvel::picture::kSize;
using Bytes = std::vector<std::uint8_t>;

// The palette entry PNGs use for a transparent pixel.
constexpr std::uint8_t kClear = 16;

std::string HexColour(int index) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", kPalette[index].red, kPalette[index].green,
                kPalette[index].blue);
  return text;
}

std::string Svg() {
  std::string svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" height=\"32\" "
      "viewBox=\"0 0 32 32\" shape-rendering=\"crispEdges\">\n";
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize;) {
      const int colour = ColourAt(x, y);
      int end = x + 1;
      while (end < kSize && ColourAt(end, y) == colour) ++end;
      if (colour >= 0) {
        svg += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
               std::to_string(end - x) + "\" height=\"1\" fill=\"" + HexColour(colour) + "\"/>\n";
      }
      x = end;
    }
  }
  return svg + "</svg>\n";
}

std::uint32_t Crc32(const Bytes& data, std::size_t from) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = from; i < data.size(); ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void PutBigEndian(Bytes& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(value >> shift));
}

void Chunk(Bytes& png, const char* type, const Bytes& data) {
  PutBigEndian(png, std::uint32_t(data.size()));
  const std::size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  PutBigEndian(png, Crc32(png, start));
}

// A zlib stream of data in stored (uncompressed) deflate blocks.
Bytes Zlib(const Bytes& data) {
  Bytes out = {0x78, 0x01};
  std::size_t at = 0;
  do {
    const std::size_t length = std::min<std::size_t>(data.size() - at, 65535);
    out.push_back(at + length == data.size() ? 1 : 0);
    out.push_back(std::uint8_t(length));
    out.push_back(std::uint8_t(length >> 8));
    out.push_back(std::uint8_t(~length));
    out.push_back(std::uint8_t(~length >> 8));
    out.insert(out.end(), data.begin() + at, data.begin() + at + length);
    at += length;
  } while (at < data.size());
  std::uint32_t a = 1, b = 0;
  for (const std::uint8_t byte : data) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  PutBigEndian(out, (b << 16) | a);
  return out;
}

Bytes Png(int size) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  PutBigEndian(header, size);
  PutBigEndian(header, size);
  header.insert(header.end(), {8, 3, 0, 0, 0});  // 8-bit palette indexes
  Chunk(png, "IHDR", header);
  Bytes palette;
  for (const auto& c : kPalette) palette.insert(palette.end(), {c.red, c.green, c.blue});
  palette.insert(palette.end(), {0, 0, 0});
  Chunk(png, "PLTE", palette);
  Bytes alpha(kClear, 255);
  alpha.push_back(0);
  Chunk(png, "tRNS", alpha);
  Bytes rows;
  for (int y = 0; y < size; ++y) {
    rows.push_back(0);  // no filter
    for (int x = 0; x < size; ++x) {
      const int colour = ColourAt(x * kSize / size, y * kSize / size);
      rows.push_back(colour < 0 ? kClear : std::uint8_t(colour));
    }
  }
  Chunk(png, "IDAT", Zlib(rows));
  Chunk(png, "IEND", {});
  return png;
}

void PutLittleEndian(Bytes& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(std::uint8_t(value >> (8 * i)));
}

// An icon image as a 32-bit bitmap with its transparency mask, as icon files
// hold them: a header of twice the height, then rows from the bottom up.
Bytes IconBitmap(int size) {
  Bytes image;
  PutLittleEndian(image, 40, 4);  // BITMAPINFOHEADER
  PutLittleEndian(image, size, 4);
  PutLittleEndian(image, 2 * size, 4);
  PutLittleEndian(image, 1, 2);   // planes
  PutLittleEndian(image, 32, 2);  // bits per pixel
  for (int i = 0; i < 6; ++i) PutLittleEndian(image, 0, 4);
  for (int y = size - 1; y >= 0; --y) {
    for (int x = 0; x < size; ++x) {
      const int colour = ColourAt(x * kSize / size, y * kSize / size);
      if (colour < 0) {
        PutLittleEndian(image, 0, 4);
      } else {
        const auto& c = kPalette[colour];
        image.insert(image.end(), {c.blue, c.green, c.red, 255});
      }
    }
  }
  const int mask_row = (size + 31) / 32 * 4;  // 1 where transparent
  for (int y = size - 1; y >= 0; --y) {
    Bytes row(mask_row, 0);
    for (int x = 0; x < size; ++x) {
      if (ColourAt(x * kSize / size, y * kSize / size) < 0) row[x / 8] |= 0x80 >> (x % 8);
    }
    image.insert(image.end(), row.begin(), row.end());
  }
  return image;
}

// The Windows icon file: bitmaps at 16 to 48 pixels, and the 256-pixel
// image as a PNG, as Windows wants it.
Bytes Ico() {
  static constexpr int kIcoSizes[] = {16, 24, 32, 48, 256};
  std::vector<Bytes> images;
  for (const int size : kIcoSizes) images.push_back(size < 256 ? IconBitmap(size) : Png(size));
  Bytes ico;
  PutLittleEndian(ico, 0, 2);
  PutLittleEndian(ico, 1, 2);  // an icon
  PutLittleEndian(ico, std::uint32_t(images.size()), 2);
  std::uint32_t offset = std::uint32_t(6 + 16 * images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    const int size = kIcoSizes[i];
    ico.push_back(std::uint8_t(size == 256 ? 0 : size));  // 0 stands for 256
    ico.push_back(std::uint8_t(size == 256 ? 0 : size));
    ico.insert(ico.end(), {0, 0});  // no palette
    PutLittleEndian(ico, 1, 2);     // planes
    PutLittleEndian(ico, 32, 2);    // bits per pixel
    PutLittleEndian(ico, std::uint32_t(images[i].size()), 4);
    PutLittleEndian(ico, offset, 4);
    offset += std::uint32_t(images[i].size());
  }
  for (const Bytes& image : images) ico.insert(ico.end(), image.begin(), image.end());
  return ico;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  out.close();
  if (!out) std::fprintf(stderr, "make_icons: cannot write %s\n", path.c_str());
  return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: make_icons OUT_DIR SIZE...\n", stderr);
    return 2;
  }
  const std::string dir = argv[1];
  if (!WriteFile(dir + "/mirvel.svg", Svg())) return 1;
  const Bytes ico = Ico();
  if (!WriteFile(dir + "/mirvel.ico", std::string(ico.begin(), ico.end()))) return 1;
  for (int i = 2; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    if (size <= 0) {
      std::fprintf(stderr, "make_icons: bad size %s\n", argv[i]);
      return 2;
    }
    const Bytes png = Png(size);
    if (!WriteFile(dir + "/mirvel-" + argv[i] + ".png", std::string(png.begin(), png.end()))) {
      return 1;
    }
  }
  return 0;
}
