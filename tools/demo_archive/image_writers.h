// Small writers for the demo's pictures: DDS with DXT1 or DXT5 blocks (and all mip
// levels), uncompressed 32-bit TGA, and classic 24-bit BMP.
#pragma once

#include <QImage>
#include <string>

namespace arvenor::demo {

enum class DxtFormat { DXT1, DXT5 };

// `image` is taken as ARGB32; width and height are multiples of 4.
std::string EncodeDDS(const QImage& image, DxtFormat format);
// Top-left origin, 8 alpha bits, BGRA pixels.
std::string EncodeTGA(const QImage& image);
// 40-byte info header, BI_RGB, 24 bits, rows bottom-up.
std::string EncodeBMP(const QImage& image);

}  // namespace arvenor::demo
