#include "picture/picture_decoder.h"

namespace arvenor::picture {

const char* PictureStatusName(PictureStatus status) {
  switch (status) {
    case PictureStatus::Decoded: return "decoded";
    case PictureStatus::LoadFailed: return "load failed";
    case PictureStatus::NoSuchMipLevel: return "no such mip level";
    case PictureStatus::Refused: return "refused";
    case PictureStatus::Crashed: return "crashed";
    case PictureStatus::TimedOut: return "timed out";
    case PictureStatus::HelperUnavailable: return "helper unavailable";
  }
  return "unknown";
}

}  // namespace arvenor::picture
