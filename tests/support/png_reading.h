// Reads a PNG file back for comparison, through libpng's simplified interface.
#pragma once

#include <png.h>

#include <string>

#include "picture/picture_writer.h"

namespace arvenor::test {

// The PNG file's pixels as 8-bit RGBA, top row first; empty when it cannot be read.
inline picture::RgbaImage ReadPng(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  picture::RgbaImage out;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
  image.format = PNG_FORMAT_RGBA;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) return {};
  return out;
}

}  // namespace arvenor::test
