// The environment picture of the model view (resources/environment.bmp), built into
// the program: a 256 x 256 BMP file of a night sky above a black tree line.
#pragma once

#include <span>

namespace arvenor {

// The bytes of the BMP file.
std::span<const unsigned char> EnvironmentPicture();

}  // namespace arvenor
