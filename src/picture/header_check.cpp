/*
 * Reads a file's first bytes and, choosing by its lowercased extension, parses a DDS, TGA or BMP
 * header. It refuses pictures whose decoded size, doubled, exceeds the memory limit, or whose
 * promised pixel data runs past the file's end. Each checker returns an empty text for headers it
 * does not recognise or cannot judge, leaving those to DevIL. CheckPictureFile gathers the size
 * and the head that CheckPictureHeader needs.
 */
#include "picture/header_check.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>

namespace arvenor::picture {

namespace {

// These read little-endian fields, as these headers store them.
std::uint32_t U16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }
std::uint32_t U32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}

std::string Extension(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::size_t dot = path.find_last_of('.');
  // A dot before the last separator belongs to a folder name, so "dir.x/file" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// Decoding holds the RGBA picture and at least one more copy of it.
std::string OverLimit(std::uint64_t width, std::uint64_t height, std::uint64_t memoryLimit) {
  // With a 1 GiB limit, 16384 × 16384 pixels need 2 GiB and are refused.
  if (width * height * 4 * 2 <= memoryLimit) return "";
  return "the picture's header claims " + std::to_string(width) + " x " + std::to_string(height) +
         " pixels, more than the decoder's memory allows";
}

std::string Truncated(std::uint64_t needed, std::uint64_t fileSize) {
  if (needed <= fileSize) return "";
  return "the picture's header promises " + std::to_string(needed) + " bytes but the file holds " +
         std::to_string(fileSize);
}

std::string CheckDDS(const std::uint8_t* h, std::size_t size, std::uint64_t fileSize, std::uint64_t limit) {
  // A head too short for the 128-byte header, or with another magic, is not judged here.
  if (size < 128 || U32(h) != 0x20534444) return "";  // "DDS "
  const std::uint64_t height = U32(h + 12), width = U32(h + 16);
  const std::uint32_t flags = U32(h + 8), mipCount = U32(h + 28);
  const std::uint32_t pfFlags = U32(h + 80), fourcc = U32(h + 84), bits = U32(h + 88);
  const std::uint32_t caps2 = U32(h + 112);
  if (width == 0 || height == 0 || U32(h + 24) > 1 || (caps2 & 0x200) != 0) return "";  // volumes, cube maps: DevIL decides
  if (std::string r = OverLimit(width, height, limit); !r.empty()) return r;
  std::uint64_t blockBytes = 0, pixelBits = 0;
  // Compressed data is sized in 4 × 4 blocks of 8 or 16 bytes and uncompressed data in whole bits
  // per pixel. Any other layout is left to DevIL.
  if (pfFlags & 0x4) {
    if (fourcc == 0x31545844) blockBytes = 8;  // DXT1
    else if (fourcc == 0x32545844 || fourcc == 0x33545844 || fourcc == 0x34545844 || fourcc == 0x35545844)
      blockBytes = 16;  // DXT2 to DXT5
    else return "";
  } else if (pfFlags & 0x40) {
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return "";
    pixelBits = bits;
  } else {
    return "";
  }
  // The mip count is used only when its header flag is set.
  std::uint64_t levels = (flags & 0x20000) && mipCount > 1 ? mipCount : 1;
  std::uint64_t needed = 128, w = width, h2 = height;
  for (std::uint64_t i = 0; i < levels; ++i) {
    // Each level's bytes are added while halving down to 1 × 1. For example, 256 × 256 DXT1 alone
    // needs 64 × 64 × 8 = 32768 bytes plus the 128 of the header. The break keeps an overlarge mip
    // count from adding more levels.
    needed += blockBytes ? ((w + 3) / 4) * ((h2 + 3) / 4) * blockBytes : (w * h2 * pixelBits) / 8;
    if (w == 1 && h2 == 1) break;
    w = std::max<std::uint64_t>(1, w / 2);
    h2 = std::max<std::uint64_t>(1, h2 / 2);
  }
  return Truncated(needed, fileSize);
}

std::string CheckTGA(const std::uint8_t* h, std::size_t size, std::uint64_t fileSize, std::uint64_t limit) {
  if (size < 18) return "";
  const std::uint32_t idLength = h[0], mapType = h[1], type = h[2];
  const std::uint64_t mapLength = U16(h + 5), mapBits = h[7];
  const std::uint64_t width = U16(h + 12), height = U16(h + 14), bits = h[16];
  if (mapType > 1 || (type != 1 && type != 2 && type != 3 && type != 9 && type != 10 && type != 11)) return "";
  if (bits != 8 && bits != 15 && bits != 16 && bits != 24 && bits != 32) return "";
  if (std::string r = OverLimit(width, height, limit); !r.empty()) return r;
  // Pixel data starts after the 18-byte header, the image ID and the colour map, whose size is
  // rounded up to whole bytes.
  const std::uint64_t start = 18 + idLength + (mapType ? (mapLength * mapBits + 7) / 8 : 0);
  const std::uint64_t bytesPerPixel = (bits + 7) / 8;
  const std::uint64_t pixels = width * height;
  // A run-length packet covers at most 128 pixels with at least 1 + bytesPerPixel bytes.
  const std::uint64_t data = type >= 9 ? (pixels + 127) / 128 * (1 + bytesPerPixel) : pixels * bytesPerPixel;
  // An uncompressed 100 × 100 picture of 24 bits needs 18 + 30000 bytes. For run-length data, only
  // the lower bound of 79 packets × 4 = 316 bytes is required.
  return Truncated(start + data, fileSize);
}

std::string CheckBMP(const std::uint8_t* h, std::size_t size, std::uint64_t fileSize, std::uint64_t limit) {
  if (size < 54 || h[0] != 'B' || h[1] != 'M') return "";
  const std::uint64_t offset = U32(h + 10);
  const std::uint32_t infoSize = U32(h + 14);
  if (infoSize < 40) return "";
  const auto width = static_cast<std::int32_t>(U32(h + 18));
  const auto height = static_cast<std::int32_t>(U32(h + 22));
  const std::uint32_t bits = U16(h + 28), compression = U32(h + 30);
  // A negative height marks rows stored top-down, so magnitudes are used; negating in 64 bits
  // keeps INT32_MIN from overflowing.
  const std::uint64_t w = width < 0 ? 0 - static_cast<std::int64_t>(width) : width;
  const std::uint64_t hh = height < 0 ? 0 - static_cast<std::int64_t>(height) : height;
  if (std::string r = OverLimit(w, hh, limit); !r.empty()) return r;
  // An offset past the end is refused before the format is looked at.
  if (offset > fileSize) return Truncated(offset, fileSize);
  if (compression != 0 || (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)) return "";
  // Rows are padded to 4 bytes: 10 pixels at 24 bits give 240 bits, which round to 32 bytes.
  const std::uint64_t stride = (w * bits + 31) / 32 * 4;
  return Truncated(offset + stride * hh, fileSize);
}

}  // namespace

std::string CheckPictureHeader(const std::string& path, const std::uint8_t* head, std::size_t headSize,
                               std::uint64_t fileSize, std::uint64_t memoryLimit) {
  const std::string ext = Extension(path);
  if (ext == "dds") return CheckDDS(head, headSize, fileSize, memoryLimit);
  if (ext == "tga" || ext == "vda" || ext == "icb" || ext == "vst") return CheckTGA(head, headSize, fileSize, memoryLimit);
  if (ext == "bmp" || ext == "dib") return CheckBMP(head, headSize, fileSize, memoryLimit);
  return "";
}

std::string CheckPictureFile(const std::string& path, std::uint64_t memoryLimit) {
  // Opening at the end lets tellg give the file's size.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return "";
  const std::streamoff end = in.tellg();
  if (end < 0) return "";
  in.seekg(0);
  std::uint8_t head[kPictureHeaderBytes];
  // A file shorter than the buffer gives a shorter head, and checkers that need more bytes then
  // pass it.
  const std::size_t want = std::min<std::uint64_t>(sizeof head, static_cast<std::uint64_t>(end));
  if (!in.read(reinterpret_cast<char*>(head), static_cast<std::streamsize>(want))) return "";
  return CheckPictureHeader(path, head, want, static_cast<std::uint64_t>(end), memoryLimit);
}

}  // namespace arvenor::picture
