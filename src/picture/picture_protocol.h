// The messages between PictureDecoder and its helper, over one stream socket (the
// helper's stdin and stdout). Both ends are the same build on the same machine, so the
// records travel in the machine's own byte order.
//
//   helper → client, once at start:  ResponseHeader with status kReady and the query
//                                    values of a freshly created image.
//   client → helper, per picture:    RequestHeader, then pathLength bytes of the path;
//                                    for a picture in memory (source kFromBytes) the
//                                    path is a file-name extension naming the kind of
//                                    picture (may be empty), followed by dataLength
//                                    bytes of the picture's file content.
//   helper → client, per picture:    ResponseHeader, then messageLength bytes of text.
//   when pixelBytes > 0:
//     client → helper:               BlockHeader with a shared memory block of at least
//                                    pixelBytes bytes attached (a memfd passed with
//                                    SCM_RIGHTS). The client made the block and sealed
//                                    its size, so the helper can neither shrink it under
//                                    the client's mapping nor grow it.
//     helper → client:               WrittenHeader once the RGBA pixels are in the block,
//                                    laid out as its PixelLayout says. The client then
//                                    uses the block's pixels in place.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "picture/picture_decoder.h"

namespace arvenor::picture::protocol {

constexpr std::uint32_t kRequestMagic = 0x51525041;   // "APRQ"
constexpr std::uint32_t kResponseMagic = 0x53525041;  // "APRS"
constexpr std::uint32_t kMaxPathLength = 65536;
constexpr std::uint64_t kMaxDataLength = std::uint64_t{1} << 30;
constexpr std::uint32_t kFromFile = 0;
constexpr std::uint32_t kFromBytes = 1;
constexpr std::uint32_t kMaxMessageLength = 4096;
constexpr std::int32_t kReady = 100;
constexpr std::uint32_t kBlockMagic = 0x4B425041;    // "APBK"
constexpr std::uint32_t kWrittenMagic = 0x57505041;  // "APPW"
constexpr std::uint32_t kTopRowFirst = 0;

// Fault switches for tests; the helper honours them only when the environment variable
// below is set to 1 in its environment.
constexpr const char* kTestFaultsVariable = "ARVENOR_PICTURE_TEST_FAULTS";
// With the switch on, a file whose bytes begin with one of these crashes or hangs the helper.
constexpr const char kCrashMarker[] = "ARVENOR-TEST-CRASH";
constexpr const char kHangMarker[] = "ARVENOR-TEST-HANG";

struct RequestHeader {
  std::uint32_t magic = kRequestMagic;
  std::int32_t level = 0;
  std::uint32_t pathLength = 0;
  std::uint32_t source = kFromFile;
  std::uint64_t dataLength = 0;  // kFromBytes only
};

struct ResponseHeader {
  std::uint32_t magic = kResponseMagic;
  std::int32_t status = 0;  // a PictureStatus, or kReady
  std::int32_t ilError = 0;
  std::int32_t query[7] = {};  // format, type, sizeOfData, height, width, bpp, numMipmaps
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t mipLevels = 0;
  std::int32_t level = 0;
  std::uint32_t messageLength = 0;
  std::uint32_t reserved = 0;
  std::uint64_t pixelBytes = 0;
};

// Where the pixels lie in the shared block.
struct PixelLayout {
  std::uint64_t offset = 0;           // of the first row's first byte
  std::uint32_t stride = 0;           // bytes from one row to the next
  std::uint32_t rows = kTopRowFirst;  // the order of the rows
};

struct BlockHeader {
  std::uint32_t magic = kBlockMagic;
  std::uint32_t reserved = 0;
  std::uint64_t size = 0;  // bytes of the block
};

struct WrittenHeader {
  std::uint32_t magic = kWrittenMagic;
  // Decoded, or Refused when the block could not be mapped within the memory limit.
  std::int32_t status = 0;
  PixelLayout layout;
  std::uint64_t pixelBytes = 0;
};

static_assert(std::is_trivially_copyable_v<RequestHeader> && sizeof(RequestHeader) == 24);
static_assert(std::is_trivially_copyable_v<ResponseHeader> && sizeof(ResponseHeader) == 72);
static_assert(std::is_trivially_copyable_v<PixelLayout> && sizeof(PixelLayout) == 16);
static_assert(std::is_trivially_copyable_v<BlockHeader> && sizeof(BlockHeader) == 16);
static_assert(std::is_trivially_copyable_v<WrittenHeader> && sizeof(WrittenHeader) == 32);

inline void StoreQuery(const PictureQuery& q, ResponseHeader& h) {
  const std::int32_t values[7] = {q.format, q.type, q.sizeOfData, q.height, q.width, q.bpp, q.numMipmaps};
  for (int i = 0; i < 7; ++i) h.query[i] = values[i];
}

inline PictureQuery LoadQuery(const ResponseHeader& h) {
  return {h.query[0], h.query[1], h.query[2], h.query[3], h.query[4], h.query[5], h.query[6]};
}

// Checks a response from the helper before anything of it is used; empty when sound.
std::string CheckResponse(const ResponseHeader& h, std::uint64_t maxPixelBytes);
// Checks the helper's word that the pixels of `response` are in a block of `blockSize`
// bytes; empty when the pixels lie within the block, top row first, rows packed.
std::string CheckWritten(const WrittenHeader& w, const ResponseHeader& response, std::uint64_t blockSize);

}  // namespace arvenor::picture::protocol
