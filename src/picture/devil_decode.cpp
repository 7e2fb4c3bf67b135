/*
 * Runs one picture through DevIL's currently bound image. The constructor creates and binds a
 * fresh image name. Load and LoadBytes clear stale errors and load into that image. Finish records
 * the error and query values, checks the mip level, converts to 8-bit RGBA and keeps a pointer to
 * the result. Those pixels belong to DevIL's image, so they are usable only until the destructor
 * deletes it.
 */
#include "picture/devil_decode.h"

#include <IL/il.h>

namespace arvenor::picture {

namespace {

PictureQuery QueryBound() {
  return {ilGetInteger(IL_IMAGE_FORMAT), ilGetInteger(IL_IMAGE_TYPE), ilGetInteger(IL_IMAGE_SIZE_OF_DATA),
          ilGetInteger(IL_IMAGE_HEIGHT), ilGetInteger(IL_IMAGE_WIDTH), ilGetInteger(IL_IMAGE_BPP),
          ilGetInteger(IL_NUM_MIPMAPS)};
}

// The first error on DevIL's stack; the rest are dropped so the next picture starts clean.
ILenum TakeErrors() {
  const ILenum first = ilGetError();
  // The loop is capped at 1000 pops, so it ends even if the error stack never empties.
  for (int i = 0; i < 1000 && ilGetError() != IL_NO_ERROR; ++i) {
  }
  return first;
}

}  // namespace

PictureQuery FreshDevilQuery() {
  // Constructing binds a new, empty image, so the query below reads an untouched image's values;
  // the image is deleted on return.
  DevilPicture fresh;
  return QueryBound();
}

DevilPicture::DevilPicture() {
  ILuint name = 0;
  ilGenImages(1, &name);
  ilBindImage(name);
  name_ = name;
}

DevilPicture::~DevilPicture() {
  ILuint name = name_;
  ilDeleteImages(1, &name);
  TakeErrors();
}

std::string DevilPicture::Load(const std::string& path, int level, protocol::ResponseHeader& header) {
  TakeErrors();
  ilLoadImage(path.c_str());
  return Finish(level, header);
}

std::string DevilPicture::LoadBytes(const void* data, std::size_t size, const std::string& extension, int level,
                                    protocol::ResponseHeader& header) {
  TakeErrors();
  // The made-up file name only carries the extension to ilTypeFromExt.
  const ILenum type = extension.empty() ? IL_TYPE_UNKNOWN : ilTypeFromExt(("picture." + extension).c_str());
  // ilLoadL takes a 32-bit length, so a larger size would be cut short by the cast.
  if (size > 0xFFFFFFFFu) {
    header.status = static_cast<std::int32_t>(PictureStatus::LoadFailed);
    return "the picture is too large";
  }
  ilLoadL(type, data, static_cast<ILuint>(size));
  return Finish(level, header);
}

std::string DevilPicture::Finish(int level, protocol::ResponseHeader& header) {
  header.ilError = static_cast<std::int32_t>(TakeErrors());
  // The query is stored before the error check, so a failed load still reports what DevIL holds
  // after it.
  protocol::StoreQuery(QueryBound(), header);
  if (header.ilError != IL_NO_ERROR) {
    header.status = static_cast<std::int32_t>(PictureStatus::LoadFailed);
    return "DevIL could not load the picture (error " + std::to_string(header.ilError) + ")";
  }
  const int mipmaps = ilGetInteger(IL_NUM_MIPMAPS);
  // IL_NUM_MIPMAPS counts the levels beyond the first: 3 gives 4 levels, so level 4 is refused
  // below.
  header.mipLevels = 1 + (mipmaps > 0 ? mipmaps : 0);
  header.level = level;
  if (level < 0 || level >= header.mipLevels) {
    header.status = static_cast<std::int32_t>(PictureStatus::NoSuchMipLevel);
    return "the picture has " + std::to_string(header.mipLevels) + " mip level" + (header.mipLevels == 1 ? "" : "s") +
           ", no level " + std::to_string(level);
  }
  if (level > 0 && !ilActiveMipmap(static_cast<ILuint>(level))) {
    header.ilError = static_cast<std::int32_t>(TakeErrors());
    header.status = static_cast<std::int32_t>(PictureStatus::NoSuchMipLevel);
    return "DevIL could not select mip level " + std::to_string(level);
  }
  if (!ilConvertImage(IL_RGBA, IL_UNSIGNED_BYTE)) {
    header.ilError = static_cast<std::int32_t>(TakeErrors());
    header.status = static_cast<std::int32_t>(PictureStatus::LoadFailed);
    return "DevIL could not convert the picture to RGBA (error " + std::to_string(header.ilError) + ")";
  }
  const int width = ilGetInteger(IL_IMAGE_WIDTH), height = ilGetInteger(IL_IMAGE_HEIGHT);
  // A width or height below zero counts as 0, which gives 0 bytes and a refusal. 256 × 128 gives
  // 131072 bytes, which must equal DevIL's data size; an image deeper than one slice is refused.
  const std::uint64_t bytes = std::uint64_t(width > 0 ? width : 0) * std::uint64_t(height > 0 ? height : 0) * 4;
  const ILubyte* data = ilGetData();
  if (bytes == 0 || data == nullptr || ilGetInteger(IL_IMAGE_SIZE_OF_DATA) != static_cast<ILint>(bytes) ||
      ilGetInteger(IL_IMAGE_DEPTH) > 1) {
    header.status = static_cast<std::int32_t>(PictureStatus::LoadFailed);
    return "DevIL gave no usable pixels";
  }
  header.status = static_cast<std::int32_t>(PictureStatus::Decoded);
  header.width = width;
  header.height = height;
  header.pixelBytes = bytes;
  pixels_ = data;
  bottomUp_ = ilGetInteger(IL_IMAGE_ORIGIN) == IL_ORIGIN_LOWER_LEFT;
  return "";
}

}  // namespace arvenor::picture
