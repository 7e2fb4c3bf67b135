// One picture through DevIL, in the calling process: the helper program's work (and
// the in-process route where there is no helper). DevIL must have been initialised
// (ilInit) and is used from one thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "picture/picture_protocol.h"

namespace arvenor::picture {

// The values DevIL reports for a freshly created image.
PictureQuery FreshDevilQuery();

// Loads a file into a new DevIL image name, deleted with the object.
class DevilPicture {
 public:
  DevilPicture();
  ~DevilPicture();
  DevilPicture(const DevilPicture&) = delete;
  DevilPicture& operator=(const DevilPicture&) = delete;

  // Loads `path` (ilLoadImage: the decoder chosen by the extension), reads the query
  // values, selects mip level `level` and converts it to 8-bit RGBA. Fills `header`
  // (status, error, query, size, levels) and returns the text for a failure.
  std::string Load(const std::string& path, int level, protocol::ResponseHeader& header);
  // The same for a picture file's content in memory (ilLoadL). `extension` (e.g. "bmp")
  // names the kind of picture; empty: DevIL finds it from the bytes.
  std::string LoadBytes(const void* data, std::size_t size, const std::string& extension, int level,
                        protocol::ResponseHeader& header);

  // After a successful Load: the RGBA pixels, rows in the order of bottomUp().
  const std::uint8_t* pixels() const { return pixels_; }
  bool bottomUp() const { return bottomUp_; }

 private:
  // What follows the load: query values, the mip level and the RGBA conversion.
  std::string Finish(int level, protocol::ResponseHeader& header);

  unsigned name_ = 0;
  const std::uint8_t* pixels_ = nullptr;
  bool bottomUp_ = false;
};

}  // namespace arvenor::picture
