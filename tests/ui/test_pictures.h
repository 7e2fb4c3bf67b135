// The picture decoding of the GUI tests: the helper program of this build.
#pragma once

#include "picture/picture_decoder.h"

namespace arvenor::test {

inline picture::PictureDecoderOptions TestPictures() {
  picture::PictureDecoderOptions options;
  options.helperPath = ARVENOR_PICTURE_HELPER;
  return options;
}

}  // namespace arvenor::test
