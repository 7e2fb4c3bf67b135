// Pictures written as PNG files: decoded by the sandboxed picture helper (upright,
// alpha kept, one mip level) and written with libpng. The editor's "Export as PNG"
// and `gtrtool png` both go through WritePictureAsPng.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "picture/picture_decoder.h"

namespace arvenor::picture {

// True for a file name whose extension is one of the picture kinds the decoder reads
// (DDS, TGA, BMP, JPG, JPEG, PNG), in any case.
bool IsPictureName(const std::string& name);

// The name a picture's PNG file gets: `name` without its extension, then ".png".
std::string PngNameOf(const std::string& name);

struct PngWriteResult {
  // The decoded level's size (0 × 0 when it did not decode) and the levels in the file.
  int width = 0;
  int height = 0;
  int mipLevels = 0;
  // Why nothing was written; empty when `target` was written.
  std::string error;

  bool ok() const { return error.empty(); }
};

// Decodes mip level `mipLevel` of the picture file at `picturePath` with `decoder` and
// writes it to `target` as an 8-bit RGBA PNG (replacing a file of that name).
PngWriteResult WritePictureAsPng(PictureDecoder& decoder, const std::string& picturePath, const std::string& target,
                                 int mipLevel = 0);

// Decoders for threads that decode in parallel: every thread decodes with a decoder
// of its own, in a helper process of its own, kept for the thread's next call until
// the pool is destroyed. A decoder never passes to another thread: the helper is
// stopped by the system as soon as the thread that started it ends, which must not
// happen while another thread waits for its answer.
class DecoderPool {
 public:
  explicit DecoderPool(PictureDecoderOptions options) : options_(std::move(options)) {}

  template <class Fn>
  auto With(Fn fn) {
    PictureDecoder* decoder = nullptr;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      std::unique_ptr<PictureDecoder>& mine = decoders_[std::this_thread::get_id()];
      if (!mine) mine = std::make_unique<PictureDecoder>(options_);
      decoder = mine.get();
    }
    return fn(*decoder);
  }

 private:
  PictureDecoderOptions options_;
  std::mutex mutex_;
  std::map<std::thread::id, std::unique_ptr<PictureDecoder>> decoders_;
};

}  // namespace arvenor::picture
