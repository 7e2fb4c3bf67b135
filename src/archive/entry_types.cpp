/*
 * Maps a path to an entry type code by its upper-cased extension and maps any code back to the
 * text shown for it. Only a .DDS file is opened, to read the four-byte FourCC at a fixed offset of
 * its 128-byte header. FileNamePart and FileExtension share IsDelimiter, so '/', '\\' and ':' all
 * end a folder or drive part of the path.
 */
#include "archive/entry_types.h"

#include <cstring>

#include "archive/file_io.h"
#include "archive/gtr_types.h"

namespace arvenor {

namespace {

bool IsDelimiter(char c) { return c == '/' || c == '\\' || c == ':'; }

constexpr std::size_t kDDSHeaderSize = 128;
constexpr std::size_t kFourCCOffset = 84;

}  // namespace

// Keeps whatever follows the last delimiter, e.g. "C:dir\\a.b.dds" gives "a.b.dds"; a path ending
// in a delimiter gives an empty view.
std::string_view FileNamePart(std::string_view path) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (IsDelimiter(path[i])) start = i + 1;
  }
  return path.substr(start);
}

std::string FileExtension(std::string_view path) {
  const std::string_view name = FileNamePart(path);
  // The name is cut from the path first, so a dot in a folder name never counts; rfind takes the
  // last dot, e.g. "a.b.dds" gives ".DDS".
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  return UpperCaseAscii(name.substr(dot));
}

std::int32_t ClassifyFile(const std::string& path) {
  const std::string ext = FileExtension(path);
  if (ext == ".GMT") return kTypeGMT;
  if (ext == ".BMP") return kTypeBMP;
  if (ext == ".TGA") return kTypeTGA;
  if (ext == ".JPG") return kTypeJPG;
  if (ext == ".DDS") return DetectDDSType(path);
  return kTypeOther;
}

std::int32_t DetectDDSType(const std::string& path) {
  File file(path, File::Mode::Read);
  std::int32_t code = kTypeDDS;
  // A header without pixel data says nothing worth trusting: it stays a plain DDS.
  if (file.Size() > static_cast<std::int64_t>(kDDSHeaderSize)) {
    char header[kDDSHeaderSize];
    file.ReadExact(header, sizeof header);
    const char* fourcc = header + kFourCCOffset;
    // strnlen stops at four bytes, so a FourCC with no terminating zero is never read past; a tag
    // ending early in a zero byte compares as the shorter string.
    const std::string_view tag(fourcc, ::strnlen(fourcc, 4));
    if (tag == "DXT1") {
      // The bit is added to the base code, e.g. DXT5 gives 23 + 0x2000 = 8215.
      code += kTypeDXT1Bit;
    } else if (tag == "DXT3") {
      code += kTypeDXT3Bit;
    } else if (tag == "DXT5") {
      code += kTypeDXT5Bit;
    }
  }
  return code;
}

std::string EntryTypeName(std::int32_t code) {
  switch (code) {
    case kTypeGMT:
      return "gMotor MultiTriStrip";
    case kTypeBMP:
      return "BMP Image";
    case kTypeTGA:
      return "TGA Image";
    case kTypeJPG:
      return "JPG Image";
    case kTypeOther:
      return "ANM File";
    default:
      break;
  }
  // Bits are tested from the highest down, so a code with several of them shows the highest. The
  // plain code 23 (0x17) holds none of these bits and so falls through to "Other File (23)".
  const auto bits = static_cast<std::uint32_t>(code);
  if (bits & 0x2000) return "DDS Image (DXT5)";
  if (bits & 0x1000) return "DDS Image (DXT4)";
  if (bits & 0x800) return "DDS Image (DXT3)";
  if (bits & 0x400) return "DDS Image (DXT2)";
  if (bits & 0x200) return "DDS Image (DXT1)";
  if (bits & 0x20) return "DDS Image (DXT1)";
  return "Other File (" + std::to_string(code) + ")";
}

}  // namespace arvenor
