#include "picture/picture_protocol.h"

namespace arvenor::picture::protocol {

std::string CheckResponse(const ResponseHeader& h, std::uint64_t maxPixelBytes) {
  if (h.magic != kResponseMagic) return "a malformed answer";
  if (h.messageLength > kMaxMessageLength) return "an over-long message";
  const bool decoded = h.status == static_cast<std::int32_t>(PictureStatus::Decoded);
  if (!decoded && h.status != static_cast<std::int32_t>(PictureStatus::LoadFailed) &&
      h.status != static_cast<std::int32_t>(PictureStatus::NoSuchMipLevel) && h.status != kReady)
    return "an unknown status";
  if (!decoded) return h.pixelBytes == 0 && h.width == 0 && h.height == 0 ? "" : "pixels without a picture";
  if (h.width <= 0 || h.height <= 0 || h.level < 0 || h.level >= h.mipLevels) return "a malformed picture size";
  const std::uint64_t expected = std::uint64_t(std::uint32_t(h.width)) * std::uint32_t(h.height) * 4;
  if (h.pixelBytes != expected || h.pixelBytes > maxPixelBytes) return "a malformed picture size";
  return "";
}

}  // namespace arvenor::picture::protocol
