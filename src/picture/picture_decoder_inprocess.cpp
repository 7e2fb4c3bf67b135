// PictureDecoder where there is no helper process (Windows): DevIL runs in this process,
// after the same header checks. A DevIL crash is not contained here.
#include <IL/il.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "picture/devil_decode.h"
#include "picture/header_check.h"
#include "picture/picture_decoder.h"

namespace arvenor::picture {

struct PictureDecoder::Impl {
  PictureDecoderOptions options;
  // Query values of a freshly created DevIL image, taken once at construction; Refused results
  // report these because no load ran.
  PictureQuery fresh;
};

namespace {
// DevIL has one current image for the whole process.
std::mutex& DevilLock() {
  static std::mutex lock;
  return lock;
}
}  // namespace

std::string DefaultPictureHelperPath() { return ""; }

PictureDecoder::PictureDecoder(PictureDecoderOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
  // ilInit and the fresh query run under the process-wide DevIL lock, like every other DevIL call
  // in this file.
  std::lock_guard<std::mutex> hold(DevilLock());
  ilInit();
  impl_->fresh = FreshDevilQuery();
}

PictureDecoder::~PictureDecoder() = default;

namespace {

// Runs one load (`load` fills the header through `picture`) and copies the pixels top row first.
template <class Load>
DecodedPicture Run(int mipLevel, Load load) {
  DecodedPicture r;
  r.level = mipLevel;
  // The lock is taken before the DevilPicture is built, so the picture is destroyed while the lock
  // is still held and no other decoder can replace DevIL's current image before its rows are
  // copied.
  std::lock_guard<std::mutex> hold(DevilLock());
  DevilPicture picture;
  protocol::ResponseHeader header;
  r.message = load(picture, header);
  r.status = static_cast<PictureStatus>(header.status);
  r.ilError = header.ilError;
  r.query = protocol::LoadQuery(header);
  r.mipLevels = header.mipLevels;
  // Only a Decoded result gets a size and pixels; other outcomes keep width, height and rgba at
  // their defaults.
  if (r.status == PictureStatus::Decoded) {
    r.width = header.width;
    r.height = header.height;
    r.rgba.resize(header.pixelBytes);
    const std::size_t row = static_cast<std::size_t>(r.width) * 4;
    for (int y = 0; y < r.height; ++y) {
      // For a bottom-up image, output row y reads source row height-1-y: with height 3, output
      // rows 0, 1, 2 come from source rows 2, 1, 0.
      const int from = picture.bottomUp() ? r.height - 1 - y : y;
      std::memcpy(r.rgba.data() + row * y, picture.pixels() + row * from, row);
    }
  }
  return r;
}

}  // namespace

DecodedPicture PictureDecoder::Decode(const std::string& path, int mipLevel) {
  if (impl_->options.headerChecks) {
    // A non-empty reason refuses the file before DevIL reads any of it.
    if (std::string reason = CheckPictureFile(path, impl_->options.memoryLimit); !reason.empty()) {
      DecodedPicture r;
      r.level = mipLevel;
      r.query = impl_->fresh;
      r.status = PictureStatus::Refused;
      r.message = reason;
      return r;
    }
  }
  return Run(mipLevel, [&](DevilPicture& picture, protocol::ResponseHeader& header) {
    return picture.Load(path, mipLevel, header);
  });
}

DecodedPicture PictureDecoder::DecodeBytes(const void* data, std::size_t size, const std::string& extension,
                                           int mipLevel) {
  if (impl_->options.headerChecks) {
    // The check gets a name built from the extension ("png" gives "picture.png"), at most
    // kPictureHeaderBytes leading bytes, and the full size separately.
    const std::string reason = CheckPictureHeader("picture." + extension, static_cast<const std::uint8_t*>(data),
                                                  std::min(size, kPictureHeaderBytes), size,
                                                  impl_->options.memoryLimit);
    if (!reason.empty()) {
      DecodedPicture r;
      r.level = mipLevel;
      r.query = impl_->fresh;
      r.status = PictureStatus::Refused;
      r.message = reason;
      return r;
    }
  }
  return Run(mipLevel, [&](DevilPicture& picture, protocol::ResponseHeader& header) {
    return picture.LoadBytes(data, size, extension, mipLevel, header);
  });
}

const PictureQuery& PictureDecoder::freshQuery() const { return impl_->fresh; }

// With no helper process, 0 stands in for its id, and Stop has nothing to end.
long PictureDecoder::helperId() const { return 0; }

void PictureDecoder::Stop() {}

}  // namespace arvenor::picture
