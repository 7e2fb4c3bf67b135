// gtrtool png: archives and loose pictures written as PNG files, upright with alpha,
// at a chosen mip level, with undecodable pictures and unknown names reported.
#include <gtest/gtest.h>
#include <png.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/commands.h"
#include "picture/picture_decoder.h"
#include "picture/picture_writer.h"
#include "support/archive_builder.h"
#include "support/png_reading.h"
#include "support/test_folder.h"

namespace arvenor {
namespace {

using arvenor::test::ReadPng;

using namespace picture;

// Exit status plus the captured output and error text.
struct Result {
  int status;
  std::string out, err;
};

// Hands the tool the picture helper path, the same one the fixture's decoder uses, so expected
// decodes come from the same code as the tool's.
Result RunTool(std::vector<std::string> args) {
  args.insert(args.begin(), "gtrtool");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  const int status = RunGtrTool(static_cast<int>(argv.size()), argv.data(), out, err, false,
                                ToolSetup{ARVENOR_PICTURE_HELPER});
  return {status, out.str(), err.str()};
}

// Four colours whose alphas differ (255, 128, 0, 255), so a lost or shifted alpha channel shows.
constexpr std::uint32_t kQuadrants[4] = {PackRgba(255, 0, 0, 255), PackRgba(0, 255, 0, 128),
                                         PackRgba(0, 0, 255, 0), PackRgba(255, 255, 0, 255)};

class PngCommandTest : public ::testing::Test {
 protected:
  test::TestFolder dir;
  PictureDecoder decoder{PictureDecoderOptions{.helperPath = ARVENOR_PICTURE_HELPER}};

  // What the picture decoder makes of `bytes` stored as `name`.
  RgbaImage Decoded(const std::string& name, const std::string& bytes) {
    // The ref- prefix keeps the reference copy apart from the tool's inputs and outputs.
    test::WriteFile(dir / ("ref-" + name), bytes);
    const DecodedPicture p = decoder.Decode(dir / ("ref-" + name));
    EXPECT_TRUE(p.ok()) << p.message;
    // Copies the decoded pixels into an RgbaImage so they compare directly with what ReadPng
    // returns.
    return RgbaImage{p.width, p.height, std::vector<std::uint8_t>(p.rgba.begin(), p.rgba.end())};
  }
};

TEST_F(PngCommandTest, EveryPictureOfAnArchiveUprightWithAlpha) {
  // 16 x 8, so each quadrant is 8 x 4 pixels.
  const RgbaImage q = MakeQuadrants(16, 8, kQuadrants);
  struct Case {
    std::string name, bytes;
    bool exact;  // the PNG equals the source pixels, not only their decode
  };
  // Lossy or converted formats are compared with the decoder's own output; both TGAs, bottom-up
  // and top-down, must match the source pixels exactly, which checks that each orientation comes
  // out upright.
  const std::vector<Case> cases = {
      {"DXT1.DDS", EncodeDDS(MakeQuadrants(16, 8, kQuadrants), DdsFormat::DXT1), false},
      {"ALPHA.DDS", EncodeDDS(q, DdsFormat::DXT5), false},
      {"BOTTOMUP.TGA", EncodeTGA(q, TgaOrigin::BottomLeft, false), true},
      {"TopDown.tga", EncodeTGA(q, TgaOrigin::TopLeft, true), true},
      {"PLAIN.BMP", EncodeBMP(q, 32), false},
      {"PHOTO.JPG", test::ReadFile(ARVENOR_SEEDS "/jpg").substr(1), false},  // the seed: a format byte, then a JPEG
  };
  std::vector<test::FixtureEntry> entries;
  for (const Case& c : cases) entries.push_back({.name = c.name, .content = c.bytes});
  // Not a picture: skipped without output or error.
  entries.push_back({.name = "NOTES.TXT", .content = "not a picture"});
  test::WriteFile(dir / "a.gtr", test::BuildArchive(entries));

  // With --json the tool writes one JSON object per line, each with a written key for a PNG it
  // made.
  const Result r = RunTool({"png", dir / "a.gtr", "-o", dir / "out", "--json"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::istringstream lines(r.out);
  std::string line;
  int objects = 0;
  while (std::getline(lines, line)) {
    const auto j = nlohmann::json::parse(line);
    EXPECT_TRUE(j.contains("written")) << line;
    ++objects;
  }
  EXPECT_EQ(objects, 6);  // the text entry is skipped without a word
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The PNG is named after the entry up to its first dot, keeping its case: TopDown.tga gives
    // TopDown.png.
    const std::string stem = c.name.substr(0, c.name.find('.'));
    const RgbaImage png = ReadPng(dir / ("out/" + stem + ".png"));
    const RgbaImage expected = c.exact ? q : Decoded(c.name, c.bytes);
    EXPECT_EQ(png.width, expected.width);
    EXPECT_EQ(png.height, expected.height);
    EXPECT_TRUE(png.rgba == expected.rgba);
  }
  // The quadrants of the DXT5 keep their place and their alpha.
  const RgbaImage alpha = ReadPng(dir / "out/ALPHA.png");
  // Checked first so the At calls below stay inside the image.
  ASSERT_EQ(alpha.width, 16);
  // Pixel (12, 1) lies in the top-right 8 x 4 quadrant, the green one at alpha 128; DXT5 stores
  // alpha interpolated, hence the tolerance of 2, while (3, 6) lies bottom-left, at alpha 0.
  EXPECT_EQ(alpha.At(12, 1)[1], 255);
  EXPECT_NEAR(alpha.At(12, 1)[3], 128, 2);
  EXPECT_EQ(alpha.At(3, 6)[3], 0);
}

TEST_F(PngCommandTest, NamedEntriesMipLevelsAndFailures) {
  // 256 x 128, so mip level 2 is a quarter each way: 64 x 32.
  const RgbaImage q = MakeQuadrants(256, 128, kQuadrants);
  std::string damaged = EncodeDDS(MakeQuadrants(8, 8, kQuadrants), DdsFormat::DXT1);
  // Bytes 12 to 15 and 16 to 19 become 00 20 00 00, little-endian 0x2000 = 8192; cutting the file
  // to 200 bytes then leaves far too little data for a picture that size.
  for (int i = 0; i < 4; ++i) damaged[12 + i] = damaged[16 + i] = static_cast<char>(i == 1 ? 0x20 : 0);  // 8192 x 8192
  damaged.resize(200);
  test::WriteFile(dir / "a.gtr", test::BuildArchive({{.name = "MIPS.DDS", .content = EncodeDDS(q, DdsFormat::DXT5, 0)},
                                                     {.name = "BROKEN.DDS", .content = damaged},
                                                     {.name = "SKY.TGA", .content = EncodeTGA(q, TgaOrigin::TopLeft, false)}}));

  // Named case-insensitively, at mip level 2.
  Result r = RunTool({"png", dir / "a.gtr", "mips.dds", "-o", dir / "one", "--mip", "2"});
  EXPECT_EQ(r.status, 0) << r.err;
  // Each PNG written is announced by its path on a line of its own.
  EXPECT_EQ(r.out, dir / "one/MIPS.png" + "\n");
  const RgbaImage level2 = ReadPng(dir / "one/MIPS.png");
  EXPECT_EQ(level2.width, 64);
  EXPECT_EQ(level2.height, 32);

  // A damaged picture is reported, the others are written.
  r = RunTool({"png", dir / "a.gtr", "-o", dir / "all"});
  // Status 1 for the broken picture, yet the other two pictures are still written.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("BROKEN.DDS: "), std::string::npos) << r.err;
  EXPECT_EQ(dir.Files("all"), (std::vector<std::string>{"MIPS.png", "SKY.png"})) << r.err;

  // An unknown name and a level the picture lacks.
  r = RunTool({"png", dir / "a.gtr", "NOPE.DDS", "SKY.TGA", "-o", dir / "some"});
  // The unknown name fails the run while the known name beside it is still converted.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("NOPE.DDS: no entry of that name"), std::string::npos) << r.err;
  EXPECT_EQ(dir.Files("some"), std::vector<std::string>{"SKY.png"});
  // SKY.TGA has a single level, so asking for level 1 fails.
  EXPECT_EQ(RunTool({"png", dir / "a.gtr", "SKY.TGA", "-o", dir / "x", "--mip", "1"}).status, 1);

  // A loose picture file; bad usage.
  test::WriteFile(dir / "loose.tga", EncodeTGA(q, TgaOrigin::BottomLeft, true));
  // A loose file, not an archive, is converted directly and its PNG named after the file's stem;
  // its bottom-left origin must come out upright.
  r = RunTool({"png", dir / "loose.tga", "-o", dir / "loose"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(ReadPng(dir / "loose/loose.png").rgba == q.rgba);
  // Leaving out -o is a usage error, as is a negative --mip.
  EXPECT_EQ(RunTool({"png", dir / "a.gtr"}).status, 2);
  EXPECT_EQ(RunTool({"png", dir / "a.gtr", "-o", dir / "y", "--mip", "-1"}).status, 2);
}

}  // namespace
}  // namespace arvenor
