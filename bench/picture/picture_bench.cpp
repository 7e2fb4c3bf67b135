// Decoding a 4096 × 4096 DXT5 DDS with 13 mip levels through PictureDecoder (helper
// already running, pixels in the shared block it wrote them to), against DevIL's decode alone in this
// process (ilLoadImage, ilConvertImage to RGBA, ilCopyPixels), measured in the same run,
// taking turns.
//
// Usage: picture_bench [size] [rounds]
#include <IL/il.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "picture/picture_decoder.h"
#include "picture/picture_writer.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// DevIL alone: the picture's RGBA pixels in a buffer of ours (or left in DevIL's image
// when `pixels` is null).
bool DevilDecode(const std::string& path, std::vector<std::uint8_t>* pixels) {
  ILuint image = 0;
  ilGenImages(1, &image);
  ilBindImage(image);
  ilLoadImage(path.c_str());
  bool ok = ilGetError() == IL_NO_ERROR && ilConvertImage(IL_RGBA, IL_UNSIGNED_BYTE);
  if (ok && pixels) {
    const ILuint w = static_cast<ILuint>(ilGetInteger(IL_IMAGE_WIDTH));
    const ILuint h = static_cast<ILuint>(ilGetInteger(IL_IMAGE_HEIGHT));
    pixels->resize(std::size_t{w} * h * 4);
    ok = ilCopyPixels(0, 0, 0, w, h, 1, IL_RGBA, IL_UNSIGNED_BYTE, pixels->data()) != 0;
  }
  ilDeleteImages(1, &image);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const int size = argc > 1 ? std::atoi(argv[1]) : 4096;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 9;
  if (size < 4 || rounds <= 0) {
    std::fprintf(stderr, "usage: picture_bench [size] [rounds]\n");
    return 2;
  }
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("arvenor-picture-bench-" + std::to_string(Clock::now().time_since_epoch().count()));
  fs::create_directories(dir);
  const std::string path = (dir / "BENCH.DDS").string();
  {
    const std::string dds = arvenor::picture::EncodeDDS(arvenor::picture::MakePattern(size, size),
                                                        arvenor::picture::DdsFormat::DXT5, 0);
    std::ofstream(path, std::ios::binary).write(dds.data(), static_cast<std::streamsize>(dds.size()));
  }

  ilInit();
  arvenor::picture::PictureDecoderOptions options;
  options.helperPath = argc > 3 ? argv[3] : ARVENOR_PICTURE_HELPER;
  arvenor::picture::PictureDecoder decoder(options);

  // Warm the page cache and start the helper, then measure.
  std::vector<std::uint8_t> pixels;
  if (!DevilDecode(path, &pixels)) return 1;
  arvenor::picture::DecodedPicture first = decoder.Decode(path);
  if (!first.ok() || !std::equal(first.rgba.begin(), first.rgba.end(), pixels.begin(), pixels.end())) {
    std::fprintf(stderr, "the decoder's picture differs from DevIL's: %s\n", first.message.c_str());
    return 1;
  }
  std::printf("picture: %d x %d DXT5, %d mip levels, %ju bytes\n", first.width, first.height, first.mipLevels,
              static_cast<std::uintmax_t>(fs::file_size(path)));

  std::vector<double> devil, devilNoCopy, helper;
  volatile std::uint8_t sink = 0;
  for (int i = 0; i < rounds; ++i) {
    {
      std::vector<std::uint8_t> out;
      const auto start = Clock::now();
      DevilDecode(path, &out);
      devil.push_back(Ms(start));
      sink = sink + out[out.size() / 2];
    }
    {
      const auto start = Clock::now();
      DevilDecode(path, nullptr);
      devilNoCopy.push_back(Ms(start));
    }
    {
      const auto start = Clock::now();
      const arvenor::picture::DecodedPicture p = decoder.Decode(path);
      helper.push_back(Ms(start));
      if (!p.ok()) return 1;
      sink = sink + p.rgba[p.rgba.size() / 2];
    }
  }
  const double d = Median(devil), n = Median(devilNoCopy), h = Median(helper);
  std::printf("DevIL in process (load, convert, copy):  %8.1f ms (median of %d)\n", d, rounds);
  std::printf("DevIL in process (load, convert only):   %8.1f ms (median of %d)\n", n, rounds);
  std::printf("PictureDecoder through the helper:       %8.1f ms (median of %d)\n", h, rounds);
  std::printf("ratio: %.2fx against load, convert, copy (target: at most 1.5x); %.2fx against load and convert only\n",
              h / d, h / n);
  fs::remove_all(dir);
  return 0;
}
