// Writing pictures as PNG files (libpng): 8-bit RGBA, alpha kept.
#pragma once

#include <cstdint>
#include <string>

namespace arvenor::picture {

// Writes `width` × `height` RGBA pixels (top row first) to `path` as a PNG file,
// through a temporary file in the same folder that replaces `path` only once it is
// complete. Returns an empty text, or why the file could not be written.
std::string WritePngFile(const std::string& path, const std::uint8_t* rgba, int width, int height);

}  // namespace arvenor::picture
