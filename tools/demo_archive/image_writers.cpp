/*
 * Turns a QImage into the bytes of a DDS, TGA or BMP file, returned in a std::string. EncodeDDS
 * converts to ARGB32, builds a chain of levels that halve down to 1 x 1, writes the 128-byte
 * header, then passes each level to EncodeLevel. EncodeLevel cuts a level into 4 x 4 blocks and
 * emits an alpha block (DXT5 only) before each colour block. EncodeTGA and EncodeBMP write a fixed
 * header and then raw pixels. Multi-byte fields go through Put16 and Put32, which write
 * little-endian.
 */
#include "image_writers.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace arvenor::demo {

namespace {

// Writes the low 16 bits, least significant byte first; any higher bits of v are dropped.
void Put16(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

struct Rgba {
  int r, g, b, a;
};

Rgba PixelAt(const QImage& image, int x, int y) {
  const QRgb p = image.pixel(x, y);
  return {qRed(p), qGreen(p), qBlue(p), qAlpha(p)};
}

// Rounds each channel to the nearest 5- or 6-bit step: red 128 gives (128*31+127)/255 = 16, and
// red 255 gives 31.
std::uint16_t To565(const Rgba& c) {
  return static_cast<std::uint16_t>(((c.r * 31 + 127) / 255) << 11 | ((c.g * 63 + 127) / 255) << 5 |
                                    ((c.b * 31 + 127) / 255));
}

// Inverse of To565, rounding back to 0..255 so that 31 gives 255; alpha is always opaque.
Rgba From565(std::uint16_t v) {
  const int r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
  return {(r * 255 + 15) / 31, (g * 255 + 31) / 63, (b * 255 + 15) / 31, 255};
}

int Distance(const Rgba& a, const Rgba& b) {
  return (a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b);
}

// Colour block: two end points (the brightest and darkest pixel), four-colour mode.
void EncodeColourBlock(const std::array<Rgba, 16>& px, std::string& out) {
  // The pixels with the highest and lowest weighted brightness become the two end points; alpha
  // plays no part in the colour block.
  const auto luma = [](const Rgba& c) { return 299 * c.r + 587 * c.g + 114 * c.b; };
  const auto [lo, hi] = std::minmax_element(px.begin(), px.end(),
                                            [&](const Rgba& a, const Rgba& b) { return luma(a) < luma(b); });
  std::uint16_t c0 = To565(*hi), c1 = To565(*lo);
  // Keeping c0 >= c1 selects the four-colour mode. When both are equal, every index stays 0, so
  // the whole block decodes as c0.
  if (c0 < c1) std::swap(c0, c1);
  std::uint32_t indices = 0;
  if (c0 != c1) {
    const Rgba e0 = From565(c0), e1 = From565(c1);
    const std::array<Rgba, 4> palette = {
        e0, e1, Rgba{(2 * e0.r + e1.r) / 3, (2 * e0.g + e1.g) / 3, (2 * e0.b + e1.b) / 3, 255},
        Rgba{(e0.r + 2 * e1.r) / 3, (e0.g + 2 * e1.g) / 3, (e0.b + 2 * e1.b) / 3, 255}};
    for (int i = 0; i < 16; ++i) {
      int best = 0;
      for (int k = 1; k < 4; ++k) {
        if (Distance(px[i], palette[k]) < Distance(px[i], palette[best])) best = k;
      }
      // Pixel i, counted row by row within the block, takes bits 2i and 2i+1, with pixel 0 in the
      // lowest bits.
      indices |= static_cast<std::uint32_t>(best) << (2 * i);
    }
  }
  Put16(out, c0);
  Put16(out, c1);
  Put32(out, indices);
}

// Alpha block: eight interpolated levels between the largest and smallest alpha.
void EncodeAlphaBlock(const std::array<Rgba, 16>& px, std::string& out) {
  int a0 = 0, a1 = 255;
  for (const Rgba& c : px) {
    a0 = std::max(a0, c.a);
    a1 = std::min(a1, c.a);
  }
  // Eight-level mode needs the first end point above the second.
  if (a0 == a1) {
    // A block entirely at alpha 0 gets end points 1 and 0. Any other flat value v gets v and v-1,
    // e.g. 255 and 254, so v is still exact at index 0.
    if (a0 == 0) {
      a0 = 1;
    } else {
      a1 = a0 - 1;
    }
  }
  std::array<int, 8> levels = {a0, a1};
  // Indices 2 to 7 step from a0 toward a1 in sevenths: with a0 255 and a1 0, index 2 is 6*255/7 =
  // 218 and index 7 is 255/7 = 36.
  for (int k = 1; k <= 6; ++k) levels[k + 1] = ((7 - k) * a0 + k * a1) / 7;
  std::uint64_t bits = 0;
  for (int i = 0; i < 16; ++i) {
    int best = 0;
    for (int k = 1; k < 8; ++k) {
      if (std::abs(px[i].a - levels[k]) < std::abs(px[i].a - levels[best])) best = k;
    }
    // Three bits per pixel make 48 bits, written below as six bytes, least significant first.
    bits |= static_cast<std::uint64_t>(best) << (3 * i);
  }
  out.push_back(static_cast<char>(a0));
  out.push_back(static_cast<char>(a1));
  for (int i = 0; i < 6; ++i) out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

std::string EncodeLevel(const QImage& image, DxtFormat format) {
  std::string out;
  for (int by = 0; by < image.height(); by += 4) {
    for (int bx = 0; bx < image.width(); bx += 4) {
      std::array<Rgba, 16> px;
      for (int i = 0; i < 16; ++i) {
        // Coordinates past the right or bottom edge clamp to the last column or row, so a 2 x 2 or
        // 1 x 1 level still fills all 16 pixels.
        px[i] = PixelAt(image, std::min(bx + i % 4, image.width() - 1), std::min(by + i / 4, image.height() - 1));
      }
      // A DXT5 block is the 8-byte alpha block followed by the 8-byte colour block; a DXT1 block
      // is the colour block alone.
      if (format == DxtFormat::DXT5) EncodeAlphaBlock(px, out);
      EncodeColourBlock(px, out);
    }
  }
  return out;
}

}  // namespace

std::string EncodeDDS(const QImage& source, DxtFormat format) {
  const QImage image = source.convertToFormat(QImage::Format_ARGB32);
  std::vector<QImage> levels = {image};
  // Halves each side until both are 1, never going below 1: 128 x 64 gives 64 x 32, and so on to 2
  // x 1 and then 1 x 1. That makes eight levels, the count written into the header.
  while (levels.back().width() > 1 || levels.back().height() > 1) {
    const QImage& last = levels.back();
    levels.push_back(last.scaled(std::max(1, last.width() / 2), std::max(1, last.height() / 2), Qt::IgnoreAspectRatio,
                                 Qt::SmoothTransformation));
  }
  const std::uint32_t blockBytes = format == DxtFormat::DXT1 ? 8 : 16;
  std::string out = "DDS ";
  Put32(out, 124);
  Put32(out, 0x1 | 0x2 | 0x4 | 0x1000 | 0x20000 | 0x80000);  // caps, height, width, pixel format, mips, linear size
  Put32(out, static_cast<std::uint32_t>(image.height()));
  Put32(out, static_cast<std::uint32_t>(image.width()));
  // Byte count of the top level only: 128 x 128 in DXT1 is 32 * 32 blocks of 8 bytes, 8192.
  Put32(out, static_cast<std::uint32_t>((image.width() + 3) / 4 * ((image.height() + 3) / 4)) * blockBytes);
  Put32(out, 0);  // depth
  Put32(out, static_cast<std::uint32_t>(levels.size()));
  for (int i = 0; i < 11; ++i) Put32(out, 0);
  Put32(out, 32);   // pixel format size
  Put32(out, 0x4);  // four-character code
  out += format == DxtFormat::DXT1 ? "DXT1" : "DXT5";
  for (int i = 0; i < 5; ++i) Put32(out, 0);
  Put32(out, 0x1000 | 0x400000 | 0x8);  // texture, mipmap, complex
  for (int i = 0; i < 4; ++i) Put32(out, 0);
  for (const QImage& level : levels) out += EncodeLevel(level, format);
  return out;
}

std::string EncodeTGA(const QImage& source) {
  const QImage image = source.convertToFormat(QImage::Format_ARGB32);
  std::string out;
  out.push_back(0);  // no id
  out.push_back(0);  // no colour map
  out.push_back(2);  // uncompressed true colour
  // Five zero bytes of colour-map description, then the two zero origins, fill the fixed fields
  // before width and height.
  out.append(5, '\0');
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, static_cast<std::uint32_t>(image.width()));
  Put16(out, static_cast<std::uint32_t>(image.height()));
  out.push_back(32);
  out.push_back(0x28);  // 8 alpha bits, first row at the top
  // Rows go out top first, each pixel as blue, green, red, alpha, matching the descriptor byte.
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      out.push_back(static_cast<char>(qBlue(p)));
      out.push_back(static_cast<char>(qGreen(p)));
      out.push_back(static_cast<char>(qRed(p)));
      out.push_back(static_cast<char>(qAlpha(p)));
    }
  }
  return out;
}

std::string EncodeBMP(const QImage& source) {
  const QImage image = source.convertToFormat(QImage::Format_RGB32);
  // Rows of 3 bytes per pixel are padded up to a multiple of 4: width 5 gives 15 bytes, rounded to
  // 16.
  const std::uint32_t rowBytes = (static_cast<std::uint32_t>(image.width()) * 3 + 3) & ~3u;
  const std::uint32_t dataSize = rowBytes * static_cast<std::uint32_t>(image.height());
  std::string out = "BM";
  Put32(out, 54 + dataSize);
  Put32(out, 0);
  // The 14-byte file header plus the 40-byte info header, so the pixels start right after them.
  Put32(out, 54);
  Put32(out, 40);
  Put32(out, static_cast<std::uint32_t>(image.width()));
  Put32(out, static_cast<std::uint32_t>(image.height()));  // positive: bottom-up
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, 0);  // BI_RGB
  Put32(out, dataSize);
  // 2835 pixels per metre both ways; the two zeros after them mean no palette.
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  for (int y = image.height() - 1; y >= 0; --y) {
    std::string row;
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      row.push_back(static_cast<char>(qBlue(p)));
      row.push_back(static_cast<char>(qGreen(p)));
      row.push_back(static_cast<char>(qRed(p)));
    }
    row.resize(rowBytes, '\0');
    out += row;
  }
  return out;
}

}  // namespace arvenor::demo
