// gtrtool render: a model drawn without a display into a PNG file, as the editor's
// model view draws it; textures found beside a model file or among an archive's
// entries; the camera's options; a model that does not decode; bad usage.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "cli/commands.h"
#include "model/gmt100.h"
#include "picture/picture_writer.h"
#include "support/archive_builder.h"
#include "support/png_reading.h"
#include "support/textured_models.h"
#include "support/test_folder.h"

namespace arvenor {
namespace {

using arvenor::test::ReadPng;

using namespace picture;

struct Result {
  int status;
  std::string out, err;
};

Result RunTool(std::vector<std::string> args) {
  args.insert(args.begin(), "gtrtool");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  const int status = RunGtrTool(static_cast<int>(argv.size()), argv.data(), out, err, false,
                                ToolSetup{ARVENOR_PICTURE_HELPER});
  return {status, out.str(), err.str()};
}

using Rgb = std::array<int, 3>;
constexpr Rgb kClearColour = {51, 51, 102};
constexpr std::uint32_t kQuadrants[4] = {PackRgba(255, 0, 0, 255), PackRgba(0, 255, 0, 255),
                                         PackRgba(0, 0, 255, 255), PackRgba(255, 255, 0, 255)};
constexpr Rgb kQuadrantColours[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};

Rgb At(const RgbaImage& image, int x, int y) {
  const std::uint8_t* p = image.At(x, y);
  return {p[0], p[1], p[2]};
}

bool Near(const Rgb& a, const Rgb& b, int tolerance = 3) {
  for (int k = 0; k < 3; ++k)
    if (std::abs(a[k] - b[k]) > tolerance) return false;
  return true;
}

std::string Text(const Rgb& c) {
  return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]);
}

class RenderCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // No display of any kind: the drawing must not need one.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
  }

  test::TestFolder dir;
};

// Seen straight on from 4 units away, the cube's front side spans 160 of 200 pixels
// around the centre; its four quadrants show the texture's four colours.
TEST_F(RenderCommandTest, FrontOfATexturedCubeFromAModelFileAndFromAnArchive) {
  ASSERT_EQ(std::getenv("DISPLAY"), nullptr);
  const std::string texture = EncodeDDS(MakeQuadrants(64, 64, kQuadrants), DdsFormat::RGBA32);
  const std::string cube = BuildGMT100(test::TexturedCube({MakeBitmap("Quads.tga")}));
  // A model file with its texture beside it, and an archive holding both; the stored
  // names differ in case from the one the model asks for.
  test::WriteFile(dir / "CUBE.GMT", cube);
  test::WriteFile(dir / "QUADS.DDS", texture);
  test::WriteFile(dir / "cubes.gtr", test::BuildArchive({{.name = "quads.DDS", .content = texture},
                                                         {.name = "CUBE.GMT", .content = cube}}));
  const std::vector<std::string> camera = {"--size", "200x200", "--yaw", "0", "--pitch", "0", "--distance", "4"};
  struct Case {
    std::vector<std::string> source;
    std::string png;
  };
  for (const Case& c : {Case{{dir / "CUBE.GMT"}, dir / "file.png"}, Case{{dir / "cubes.gtr", "cube.gmt"}, dir / "entry.png"}}) {
    std::vector<std::string> args = {"render"};
    args.insert(args.end(), c.source.begin(), c.source.end());
    args.insert(args.end(), {"-o", c.png});
    args.insert(args.end(), camera.begin(), camera.end());
    const Result r = RunTool(args);
    SCOPED_TRACE(c.png);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.png + "\n");
    const RgbaImage image = ReadPng(c.png);
    ASSERT_EQ(image.width, 200);
    ASSERT_EQ(image.height, 200);
    const int points[4][2] = {{60, 60}, {140, 60}, {60, 140}, {140, 140}};
    for (int q = 0; q < 4; ++q)
      EXPECT_TRUE(Near(At(image, points[q][0], points[q][1]), kQuadrantColours[q]))
          << "quadrant " << q << ": " << Text(At(image, points[q][0], points[q][1]));
    // Outside the cube: the clear colour, opaque.
    for (const auto& p : {std::array<int, 2>{5, 5}, {195, 100}, {100, 195}}) {
      EXPECT_TRUE(Near(At(image, p[0], p[1]), kClearColour)) << Text(At(image, p[0], p[1]));
      EXPECT_EQ(image.At(p[0], p[1])[3], 255);
    }
    // The side's edges, 80 pixels from the centre.
    EXPECT_TRUE(Near(At(image, 100, 17), kClearColour));
    EXPECT_FALSE(Near(At(image, 100, 23), kClearColour));
  }
}

TEST_F(RenderCommandTest, InitialCameraAndNameOfThePicture) {
  test::WriteFile(dir / "CUBE.GMT", BuildGMT100(test::TexturedCube({})));
  // The editor's starting camera, 800 x 600, NAME.png in the current folder.
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  const Result r = RunTool({"render", dir / "CUBE.GMT"});
  std::filesystem::current_path(before);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "CUBE.png\n");
  const RgbaImage image = ReadPng(dir / "CUBE.png");
  ASSERT_EQ(image.width, 800);
  ASSERT_EQ(image.height, 600);
  // Untextured and lit from the eye: near white in the middle, turned so that the
  // cube's top is seen above its two front sides, the clear colour at the corners.
  const Rgb centre = At(image, 400, 300);
  EXPECT_GT(centre[0], 150) << Text(centre);
  EXPECT_EQ(centre[0], centre[2]) << Text(centre);
  EXPECT_TRUE(Near(At(image, 2, 2), kClearColour));
  EXPECT_TRUE(Near(At(image, 797, 597), kClearColour));
}

TEST_F(RenderCommandTest, FrameBringsALargeModelIntoSight) {
  test::WriteFile(dir / "BIG.GMT", BuildGMT100(test::TexturedCube({}, 40)));
  const auto drawn = [](const RgbaImage& image, bool border) {
    int n = 0;
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x) {
        const bool edge = x == 0 || y == 0 || x == image.width - 1 || y == image.height - 1;
        if (edge == border && !Near(At(image, x, y), kClearColour)) ++n;
      }
    return n;
  };
  // From the starting distance the eye is inside the cube: its sides fill the picture.
  ASSERT_EQ(RunTool({"render", dir / "BIG.GMT", "-o", dir / "near.png", "--size", "160x120"}).status, 0);
  EXPECT_GT(drawn(ReadPng(dir / "near.png"), true), 0);
  for (const std::string size : {"160x120", "90x160"}) {
    SCOPED_TRACE(size);
    const Result r = RunTool({"render", dir / "BIG.GMT", "-o", dir / "framed.png", "--size", size, "--frame"});
    ASSERT_EQ(r.status, 0) << r.err;
    const RgbaImage framed = ReadPng(dir / "framed.png");
    EXPECT_EQ(drawn(framed, true), 0);  // nothing touches the border
    // ... and the cube fills a good part of the picture.
    EXPECT_GT(drawn(framed, false), framed.width * framed.height / 4);
  }
}

TEST_F(RenderCommandTest, ModelThatDoesNotDecode) {
  test::WriteFile(dir / "BAD.GMT", std::string(400, '\x7f'));  // every offset points far past the end
  test::WriteFile(dir / "bad.gtr", test::BuildArchive({{.name = "BAD.GMT", .content = std::string(400, '\x7f')}}));
  for (const std::vector<std::string>& source : {std::vector<std::string>{dir / "BAD.GMT"}, {dir / "bad.gtr", "BAD.GMT"}}) {
    std::vector<std::string> args = {"render"};
    args.insert(args.end(), source.begin(), source.end());
    args.insert(args.end(), {"-o", dir / "bad.png"});
    const Result r = RunTool(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind(kGMTDecoderErrorPrefix, 0), 0u) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "bad.png"));
  }
  // Nothing to decode: a missing file, a missing entry.
  EXPECT_EQ(RunTool({"render", dir / "MISSING.GMT"}).status, 1);
  const Result r = RunTool({"render", dir / "bad.gtr", "NOPE.GMT"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("NOPE.GMT"), std::string::npos) << r.err;
}

TEST_F(RenderCommandTest, BadUsage) {
  test::WriteFile(dir / "CUBE.GMT", BuildGMT100(test::TexturedCube({})));
  test::WriteFile(dir / "cubes.gtr", test::BuildArchive({{.name = "CUBE.GMT", .content = BuildGMT100(test::TexturedCube({}))}}));
  const std::string model = dir / "CUBE.GMT";
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"render"},
           {"render", model, "--size", "800"},
           {"render", model, "--size", "0x600"},
           {"render", model, "--size", "800x-6"},
           {"render", model, "--size", "20000x10"},
           {"render", model, "--yaw", "left"},
           {"render", model, "--distance", "5", "--frame"},
           {"render", dir / "cubes.gtr"},       // an archive without its entry
           {"render", model, "CUBE.GMT"}}) {  // an entry of a model file
    std::string line;
    for (const std::string& a : args) line += a + " ";
    SCOPED_TRACE(line);
    const Result r = RunTool(args);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err, "");
  }
  EXPECT_TRUE(dir.Files().size() == 2);  // no picture was written
}

}  // namespace
}  // namespace arvenor
