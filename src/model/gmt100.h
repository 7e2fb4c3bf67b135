// GMT 1.00 models: the records of the file layout, the decoder and the encoder of
// the material section.
//
// All integers in the file are little-endian and every stored offset counts from
// file offset 4. The decoder keeps whatever it does not interpret as raw bytes so
// that the material section can be written back without touching the rest.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "archive/user_messages.h"

namespace arvenor {

// The fixed tables are copied into these records as blocks.
static_assert(std::endian::native == std::endian::little, "GMT tables are copied as little-endian blocks");

inline constexpr std::int32_t kGMTBaseOffset = 4;         // origin of every stored offset
inline constexpr std::size_t kGMTHeaderSize = 328;        // file offsets 4 to 331
inline constexpr std::size_t kGMTFixedStartSize = 332;    // MaterialOffset and the header
inline constexpr std::size_t kGMTObjectEntrySize = 64;
inline constexpr std::size_t kGMTVertexSize = 48;
inline constexpr std::size_t kGMTFaceSize = 36;
inline constexpr std::size_t kGMTAuxRecordSize = 16;
inline constexpr std::size_t kGMTMaterialFixedSize = 112;
inline constexpr std::size_t kGMTBitmapFixedSize = 84;    // without the animation block
inline constexpr std::size_t kGMTAnimBlockFixedSize = 12; // FrameCount, AnimReserved1, AnimReserved2
inline constexpr std::size_t kGMTNameSize = 32;
inline constexpr std::size_t kGMTParamCount = 10;

// Header fields, as file offsets.
inline constexpr std::size_t kGMTCubeValuesAt = 260;
inline constexpr std::size_t kGMTObjectCountAt = 284;
inline constexpr std::size_t kGMTObjectOffsetAt = 288;
inline constexpr std::size_t kGMTFaceCountAt = 292;
inline constexpr std::size_t kGMTFaceOffsetAt = 296;
inline constexpr std::size_t kGMTAuxCountAt = 300;
inline constexpr std::size_t kGMTAuxOffsetAt = 304;

// The text every decoder failure starts with.
inline constexpr char kGMTDecoderErrorPrefix[] = "GMT 1.00 decoder error : ";

using TGMT_Name = std::array<char, kGMTNameSize>;
using TGMT_Color = std::array<float, 4>;  // R, G, B, A

// One vertex, 48 bytes as in the file.
struct TGMT_Vertex {
  std::array<float, 3> Position{};
  std::array<float, 3> Normal{};
  std::array<std::uint8_t, 8> Reserved1{};
  std::array<float, 2> TexCoord{};
  std::array<std::uint8_t, 8> Reserved2{};

  friend bool operator==(const TGMT_Vertex&, const TGMT_Vertex&) = default;
};

// One face, 36 bytes as in the file.
struct TGMT_Face {
  std::array<std::uint16_t, 3> VertexIndex{};
  std::array<std::uint8_t, 2> Reserved1{};
  std::int32_t ObjectIndex = 0;
  std::array<std::uint8_t, 24> Reserved2{};

  friend bool operator==(const TGMT_Face&, const TGMT_Face&) = default;
};

// One record of the auxiliary table, kept as raw bytes.
struct TGMT_AuxRecord {
  std::array<std::uint8_t, kGMTAuxRecordSize> Bytes{};

  friend bool operator==(const TGMT_AuxRecord&, const TGMT_AuxRecord&) = default;
};

// The 64 bytes of one entry of the object header table.
struct TGMT_ObjectEntry {
  std::array<std::uint8_t, 8> Reserved1{};
  std::int32_t VertexCount = 0;
  std::int32_t VertexOffset = 0;
  std::int32_t IndexCount = 0;
  std::int32_t IndexOffset = 0;
  std::array<std::uint8_t, 40> Reserved2{};

  friend bool operator==(const TGMT_ObjectEntry&, const TGMT_ObjectEntry&) = default;
};

// One object: its table entry as read, with its index and vertex arrays.
struct TGMT_ObjectHeader : TGMT_ObjectEntry {
  std::vector<std::uint16_t> Indices;
  std::vector<TGMT_Vertex> Vertices;

  friend bool operator==(const TGMT_ObjectHeader&, const TGMT_ObjectHeader&) = default;
};

static_assert(std::is_trivially_copyable_v<TGMT_Vertex> && sizeof(TGMT_Vertex) == kGMTVertexSize);
static_assert(offsetof(TGMT_Vertex, Normal) == 12 && offsetof(TGMT_Vertex, TexCoord) == 32);
static_assert(std::is_trivially_copyable_v<TGMT_Face> && sizeof(TGMT_Face) == kGMTFaceSize);
static_assert(offsetof(TGMT_Face, ObjectIndex) == 8 && offsetof(TGMT_Face, Reserved2) == 12);
static_assert(std::is_trivially_copyable_v<TGMT_AuxRecord> && sizeof(TGMT_AuxRecord) == kGMTAuxRecordSize);
static_assert(std::is_trivially_copyable_v<TGMT_ObjectEntry> && sizeof(TGMT_ObjectEntry) == kGMTObjectEntrySize);
static_assert(offsetof(TGMT_ObjectEntry, VertexCount) == 8 && offsetof(TGMT_ObjectEntry, VertexOffset) == 12 &&
              offsetof(TGMT_ObjectEntry, IndexCount) == 16 && offsetof(TGMT_ObjectEntry, IndexOffset) == 20 &&
              offsetof(TGMT_ObjectEntry, Reserved2) == 24);

// The geometry tables.
struct TGMT_Cube {
  std::int32_t ObjectCount = 0;
  std::int32_t ObjectOffset = 0;
  std::vector<TGMT_ObjectHeader> Objects;
  std::int32_t FaceCount = 0;
  std::int32_t FaceOffset = 0;
  std::vector<TGMT_Face> Faces;
  std::int32_t AuxCount = 0;
  std::int32_t AuxOffset = 0;
  std::vector<TGMT_AuxRecord> AuxRecords;
  std::array<std::uint32_t, 3> CubeValues{};

  friend bool operator==(const TGMT_Cube&, const TGMT_Cube&) = default;
};

// One texture reference of a material. Without the animation block (AnimMode
// below 2) FrameCount, AnimReserved1 and AnimReserved2 are 0 and FrameNumbers is empty.
struct TGMT100_Bitmap {
  TGMT_Name Name{};
  std::int32_t Flags = 0;
  std::uint32_t Reserved1 = 0;
  std::int32_t AnimMode = 0;
  std::int32_t FrameCount = 0;
  std::vector<std::int32_t> FrameNumbers;
  std::uint32_t AnimReserved1 = 0;
  std::uint32_t AnimReserved2 = 0;
  std::array<std::int32_t, kGMTParamCount> Params{};

  friend bool operator==(const TGMT100_Bitmap&, const TGMT100_Bitmap&) = default;
};

// One material. Note the file order of the colours: diffuse, ambient, specular, emissive.
struct TGMT100_MatObject {
  TGMT_Name Name{};
  std::int32_t Flags = 0;
  TGMT_Color Diffuse{};
  TGMT_Color Ambient{};
  TGMT_Color Specular{};
  TGMT_Color Emissive{};
  std::uint16_t BlendSource = 0;
  std::uint16_t BlendDest = 0;
  float SpecularPower = 0;
  std::int32_t BitmapCount = 0;  // zero or negative: no bitmaps
  std::vector<TGMT100_Bitmap> Bitmaps;

  friend bool operator==(const TGMT100_MatObject&, const TGMT100_MatObject&) = default;
};

// A decoded model.
struct TGMT100 {
  std::int32_t MaterialOffset = 0;
  std::int32_t MaterialCount = 0;
  std::vector<TGMT100_MatObject> Materials;
  std::int32_t BaseOffset = kGMTBaseOffset;
  TGMT_Cube Cube;
  std::array<std::uint8_t, kGMTHeaderSize> Header{};

  friend bool operator==(const TGMT100&, const TGMT100&) = default;
};

// The blend mode names, indexed by the stored value.
inline constexpr std::array<std::string_view, 13> kBlendModeNames = {
    "ZERO",        "ONE",          "SRCCOLOR",   "INVSRCCOLOR",  "SRCALPHA",     "INVSRCALPHA",    "DESTALPHA",
    "INVDESTALPHA", "DESTCOLOR",   "INVDESTCOLOR", "SRCALPHASAT", "BOTHSRCALPHA", "BOTHINVSRCALPHA"};

// The name of a blend mode value, or an empty view for a value above 12.
std::string_view BlendModeName(std::uint16_t value);

// The characters of a NUL-padded name before the first NUL, at most 32.
std::string NameText(const TGMT_Name& name);
// A name field holding the first 32 characters of `text`, NUL-padded.
TGMT_Name MakeName(std::string_view text);

// 0 for a NaN, any other value (infinities included) unchanged.
float NanToZero(float value);

// Decodes the `size` bytes at `data`, a complete GMT 1.00 file, into `model`, which
// is emptied first. On failure the model is left empty, the error is shown as
// "GMT 1.00 decoder error : " followed by what did not fit, and the result is false.
bool DecodeGMT100(const unsigned char* data, std::size_t size, TGMT100& model, UserMessages& messages);

// Same, reporting the error text (without the prefix) in `error` instead of showing it.
bool DecodeGMT100(const unsigned char* data, std::size_t size, TGMT100& model, std::string& error);

// Reads the file at `path` with one read and decodes it into `model`. A file that
// cannot be opened or read shows the input/output error alone and gives false.
bool LoadGMT100File(const std::string& path, TGMT100& model, UserMessages& messages);

// The length in bytes of the material section that `model` encodes to, or -1 when a
// count of the record disagrees with its array (BitmapCount with Bitmaps,
// FrameCount with FrameNumbers, MaterialCount with Materials).
std::int64_t MaterialSectionLength(const TGMT100& model);

// Appends the material section of `model` as it is stored at 4 + MaterialOffset:
// MaterialCount, then every material with its bitmaps. Returns false, leaving `out`
// as it was, when a count disagrees with its array.
bool EncodeMaterialSection(const TGMT100& model, std::vector<unsigned char>& out);

}  // namespace arvenor
