// Writers of small DDS, TGA and BMP files from RGBA pixels, for fixtures, fuzz seeds
// and benchmarks. No dependency beyond the standard library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace arvenor::picture {

// 8-bit RGBA pixels, top row first.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;

  std::uint8_t* At(int x, int y) { return rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4; }
  const std::uint8_t* At(int x, int y) const {
    return rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4;
  }
};

// A picture of four flat quadrants: top-left, top-right, bottom-left, bottom-right.
RgbaImage MakeQuadrants(int width, int height, const std::uint32_t colours[4]);
// A smooth pattern with varied colours and alpha (for benchmarks and seeds).
RgbaImage MakePattern(int width, int height);
// Half the size (at least 1 × 1), each pixel the mean of a 2 × 2 block.
RgbaImage HalfSize(const RgbaImage& image);
// RGBA as 0xRRGGBBAA.
constexpr std::uint32_t PackRgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  return (std::uint32_t{r} << 24) | (std::uint32_t{g} << 16) | (std::uint32_t{b} << 8) | a;
}

enum class DdsFormat { DXT1, DXT3, DXT5, RGBA32 };
// `mipLevels` levels (0: the full chain down to 1 × 1), each half the size of the last.
std::string EncodeDDS(const RgbaImage& image, DdsFormat format, int mipLevels = 1);
// Number of levels of a full chain down to 1 × 1.
int FullMipChain(int width, int height);

enum class TgaOrigin { BottomLeft, TopLeft };
// 32-bit BGRA true colour, raw (type 2) or run-length encoded (type 10).
std::string EncodeTGA(const RgbaImage& image, TgaOrigin origin, bool rle);

// Classic BMP with a 40-byte header, BI_RGB, rows bottom-up. 8 bits: a palette of the
// picture's colours (at most 256); 16 bits: 5-5-5; 24 and 32 bits: BGR(A).
std::string EncodeBMP(const RgbaImage& image, int bitsPerPixel);

}  // namespace arvenor::picture
