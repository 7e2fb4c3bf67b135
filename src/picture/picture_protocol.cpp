/*
 * Validates the helper's fixed-size answers before the client uses any field. CheckResponse covers
 * the header of each answer, and CheckWritten covers the later word that the pixels are in the
 * shared block. Each returns an empty string when sound, or else a short phrase describing what
 * the helper sent.
 */
#include "picture/picture_protocol.h"

namespace arvenor::picture::protocol {

std::string CheckResponse(const ResponseHeader& h, std::uint64_t maxPixelBytes) {
  if (h.magic != kResponseMagic) return "a malformed answer";
  if (h.messageLength > kMaxMessageLength) return "an over-long message";
  const bool decoded = h.status == static_cast<std::int32_t>(PictureStatus::Decoded);
  if (!decoded && h.status != static_cast<std::int32_t>(PictureStatus::LoadFailed) &&
      h.status != static_cast<std::int32_t>(PictureStatus::NoSuchMipLevel) && h.status != kReady)
    return "an unknown status";
  // Every status other than Decoded, kReady included, must carry no pixels and a zero width and
  // height.
  if (!decoded) return h.pixelBytes == 0 && h.width == 0 && h.height == 0 ? "" : "pixels without a picture";
  if (h.width <= 0 || h.height <= 0 || h.level < 0 || h.level >= h.mipLevels) return "a malformed picture size";
  // Both dimensions are widened to 64 bits before multiplying, so 65535 x 65535 x 4 = 17179344900
  // does not wrap.
  const std::uint64_t expected = std::uint64_t(std::uint32_t(h.width)) * std::uint32_t(h.height) * 4;
  if (h.pixelBytes != expected || h.pixelBytes > maxPixelBytes) return "a malformed picture size";
  return "";
}

std::string CheckWritten(const WrittenHeader& w, const ResponseHeader& response, std::uint64_t blockSize) {
  if (w.magic != kWrittenMagic) return "a malformed answer";
  // A refusal carries no pixels, so any nonzero count makes it malformed.
  if (w.status == static_cast<std::int32_t>(PictureStatus::Refused)) return w.pixelBytes == 0 ? "" : "a malformed answer";
  if (w.status != static_cast<std::int32_t>(PictureStatus::Decoded)) return "an unknown status";
  const std::uint64_t row = std::uint64_t(std::uint32_t(response.width)) * 4;
  if (w.pixelBytes != response.pixelBytes || w.layout.stride != row || w.layout.rows != kTopRowFirst)
    return "a malformed picture layout";
  // The remaining space is found by subtraction after the offset test, so offset plus pixelBytes
  // never overflows: offset 4096 in an 8192-byte block leaves room for at most 4096 bytes.
  if (w.layout.offset > blockSize || blockSize - w.layout.offset < w.pixelBytes) return "pixels outside the block";
  return "";
}

}  // namespace arvenor::picture::protocol
