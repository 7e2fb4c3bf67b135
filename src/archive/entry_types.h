// Entry type codes: the code a file gets when it becomes an entry, and the text
// under which any code is shown.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace arvenor {

inline constexpr std::int32_t kTypeGMT = 17;
inline constexpr std::int32_t kTypeBMP = 18;
inline constexpr std::int32_t kTypeTGA = 20;
inline constexpr std::int32_t kTypeJPG = 22;
inline constexpr std::int32_t kTypeDDS = 23;
inline constexpr std::int32_t kTypeDXT1Bit = 0x200;
inline constexpr std::int32_t kTypeDXT3Bit = 0x800;
inline constexpr std::int32_t kTypeDXT5Bit = 0x2000;
inline constexpr std::int32_t kTypeOther = 31;

// The extension of `path`, from its last dot behind the last path delimiter or
// drive colon, dot included and upper-cased; empty when there is none.
std::string FileExtension(std::string_view path);

// The file-name part of `path`: everything behind the last path delimiter or drive colon.
std::string_view FileNamePart(std::string_view path);

// The type code of the file at `path`, from its extension. Only a .DDS file is
// opened (to read its header); its read failures raise FileError.
std::int32_t ClassifyFile(const std::string& path);

// The code of a DDS texture from its header: 23, plus the DXT1, DXT3 or DXT5 bit.
std::int32_t DetectDDSType(const std::string& path);

// The text of the entry list's Type column for any code.
std::string EntryTypeName(std::int32_t code);

}  // namespace arvenor
