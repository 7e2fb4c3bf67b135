// Decodes a picture through PictureDecoder and its helper process, the route the editor
// takes. The first byte picks the file's extension (DevIL picks its decoder by it):
// 0 DDS, 1 TGA, 2 BMP, 3 JPG. A DevIL crash or hang must come back as a status that is
// not Decoded; anything else that goes wrong in this process is a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz_support.h"
#include "picture/picture_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static arvenor::picture::PictureDecoder* const decoder = [] {
    arvenor::picture::PictureDecoderOptions options;
    const char* helper = std::getenv("ARVENOR_PICTURE_HELPER");
    options.helperPath = helper ? helper : ARVENOR_PICTURE_HELPER;
    options.timeLimit = std::chrono::milliseconds(3000);
    return new arvenor::picture::PictureDecoder(options);
  }();
  if (size == 0) return 0;
  static const char* const kNames[] = {"input.dds", "input.tga", "input.bmp", "input.jpg"};
  const std::string path = arvenor::fuzz::WriteInput(data + 1, size - 1, kNames[data[0] % 4]);
  const int level = (data[0] >> 2) % 4;
  const arvenor::picture::DecodedPicture picture = decoder->Decode(path, level);
  if (picture.status == arvenor::picture::PictureStatus::HelperUnavailable) {
    std::fprintf(stderr, "%s\n", picture.message.c_str());
    std::abort();
  }
  if (picture.ok()) {
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rgba.size() != static_cast<std::size_t>(picture.width) * picture.height * 4 ||
        picture.level != level || picture.level >= picture.mipLevels)
      std::abort();
  } else if (!picture.rgba.empty() || picture.message.empty()) {
    std::abort();
  }
  return 0;
}
