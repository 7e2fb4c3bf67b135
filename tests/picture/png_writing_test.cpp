// PNG files of decoded pictures: written whole under their name, also when several
// threads write the same name at once; the names they get; the decoders of threads
// that decode in parallel.
#include <gtest/gtest.h>
#include <png.h>

#include <thread>
#include <vector>

#include "picture/png_export.h"
#include "picture/png_file.h"
#include "picture/picture_writer.h"
#include "support/archive_builder.h"
#include "support/png_reading.h"
#include "support/test_folder.h"

namespace arvenor::picture {
namespace {

using arvenor::test::ReadPng;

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

TEST(PngExportTest, PictureNamesAndTheirPngNames) {
  for (const char* name : {"a.dds", "B.TGA", "c.Bmp", "d.jpg", "e.JPEG", "f.png"}) EXPECT_TRUE(IsPictureName(name)) << name;
  for (const char* name : {"model.gmt", "dds", "x.dds.txt", "folder.dds/file", ""}) EXPECT_FALSE(IsPictureName(name)) << name;
  EXPECT_EQ(PngNameOf("Sky.Tga"), "Sky.png");
  EXPECT_EQ(PngNameOf("two.dots.dds"), "two.dots.png");
  EXPECT_EQ(PngNameOf("none"), "none.png");
}

// The helper of a decoder is stopped when the thread that started it ends, so a
// thread never gets a decoder that another thread started.
TEST(PngExportTest, EveryThreadDecodesWithADecoderOfItsOwn) {
  test::TestFolder dir;
  const std::string picture = dir / "q.tga";
  const std::uint32_t colours[4] = {PackRgba(1, 2, 3, 4), PackRgba(5, 6, 7, 8), PackRgba(9, 10, 11, 12),
                                    PackRgba(13, 14, 15, 16)};
  test::WriteFile(picture, EncodeTGA(MakeQuadrants(8, 8, colours), TgaOrigin::BottomLeft, false));
  DecoderPool pool(PictureDecoderOptions{.helperPath = ARVENOR_PICTURE_HELPER});
  const auto use = [&] {
    return pool.With([&](PictureDecoder& d) {
      EXPECT_TRUE(d.Decode(picture).ok());
      return std::make_pair(&d, d.helperId());
    });
  };
  const auto first = use();
  std::pair<PictureDecoder*, long> other{};
  std::thread([&] { other = use(); }).join();
  EXPECT_NE(other.first, first.first);
  EXPECT_NE(other.second, first.second);
  // The same thread again: its own decoder, its helper still running.
  EXPECT_EQ(use(), first);
}

}  // namespace
}  // namespace arvenor::picture
