/*
 * Builds small DDS, TGA and BMP files in memory from 8-bit RGBA pixels. It also makes two kinds of
 * test picture and a box-filter halving that EncodeDDS uses for its mip levels. Each encoder
 * writes a fixed little-endian header with Put16 and Put32, then the pixels in the byte order that
 * header declares. EncodeDDS halves the image once per extra level and hands each level to
 * EncodeLevel. EncodeLevel either writes raw BGRA or cuts the level into 4 × 4 blocks for the DXT
 * block encoders.
 */
#include "picture/picture_writer.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <stdexcept>

namespace arvenor::picture {

namespace {

// Writes the low byte first, as all three formats store multi-byte fields little-endian; only the
// low 16 bits of v are kept.
void Put16(std::string& out, unsigned v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// Keeps the top 5, 6 and 5 bits of red, green and blue; e.g. (255, 128, 0) gives (31 << 11) | (32
// << 5) | 0 = 64512.
unsigned To565(const std::uint8_t* p) {
  return ((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3);
}

std::array<int, 3> From565(unsigned c) {
  const int r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
  // Widens back to 8 bits by repeating the top bits in the low ones, so 31 maps to 255 and 0 to 0;
  // a green of 32 becomes 130.
  return {(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2)};
}

// The 16 pixels of the 4 × 4 block at (bx, by), edges repeated for small levels.
std::array<const std::uint8_t*, 16> Block(const RgbaImage& image, int bx, int by) {
  std::array<const std::uint8_t*, 16> block{};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      block[y * 4 + x] = image.At(std::min(bx + x, image.width - 1), std::min(by + y, image.height - 1));
  return block;
}

// Squared RGB distance; alpha (p[3]) takes no part in choosing a colour index.
int Distance(const std::array<int, 3>& a, const std::uint8_t* p) {
  int d = 0;
  for (int i = 0; i < 3; ++i) d += (a[i] - p[i]) * (a[i] - p[i]);
  return d;
}

// Colour part of a DXT block: two 5-6-5 end points and 2-bit indices, four-colour mode
// (colour0 > colour1) unless the block is flat.
void ColourBlock(std::string& out, const std::array<const std::uint8_t*, 16>& block) {
  // The end points are the darkest and brightest pixels by the weighted sum 3R + 6G + B, not a
  // fitted line.
  const std::uint8_t* lo = block[0];
  const std::uint8_t* hi = block[0];
  auto luma = [](const std::uint8_t* p) { return p[0] * 3 + p[1] * 6 + p[2]; };
  for (const std::uint8_t* p : block) {
    if (luma(p) < luma(lo)) lo = p;
    if (luma(p) > luma(hi)) hi = p;
  }
  unsigned c0 = To565(hi), c1 = To565(lo);
  // Colour0 must be the larger 5-6-5 value for a decoder to use four-colour mode; otherwise a DXT1
  // block is read as three colours plus transparent black.
  if (c0 < c1) std::swap(c0, c1);
  // Equal end points would select three-colour mode, so every index is 0 and every pixel decodes
  // to colour0.
  if (c0 == c1) {
    Put16(out, c0);
    Put16(out, c1);
    Put32(out, 0);
    return;
  }
  const auto a = From565(c0), b = From565(c1);
  std::array<std::array<int, 3>, 4> palette{a, b, {}, {}};
  for (int i = 0; i < 3; ++i) {
    // The two in-between colours lie at one third and two thirds, built from the expanded end
    // points a decoder also sees; channels 255 and 0 give 170 and 85.
    palette[2][i] = (2 * a[i] + b[i]) / 3;
    palette[3][i] = (a[i] + 2 * b[i]) / 3;
  }
  std::uint32_t indices = 0;
  for (int i = 0; i < 16; ++i) {
    int best = 0;
    for (int k = 1; k < 4; ++k)
      if (Distance(palette[k], block[i]) < Distance(palette[best], block[i])) best = k;
    // Pixel i takes bits 2i and 2i + 1, so the top-left pixel sits in the lowest bits.
    indices |= static_cast<std::uint32_t>(best) << (2 * i);
  }
  Put16(out, c0);
  Put16(out, c1);
  Put32(out, indices);
}

// DXT5 alpha: two end points and 3-bit indices, eight-value mode.
void InterpolatedAlphaBlock(std::string& out, const std::array<const std::uint8_t*, 16>& block) {
  // Starting at 0 and 255 leaves a0 as the block's largest alpha and a1 as its smallest; a0 > a1
  // selects eight-value mode.
  int a0 = 0, a1 = 255;
  for (const std::uint8_t* p : block) {
    a0 = std::max<int>(a0, p[3]);
    a1 = std::min<int>(a1, p[3]);
  }
  std::array<int, 8> values{a0, a1};
  // values[2..7] step from a0 towards a1 in sevenths; a0 = 255 and a1 = 0 give values[2] = 218 and
  // values[7] = 36.
  for (int k = 1; k < 7; ++k) values[k + 1] = ((7 - k) * a0 + k * a1) / 7;
  std::uint64_t bits = 0;
  for (int i = 0; i < 16; ++i) {
    int best = 0;
    for (int k = 1; k < 8; ++k)
      if (std::abs(values[k] - block[i][3]) < std::abs(values[best] - block[i][3])) best = k;
    // With a0 == a1 a decoder is in six-value mode, so index 0 is forced; it holds the same alpha
    // anyway.
    if (a0 == a1) best = 0;
    bits |= static_cast<std::uint64_t>(best) << (3 * i);
  }
  out.push_back(static_cast<char>(a0));
  out.push_back(static_cast<char>(a1));
  // 16 indices × 3 bits = 48 bits, written as six bytes, low byte first.
  for (int i = 0; i < 6; ++i) out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

// DXT3 alpha keeps the top 4 bits of each pixel's alpha, two pixels per byte with the earlier
// pixel in the low nibble, 8 bytes per block.
void ExplicitAlphaBlock(std::string& out, const std::array<const std::uint8_t*, 16>& block) {
  for (int i = 0; i < 16; i += 2)
    out.push_back(static_cast<char>((block[i][3] >> 4) | ((block[i + 1][3] >> 4) << 4)));
}

void EncodeLevel(std::string& out, const RgbaImage& image, DdsFormat format) {
  if (format == DdsFormat::RGBA32) {
    // Bytes go out as B, G, R, A, matching the masks EncodeDDS declares for the uncompressed
    // format.
    for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
      const std::uint8_t* p = image.rgba.data() + i;
      out.push_back(static_cast<char>(p[2]));
      out.push_back(static_cast<char>(p[1]));
      out.push_back(static_cast<char>(p[0]));
      out.push_back(static_cast<char>(p[3]));
    }
    return;
  }
  // Blocks run left to right, then top to bottom; a side that is not a multiple of 4 still gets
  // whole edge blocks through Block's clamping, e.g. width 6 gives blocks at x = 0 and 4.
  for (int by = 0; by < image.height; by += 4)
    for (int bx = 0; bx < image.width; bx += 4) {
      const auto block = Block(image, bx, by);
      // DXT3 and DXT5 put their 8 alpha bytes before the 8 colour bytes; DXT1 has only the colour
      // part.
      if (format == DdsFormat::DXT3) ExplicitAlphaBlock(out, block);
      if (format == DdsFormat::DXT5) InterpolatedAlphaBlock(out, block);
      ColourBlock(out, block);
    }
}

}  // namespace

RgbaImage MakeQuadrants(int width, int height, const std::uint32_t colours[4]) {
  RgbaImage image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // The index adds 2 for the bottom half and 1 for the right half; with an odd side the right
      // or bottom part is one pixel wider, e.g. width 5 puts columns 2 to 4 on the right.
      const std::uint32_t c = colours[(y >= height / 2 ? 2 : 0) + (x >= width / 2 ? 1 : 0)];
      std::uint8_t* p = image.At(x, y);
      p[0] = static_cast<std::uint8_t>(c >> 24);
      p[1] = static_cast<std::uint8_t>(c >> 16);
      p[2] = static_cast<std::uint8_t>(c >> 8);
      p[3] = static_cast<std::uint8_t>(c);
    }
  return image;
}

RgbaImage MakePattern(int width, int height) {
  RgbaImage image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = image.At(x, y);
      // Red and green ramp from 0 to 255 across the width and height; max(1, …) keeps a side of 1
      // from dividing by zero.
      p[0] = static_cast<std::uint8_t>(x * 255 / std::max(1, width - 1));
      p[1] = static_cast<std::uint8_t>(y * 255 / std::max(1, height - 1));
      p[2] = static_cast<std::uint8_t>((x ^ y) & 0xFF);
      // Alpha stays between 128 and 255.
      p[3] = static_cast<std::uint8_t>(255 - ((x + y) & 0x7F));
    }
  return image;
}

RgbaImage HalfSize(const RgbaImage& image) {
  // Halves rounding down, never below 1; e.g. 5 × 1 becomes 2 × 1.
  RgbaImage half{std::max(1, image.width / 2), std::max(1, image.height / 2), {}};
  half.rgba.resize(static_cast<std::size_t>(half.width) * half.height * 4);
  for (int y = 0; y < half.height; ++y)
    for (int x = 0; x < half.width; ++x)
      for (int c = 0; c < 4; ++c) {
        // Clamping covers a side of 1, where each pixel is averaged with itself; with an odd side
        // the last column or row is never read, e.g. at width 5 only columns 0 to 3 are used.
        const int x0 = std::min(2 * x, image.width - 1), x1 = std::min(2 * x + 1, image.width - 1);
        const int y0 = std::min(2 * y, image.height - 1), y1 = std::min(2 * y + 1, image.height - 1);
        const int sum = image.At(x0, y0)[c] + image.At(x1, y0)[c] + image.At(x0, y1)[c] + image.At(x1, y1)[c];
        // Adding 2 rounds the mean to the nearest value: 1, 1, 2, 2 give (6 + 2) / 4 = 2.
        half.At(x, y)[c] = static_cast<std::uint8_t>((sum + 2) / 4);
      }
  return half;
}

int FullMipChain(int width, int height) {
  int levels = 1;
  // Counts halvings until both sides are 1; 256 × 64 goes through 128 × 32 … 4 × 1, 2 × 1, 1 × 1,
  // which is 9 levels.
  while (width > 1 || height > 1) {
    width = std::max(1, width / 2);
    height = std::max(1, height / 2);
    ++levels;
  }
  return levels;
}

std::string EncodeDDS(const RgbaImage& image, DdsFormat format, int mipLevels) {
  if (mipLevels <= 0) mipLevels = FullMipChain(image.width, image.height);
  const bool compressed = format != DdsFormat::RGBA32;
  std::string out = "DDS ";
  // The header size, counted after the "DDS " magic: 72 bytes before the pixel format, 32 in it
  // and 20 after.
  Put32(out, 124);
  // CAPS | HEIGHT | WIDTH | PIXELFORMAT, then MIPMAPCOUNT and LINEARSIZE or PITCH.
  Put32(out, 0x1 | 0x2 | 0x4 | 0x1000 | (mipLevels > 1 ? 0x20000 : 0) | (compressed ? 0x80000 : 0x8));
  Put32(out, static_cast<std::uint32_t>(image.height));
  Put32(out, static_cast<std::uint32_t>(image.width));
  // The top level's size: for DXT it is blocks × 8 (DXT1) or × 16. For example, 100 × 60 DXT1 has
  // 25 × 15 = 375 blocks, so 3000 bytes; uncompressed it is the row pitch, width × 4.
  const std::uint32_t blocks = static_cast<std::uint32_t>(((image.width + 3) / 4) * ((image.height + 3) / 4));
  Put32(out, !compressed ? static_cast<std::uint32_t>(image.width) * 4
                         : blocks * (format == DdsFormat::DXT1 ? 8 : 16));
  Put32(out, 0);  // depth
  Put32(out, static_cast<std::uint32_t>(mipLevels));
  for (int i = 0; i < 11; ++i) Put32(out, 0);
  Put32(out, 32);  // pixel format
  if (compressed) {
    Put32(out, 0x4);  // FOURCC
    out += format == DdsFormat::DXT1 ? "DXT1" : format == DdsFormat::DXT3 ? "DXT3" : "DXT5";
    for (int i = 0; i < 5; ++i) Put32(out, 0);
  } else {
    // The masks place red, green, blue and alpha for the B, G, R, A byte order that EncodeLevel
    // writes.
    Put32(out, 0x40 | 0x1);  // RGB | ALPHAPIXELS
    Put32(out, 0);
    Put32(out, 32);
    Put32(out, 0x00FF0000);
    Put32(out, 0x0000FF00);
    Put32(out, 0x000000FF);
    Put32(out, 0xFF000000);
  }
  Put32(out, 0x1000 | (mipLevels > 1 ? 0x400008 : 0));  // TEXTURE, MIPMAP | COMPLEX
  for (int i = 0; i < 4; ++i) Put32(out, 0);
  // Works on a copy so the caller's image is untouched; each further level halves the one before,
  // as FullMipChain counts.
  RgbaImage level = image;
  for (int i = 0; i < mipLevels; ++i) {
    if (i > 0) level = HalfSize(level);
    EncodeLevel(out, level, format);
  }
  return out;
}

std::string EncodeTGA(const RgbaImage& image, TgaOrigin origin, bool rle) {
  std::string out;
  out.push_back(0);                           // no image id
  out.push_back(0);                           // no colour map
  // Image type 10 is run-length true colour; 2 is raw true colour.
  out.push_back(static_cast<char>(rle ? 10 : 2));
  for (int i = 0; i < 5; ++i) out.push_back(0);  // colour map spec
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, static_cast<unsigned>(image.width));
  Put16(out, static_cast<unsigned>(image.height));
  // 32 bits per pixel; the next byte gives 8 alpha bits, and its bit 0x20 marks rows stored top to
  // bottom.
  out.push_back(32);
  out.push_back(static_cast<char>(8 | (origin == TgaOrigin::TopLeft ? 0x20 : 0)));
  // Each pixel is 4 bytes B, G, R, A; comparing these strings is how runs are found.
  auto pixel = [&](int x, int y) {
    const std::uint8_t* p = image.At(x, y);
    return std::string{static_cast<char>(p[2]), static_cast<char>(p[1]), static_cast<char>(p[0]),
                       static_cast<char>(p[3])};
  };
  for (int row = 0; row < image.height; ++row) {
    // The image is held top row first, so a bottom-left file writes its rows in reverse.
    const int y = origin == TgaOrigin::TopLeft ? row : image.height - 1 - row;
    if (!rle) {
      for (int x = 0; x < image.width; ++x) out += pixel(x, y);
      continue;
    }
    // Packets never cross the end of a row.
    int x = 0;
    while (x < image.width) {
      int run = 1;
      while (x + run < image.width && run < 128 && pixel(x + run, y) == pixel(x, y)) ++run;
      if (run > 1) {
        out.push_back(static_cast<char>(0x80 | (run - 1)));
        out += pixel(x, y);
        x += run;
        continue;
      }
      int raw = 1;
      // A raw packet grows until two equal neighbours begin, leaving them to start a repeat
      // packet; A A A B C C becomes 0x82 A, 0x00 B, 0x81 C.
      while (x + raw < image.width && raw < 128 &&
             !(x + raw + 1 < image.width && pixel(x + raw, y) == pixel(x + raw + 1, y)))
        ++raw;
      out.push_back(static_cast<char>(raw - 1));
      for (int i = 0; i < raw; ++i) out += pixel(x + i, y);
      x += raw;
    }
  }
  return out;
}

std::string EncodeBMP(const RgbaImage& image, int bitsPerPixel) {
  if (bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32)
    throw std::invalid_argument("BMP depth must be 8, 16, 24 or 32");
  std::map<std::uint32_t, int> palette;
  std::vector<std::uint32_t> paletteOrder;
  if (bitsPerPixel == 8) {
    for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
      const std::uint8_t* p = image.rgba.data() + i;
      // Alpha is left out of the key, so colours that differ only in alpha share an entry; the
      // value is the colour's index in first-seen order.
      const std::uint32_t c = PackRgba(p[0], p[1], p[2], 0);
      if (palette.emplace(c, static_cast<int>(paletteOrder.size())).second) paletteOrder.push_back(c);
      // Stops at the 257th distinct colour without scanning the rest of the image.
      if (paletteOrder.size() > 256) throw std::invalid_argument("more than 256 colours for an 8-bit BMP");
    }
  }
  // Rows are padded to a multiple of 4 bytes; width 3 at 24 bits is 9 bytes, padded to 12.
  const std::uint32_t stride = ((static_cast<std::uint32_t>(image.width) * bitsPerPixel + 31) / 32) * 4;
  const std::uint32_t paletteBytes = bitsPerPixel == 8 ? 256 * 4 : 0;
  const std::uint32_t offset = 14 + 40 + paletteBytes;
  const std::uint32_t dataSize = stride * static_cast<std::uint32_t>(image.height);
  std::string out = "BM";
  Put32(out, offset + dataSize);
  Put32(out, 0);
  Put32(out, offset);
  Put32(out, 40);
  Put32(out, static_cast<std::uint32_t>(image.width));
  // A positive height declares bottom-up rows, which the loop below writes.
  Put32(out, static_cast<std::uint32_t>(image.height));
  Put16(out, 1);
  Put16(out, static_cast<unsigned>(bitsPerPixel));
  Put32(out, 0);  // BI_RGB
  Put32(out, dataSize);
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, bitsPerPixel == 8 ? 256 : 0);
  Put32(out, 0);
  if (bitsPerPixel == 8) {
    for (std::size_t i = 0; i < 256; ++i) {
      // Entries past the picture's colours are black; packed 0xRRGGBB00 goes out as B, G, R and a
      // zero byte.
      const std::uint32_t c = i < paletteOrder.size() ? paletteOrder[i] : 0;
      out.push_back(static_cast<char>(c >> 8));
      out.push_back(static_cast<char>(c >> 16));
      out.push_back(static_cast<char>(c >> 24));
      out.push_back(0);
    }
  }
  for (int y = image.height - 1; y >= 0; --y) {
    const std::size_t start = out.size();
    for (int x = 0; x < image.width; ++x) {
      const std::uint8_t* p = image.At(x, y);
      switch (bitsPerPixel) {
        // The first pass entered every colour, so the map finds its index.
        case 8: out.push_back(static_cast<char>(palette[PackRgba(p[0], p[1], p[2], 0)])); break;
        // 5-5-5 with the top bit clear; pure red gives 31 << 10 = 0x7C00.
        case 16: Put16(out, ((p[0] >> 3) << 10) | ((p[1] >> 3) << 5) | (p[2] >> 3)); break;
        default:
          out.push_back(static_cast<char>(p[2]));
          out.push_back(static_cast<char>(p[1]));
          out.push_back(static_cast<char>(p[0]));
          if (bitsPerPixel == 32) out.push_back(static_cast<char>(p[3]));
      }
    }
    out.append(stride - (out.size() - start), '\0');
  }
  return out;
}

}  // namespace arvenor::picture
