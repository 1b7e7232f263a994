// Writes the installed icon files from the program's pixel table: a scalable
// SVG (one rectangle per run of pixels of one colour in a row) and indexed
// PNGs at the given sizes, each pixel taken from the nearest table pixel.
// Standard library only, so it runs wherever the build does.
//
//   make_icons OUT_DIR SIZE...   writes OUT_DIR/mirvel.svg, OUT_DIR/mirvel-SIZE.png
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
