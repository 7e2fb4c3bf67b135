// The header checks in front of DevIL: sound files pass, files that promise more than
// they hold or more than the memory limit are refused.
#include <gtest/gtest.h>

#include "picture/header_check.h"
#include "picture/picture_writer.h"

namespace arvenor::picture {
namespace {

constexpr std::uint64_t kLimit = std::uint64_t{1} << 30;

std::string Check(const std::string& name, const std::string& bytes, std::uint64_t limit = kLimit) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  return CheckPictureHeader(name, data, std::min(bytes.size(), kPictureHeaderBytes), bytes.size(), limit);
}

void SetU16(std::string& bytes, std::size_t at, unsigned v) {
  bytes[at] = static_cast<char>(v & 0xFF);
  bytes[at + 1] = static_cast<char>(v >> 8);
}

void SetU32(std::string& bytes, std::size_t at, std::uint32_t v) {
  SetU16(bytes, at, v & 0xFFFF);
  SetU16(bytes, at + 2, v >> 16);
}

struct Sample {
  const char* name;
  std::string bytes;
};

std::vector<Sample> SoundFiles() {
  const RgbaImage image = MakePattern(20, 12);
  return {
      {"A.DDS", EncodeDDS(image, DdsFormat::DXT1, 0)},
      {"B.dds", EncodeDDS(image, DdsFormat::DXT3)},
      {"C.DDS", EncodeDDS(image, DdsFormat::DXT5, 3)},
      {"D.DDS", EncodeDDS(image, DdsFormat::RGBA32, 0)},
      {"E.TGA", EncodeTGA(image, TgaOrigin::BottomLeft, false)},
      {"F.tga", EncodeTGA(image, TgaOrigin::TopLeft, true)},
      {"G.BMP", EncodeBMP(image, 8)},
      {"H.BMP", EncodeBMP(image, 16)},
      {"I.BMP", EncodeBMP(image, 24)},
      {"J.bmp", EncodeBMP(image, 32)},
  };
}

TEST(HeaderCheck, SoundFilesPassAndCutFilesAreRefused) {
  for (const Sample& s : SoundFiles()) {
    SCOPED_TRACE(s.name);
    EXPECT_EQ(Check(s.name, s.bytes), "");
    // RLE data can be shorter than its pixels; only its worst case is bounded.
    if (std::string(s.name) == "F.tga") continue;
    const std::string cut = s.bytes.substr(0, s.bytes.size() - 1);
    EXPECT_NE(Check(s.name, cut).find("promises"), std::string::npos);
  }
}

TEST(HeaderCheck, EveryPrefixOfAFileIsCheckedSafely) {
  for (const Sample& s : SoundFiles())
    for (std::size_t n = 0; n <= std::min<std::size_t>(s.bytes.size(), 200); ++n) Check(s.name, s.bytes.substr(0, n));
}

TEST(HeaderCheck, DimensionsOverTheMemoryLimitAreRefused) {
  std::string dds = EncodeDDS(MakePattern(8, 8), DdsFormat::DXT1);
  SetU32(dds, 12, 65536);
  SetU32(dds, 16, 65536);
  std::string tga = EncodeTGA(MakePattern(4, 4), TgaOrigin::TopLeft, true);
  SetU16(tga, 12, 65535);
  SetU16(tga, 14, 65535);
  std::string bmp = EncodeBMP(MakePattern(4, 4), 24);
  SetU32(bmp, 18, 40000);
  SetU32(bmp, 22, static_cast<std::uint32_t>(-40000));  // top-down rows
  for (const Sample& s : {Sample{"A.DDS", dds}, Sample{"B.TGA", tga}, Sample{"C.BMP", bmp}}) {
    SCOPED_TRACE(s.name);
    EXPECT_NE(Check(s.name, s.bytes).find("memory"), std::string::npos);
  }
  // The bound follows the limit given.
  const std::string picture = EncodeTGA(MakePattern(64, 64), TgaOrigin::TopLeft, false);
  EXPECT_EQ(Check("P.TGA", picture, 64 * 64 * 8), "");
  EXPECT_NE(Check("P.TGA", picture, 64 * 64 * 8 - 1), "");
}

TEST(HeaderCheck, DamagedDdsOfTheFieldIsRefused) {
  std::string dds = EncodeDDS(MakePattern(8, 8), DdsFormat::DXT5);
  dds.resize(200);
  SetU32(dds, 12, 8192);
  SetU32(dds, 16, 8192);
  EXPECT_NE(Check("BROKEN.DDS", dds).find("promises"), std::string::npos);
  // Mip levels promised beyond the data.
  std::string mips = EncodeDDS(MakePattern(16, 16), DdsFormat::DXT1, 2);
  SetU32(mips, 28, 5);
  EXPECT_NE(Check("MIPS.DDS", mips), "");
}

TEST(HeaderCheck, OnlyTheFormatTheExtensionNamesIsChecked) {
  std::string dds = EncodeDDS(MakePattern(8, 8), DdsFormat::DXT1);
  dds.resize(150);
  EXPECT_NE(Check("X.DDS", dds), "");
  EXPECT_EQ(Check("X.JPG", dds), "");      // DevIL would not read it as DDS
  EXPECT_EQ(Check("X", dds), "");
  EXPECT_EQ(Check("DIR.DDS/X", dds), "");  // the dot belongs to a folder
  EXPECT_EQ(Check("X.DDS", "not a DDS at all"), "");  // DevIL reports that one itself
}

}  // namespace
}  // namespace arvenor::picture
