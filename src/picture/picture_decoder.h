// Crash-proof picture decoding. DevIL runs in a small helper process of ours
// (arvenor-picture-decoder) with a memory limit, a time limit per picture and no way to
// write files; a crash or a hang of DevIL costs only the picture being decoded. The
// helper is started on first use, kept running between pictures and restarted after it
// died or was stopped.
//
// One PictureDecoder per thread: it owns one helper and is not thread-safe. Threads that
// decode in parallel use one decoder each. The helper ends with the thread that started
// it, so a decoder handed on to another thread starts a new helper there.
//
// The helper writes each picture's pixels into a shared memory block, which the
// DecodedPicture then owns: the pixels are used where the helper put them.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

namespace arvenor::picture {

// DevIL's query values of the loaded image, read before any conversion:
// IL_IMAGE_FORMAT, IL_IMAGE_TYPE, IL_IMAGE_SIZE_OF_DATA, IL_IMAGE_HEIGHT, IL_IMAGE_WIDTH,
// IL_IMAGE_BPP (bytes per pixel) and IL_NUM_MIPMAPS (levels beyond the first).
struct PictureQuery {
  int format = 0;
  int type = 0;
  int sizeOfData = 0;
  int height = 0;
  int width = 0;
  int bpp = 0;
  int numMipmaps = 0;

  friend bool operator==(const PictureQuery&, const PictureQuery&) = default;
};

// Memory for pixels: large blocks are mapped so the system can back them with huge
// pages, which makes a 64 MB picture much cheaper to bring in.
void* AllocatePixelMemory(std::size_t bytes);
void FreePixelMemory(void* memory, std::size_t bytes) noexcept;

// 8-bit RGBA pixels, top row first: a byte buffer with the parts of std::vector's
// interface that pictures need. The bytes live either in memory of this process
// (AllocatePixelMemory) or in memory that another owner hands over, such as the
// shared block into which the decoder helper wrote them; the owner is released with
// the buffer. Resizing keeps the bytes that stay and leaves new ones uninitialised.
// Copies are deep; moves are cheap.
class PixelBuffer {
 public:
  // Releases memory handed over with Adopt when the buffer is done with it.
  class Owner {
   public:
    virtual ~Owner() = default;
  };

  using value_type = std::uint8_t;
  using size_type = std::size_t;
  using iterator = std::uint8_t*;
  using const_iterator = const std::uint8_t*;

  PixelBuffer() = default;
  explicit PixelBuffer(std::size_t size) { resize(size); }
  ~PixelBuffer() { Release(); }
  PixelBuffer(const PixelBuffer& other) : PixelBuffer() { Assign(other.data(), other.size()); }
  PixelBuffer& operator=(const PixelBuffer& other) {
    if (this != &other) Assign(other.data(), other.size());
    return *this;
  }
  PixelBuffer(PixelBuffer&& other) noexcept { Take(other); }
  PixelBuffer& operator=(PixelBuffer&& other) noexcept {
    if (this != &other) {
      Release();
      Take(other);
    }
    return *this;
  }

  // `size` bytes at `data`, which stay valid until `owner` is destroyed.
  static PixelBuffer Adopt(std::uint8_t* data, std::size_t size, std::unique_ptr<Owner> owner) {
    PixelBuffer buffer;
    buffer.data_ = data;
    buffer.size_ = buffer.capacity_ = size;
    buffer.owner_ = std::move(owner);
    return buffer;
  }

  std::uint8_t* data() { return data_; }
  const std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::uint8_t* begin() { return data_; }
  std::uint8_t* end() { return data_ + size_; }
  const std::uint8_t* begin() const { return data_; }
  const std::uint8_t* end() const { return data_ + size_; }
  std::uint8_t& operator[](std::size_t i) { return data_[i]; }
  const std::uint8_t& operator[](std::size_t i) const { return data_[i]; }

  void resize(std::size_t size) {
    if (size > capacity_) {
      auto* grown = static_cast<std::uint8_t*>(AllocatePixelMemory(size));
      if (size_ > 0) std::memcpy(grown, data_, size_);
      Release();
      data_ = grown;
      capacity_ = size;
    }
    size_ = size;
  }
  void clear() { size_ = 0; }

  friend bool operator==(const PixelBuffer& a, const PixelBuffer& b) {
    return a.size_ == b.size_ && (a.size_ == 0 || std::memcmp(a.data_, b.data_, a.size_) == 0);
  }

 private:
  void Release() noexcept {
    if (owner_) owner_.reset();
    else if (data_ != nullptr) FreePixelMemory(data_, capacity_);
    data_ = nullptr;
    size_ = capacity_ = 0;
  }
  void Take(PixelBuffer& other) noexcept {
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    owner_ = std::move(other.owner_);
  }
  void Assign(const std::uint8_t* data, std::size_t size) {
    if (size > capacity_) {
      Release();
      data_ = static_cast<std::uint8_t*>(AllocatePixelMemory(size));
      capacity_ = size;
    }
    if (size > 0) std::memmove(data_, data, size);
    size_ = size;
  }

  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::unique_ptr<Owner> owner_;  // null: data_ is AllocatePixelMemory's
};

enum class PictureStatus {
  Decoded,            // rgba holds the picture
  LoadFailed,         // DevIL's error after loading was not IL_NO_ERROR (ilError)
  NoSuchMipLevel,     // the picture loaded, but has no level of the number asked for
  Refused,            // the header promises more than the file holds or than the memory limit allows
  Crashed,            // the helper died while decoding (DevIL crashed or aborted)
  TimedOut,           // the helper took longer than the time limit and was stopped
  HelperUnavailable,  // the helper program could not be started
};

// A short English name of a status, e.g. "crashed".
const char* PictureStatusName(PictureStatus status);

struct DecodedPicture {
  PictureStatus status = PictureStatus::HelperUnavailable;
  // DevIL's first error after loading (IL_NO_ERROR, 0, when it loaded).
  int ilError = 0;
  // The loaded image's values; for a failed load the values DevIL reports for the image
  // after the failure; when the helper crashed, timed out or a picture was refused, the
  // values DevIL reports for a freshly created image.
  PictureQuery query;
  // The decoded level's size; 0 × 0 unless Decoded.
  int width = 0;
  int height = 0;
  // Levels in the file (1 + IL_NUM_MIPMAPS) once it loaded, else 0.
  int mipLevels = 0;
  // The level decoded (0 is the full-size picture).
  int level = 0;
  // 8-bit RGBA, top row first whatever origin the file stores; width × height × 4 bytes.
  PixelBuffer rgba;
  // Why the picture is not decoded, in words (empty when Decoded).
  std::string message;

  bool ok() const { return status == PictureStatus::Decoded; }
};

struct PictureDecoderOptions {
  // The helper program; empty: DefaultPictureHelperPath().
  std::string helperPath;
  // Longest time one picture may take, start of the helper not counted.
  std::chrono::milliseconds timeLimit{5000};
  // The helper's address-space limit (RLIMIT_AS); also the bound of the header checks.
  std::uint64_t memoryLimit = std::uint64_t{1} << 30;
  // Refuse, before DevIL sees them, DDS, TGA and BMP files whose header promises more
  // pixels than the file holds or a picture over the memory limit.
  bool headerChecks = true;
};

// arvenor-picture-decoder in the folder of the running program.
std::string DefaultPictureHelperPath();

class PictureDecoder {
 public:
  explicit PictureDecoder(PictureDecoderOptions options = {});
  ~PictureDecoder();
  PictureDecoder(const PictureDecoder&) = delete;
  PictureDecoder& operator=(const PictureDecoder&) = delete;

  // Decodes mip level `mipLevel` of the picture file at `path`. DevIL picks the decoder
  // by the file's extension. Never throws for a bad file; std::bad_alloc only when this
  // process runs out of memory.
  DecodedPicture Decode(const std::string& path, int mipLevel = 0);
  // The same for the `size` bytes of a picture file at `data`, which cross to the helper
  // (no file is involved). `extension` (e.g. "bmp", no dot) names the kind of picture as
  // a file name's extension would; empty: DevIL finds the kind from the bytes.
  DecodedPicture DecodeBytes(const void* data, std::size_t size, const std::string& extension = "",
                             int mipLevel = 0);

  // The values DevIL reports for a freshly created image (known once a helper ran).
  const PictureQuery& freshQuery() const;
  // The helper's process id, 0 while none runs (for tests).
  long helperId() const;
  // Stops the helper; the next Decode starts a new one.
  void Stop();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace arvenor::picture
