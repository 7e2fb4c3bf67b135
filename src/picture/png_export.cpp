/*
 * Decides from a file name whether it is a picture kind the decoder reads and what its PNG is
 * called. It also writes a decoded picture through WritePngFile. Both name functions look only at
 * the last path component, through ExtensionStart.
 */
#include "picture/png_export.h"

#include <algorithm>

#include "picture/png_file.h"

namespace arvenor::picture {

namespace {

bool IsDelimiter(char c) { return c == '/' || c == '\\' || c == ':'; }

// Where the extension of the last path component starts (its dot), or npos.
std::size_t ExtensionStart(const std::string& name) {
  const auto last = std::find_if(name.rbegin(), name.rend(), IsDelimiter);
  const std::size_t componentStart = static_cast<std::size_t>(name.rend() - last);
  // A dot in a folder name, as in "dir.v2/readme", does not count as an extension.
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos || dot < componentStart ? std::string::npos : dot;
}

}  // namespace

bool IsPictureName(const std::string& name) {
  const std::size_t dot = ExtensionStart(name);
  if (dot == std::string::npos) return false;
  std::string ext = name.substr(dot + 1);
  for (char& c : ext) {
    // Only ASCII letters are upper-cased; a name ending in a dot has an empty extension and is not
    // a picture.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return ext == "DDS" || ext == "TGA" || ext == "BMP" || ext == "JPG" || ext == "JPEG" || ext == "PNG";
}

std::string PngNameOf(const std::string& name) {
  const std::size_t dot = ExtensionStart(name);
  return (dot == std::string::npos ? name : name.substr(0, dot)) + ".png";
}

PngWriteResult WritePictureAsPng(PictureDecoder& decoder, const std::string& picturePath, const std::string& target,
                                 int mipLevel) {
  PngWriteResult result;
  const DecodedPicture decoded = decoder.Decode(picturePath, mipLevel);
  // Set even when decoding fails.
  result.mipLevels = decoded.mipLevels;
  if (!decoded.ok()) {
    // Falls back to the status's name when the decoder gave no message.
    result.error = decoded.message.empty() ? PictureStatusName(decoded.status) : decoded.message;
    return result;
  }
  result.width = decoded.width;
  result.height = decoded.height;
  result.error = WritePngFile(target, decoded.rgba.data(), decoded.width, decoded.height);
  return result;
}

}  // namespace arvenor::picture
