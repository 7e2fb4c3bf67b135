// PNG files of decoded pictures: written whole under their name, also when several
// threads write the same name at once.
#include <gtest/gtest.h>
#include <png.h>

#include <thread>
#include <vector>

#include "picture/png_file.h"
#include "picture/picture_writer.h"
#include "support/test_folder.h"

namespace arvenor::picture {
namespace {

// Uses libpng's simplified API and asks for RGBA output, so PNG_IMAGE_SIZE is width * height * 4.
// Any failure returns an empty image with width 0.
RgbaImage ReadPng(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  RgbaImage out;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
  image.format = PNG_FORMAT_RGBA;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) return {};
  return out;
}

// Four threads each write the same name 25 times, and no write may report an error. The colours
// scale with 60 * i, so the pictures differ and exactly one match shows the file is one writer's
// whole picture. Only that file may be left in the folder.
TEST(PngFileTest, WritersOfOneNameAtOnceEachWriteAWholeFile) {
  test::TestFolder dir;
  const std::string target = dir / "SHARED.png";
  constexpr int kWriters = 4;
  std::vector<RgbaImage> pictures;
  for (int i = 0; i < kWriters; ++i) {
    const std::uint8_t v = static_cast<std::uint8_t>(60 * i);
    const std::uint32_t colours[4] = {PackRgba(v, 0, 0, 255), PackRgba(0, v, 0, 128), PackRgba(0, 0, v, 0),
                                      PackRgba(v, v, 0, 255)};
    pictures.push_back(MakeQuadrants(64, 32, colours));
  }
  std::vector<std::vector<std::string>> errors(kWriters);
  std::vector<std::thread> writers;
  for (int i = 0; i < kWriters; ++i) {
    // i is captured by value so that each thread keeps its own index.
    writers.emplace_back([&, i] {
      for (int round = 0; round < 25; ++round) {
        const std::string error = WritePngFile(target, pictures[i].rgba.data(), 64, 32);
        if (!error.empty()) errors[i].push_back(error);
      }
    });
  }
  for (std::thread& t : writers) t.join();
  for (int i = 0; i < kWriters; ++i) EXPECT_EQ(errors[i], std::vector<std::string>{}) << "writer " << i;
  // One writer's picture, whole, and no temporary file left behind.
  const RgbaImage written = ReadPng(target);
  int matches = 0;
  for (const RgbaImage& p : pictures) matches += written.rgba == p.rgba ? 1 : 0;
  EXPECT_EQ(matches, 1);
  EXPECT_EQ(dir.Files(), std::vector<std::string>{"SHARED.png"});
}

}  // namespace
}  // namespace arvenor::picture
