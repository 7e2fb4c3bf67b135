/*
 * Decodes and re-encodes the GMT 1.00 model layout from a byte buffer. A private Decoder reads the
 * fixed header, then the object table with its vertex and index arrays, the face and auxiliary
 * tables, and finally the material section. That last section is read with a moving cursor `p_`,
 * since its records vary in length. Every region or length is checked against the buffer before it
 * is copied, and any failure throws DecodeFailure. DecodeGMT100 catches it and leaves an empty
 * model. MaterialSectionLength and EncodeMaterialSection write the material section back in the
 * same field order the decoder reads it.
 */
#include "model/gmt100.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>


namespace arvenor {

namespace {

// A decoding failure; the text says what did not fit.
class DecodeFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// memcpy lets a value be read at any byte offset, whatever its alignment; bytes are taken in the
// host's order.
std::int32_t LoadInt32(const unsigned char* p) {
  std::int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
std::uint32_t LoadUInt32(const unsigned char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
std::uint16_t LoadUInt16(const unsigned char* p) {
  std::uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
float LoadFloat(const unsigned char* p) {
  float v;
  std::memcpy(&v, p, 4);
  return v;
}

// What the objects' arrays may take in memory: the allowance plus the factor times
// the file's length. Real models store each array once.
constexpr std::int64_t kSharedArrayAllowance = std::int64_t{256} << 20;
// Example: a file of 1 MiB may unpack to at most 256 MiB plus 16 MiB of vertex and index arrays.
constexpr std::int64_t kSharedArrayFactor = 16;

// Holds a view of the caller's buffer, which must stay alive for the whole of Run; the buffer is
// never written.
class Decoder {
 public:
  Decoder(const unsigned char* data, std::size_t size) : data_(data), size_(static_cast<std::int64_t>(size)) {}

  // The order matters only for the cursor: the fixed tables are read by their own offsets, and the
  // materials, read last, are the only part that moves `p_`.
  void Run(TGMT100& model) {
    // This length test covers every fixed-offset read below, so none of them checks on its own.
    if (size_ < static_cast<std::int64_t>(kGMTFixedStartSize)) {
      Fail("the file is " + std::to_string(size_) + " bytes long, shorter than the " +
           std::to_string(kGMTFixedStartSize) + " bytes of its header");
    }
    // The first four bytes hold the material offset; like every other stored offset, it counts
    // from kGMTBaseOffset.
    model.MaterialOffset = LoadInt32(data_);
    model.BaseOffset = kGMTBaseOffset;
    std::memcpy(model.Header.data(), data_ + kGMTBaseOffset, kGMTHeaderSize);

    TGMT_Cube& cube = model.Cube;
    cube.ObjectCount = LoadInt32(data_ + kGMTObjectCountAt);
    cube.ObjectOffset = LoadInt32(data_ + kGMTObjectOffsetAt);
    cube.FaceCount = LoadInt32(data_ + kGMTFaceCountAt);
    cube.FaceOffset = LoadInt32(data_ + kGMTFaceOffsetAt);
    cube.AuxCount = LoadInt32(data_ + kGMTAuxCountAt);
    cube.AuxOffset = LoadInt32(data_ + kGMTAuxOffsetAt);
    for (std::size_t i = 0; i < 3; ++i) cube.CubeValues[i] = LoadUInt32(data_ + kGMTCubeValuesAt + 4 * i);

    ReadObjects(cube);

    // A zero count is allowed and copies nothing; only a negative one fails.
    CheckCount(cube.FaceCount, "FaceCount");
    const std::int64_t faces = Region(cube.FaceOffset, cube.FaceCount, kGMTFaceSize, "face table");
    CopyBlock(cube.Faces, faces, cube.FaceCount);

    CheckCount(cube.AuxCount, "AuxCount");
    const std::int64_t aux = Region(cube.AuxOffset, cube.AuxCount, kGMTAuxRecordSize, "auxiliary table");
    CopyBlock(cube.AuxRecords, aux, cube.AuxCount);

    ReadMaterials(model);
  }

 private:
  // Every check ends here, so the first problem found is the only one reported.
  [[noreturn]] static void Fail(const std::string& text) { throw DecodeFailure(text); }

  std::string Where(std::int64_t at) const {
    return "file offset " + std::to_string(at);
  }

  static void CheckCount(std::int32_t count, const std::string& what) {
    if (count < 0) Fail(what + " is negative (" + std::to_string(count) + ")");
  }

  // Checks that `count` records of `recordSize` bytes at stored offset `offset`
  // lie inside the file; returns their file offset.
  std::int64_t Region(std::int32_t offset, std::int32_t count, std::size_t recordSize, const std::string& what) const {
    // Widened to 64 bits, so a stored offset near the int32 limit cannot wrap.
    const std::int64_t at = kGMTBaseOffset + static_cast<std::int64_t>(offset);
    // At most 2^31 records times the record size, well within 64 bits.
    const std::int64_t length = static_cast<std::int64_t>(count) * static_cast<std::int64_t>(recordSize);
    // Written as a subtraction so no sum can overflow. Example: a 1000-byte file with a region at
    // 900 holding 10 records of 16 bytes needs 160 bytes, but only 100 remain, so it fails.
    if (at < 0 || at > size_ || length > size_ - at) {
      Fail("the " + what + " (" + std::to_string(count) + " x " + std::to_string(recordSize) + " = " +
           std::to_string(length) + " bytes at stored offset " + std::to_string(offset) + ", " + Where(at) +
           ") does not fit in the file of " + std::to_string(size_) + " bytes");
    }
    return at;
  }

  // Checks that `length` bytes of `what` at the reading position fit.
  void Need(std::int64_t length, const std::string& what) const {
    // Same subtraction test as Region, but measured from the cursor.
    if (p_ < 0 || p_ > size_ || length > size_ - p_) {
      Fail(what + ": " + std::to_string(length) + " bytes at " + Where(p_) + " run past the end of the file of " +
           std::to_string(size_) + " bytes");
    }
  }

  // Copies raw bytes into T, so T's layout must match the on-disk record size; the caller must
  // have checked the region first.
  template <typename T>
  void CopyBlock(std::vector<T>& out, std::int64_t at, std::int32_t count) {
    // A huge count can throw bad_alloc or length_error here; DecodeGMT100 turns both into "out of
    // memory".
    out.resize(static_cast<std::size_t>(count));
    if (count > 0) std::memcpy(out.data(), data_ + at, sizeof(T) * static_cast<std::size_t>(count));
  }

  // Objects may share their arrays, so a small file can name far more vertices than
  // it holds. All regions are checked, and their total weighed against what a file
  // of this size can sensibly unpack to, before anything is copied.
  void ReadObjects(TGMT_Cube& cube) {
    // The object table is copied into a temporary first, so every object's arrays can be checked
    // before any of them is allocated.
    CheckCount(cube.ObjectCount, "ObjectCount");
    const std::int64_t table = Region(cube.ObjectOffset, cube.ObjectCount, kGMTObjectEntrySize, "object header table");
    const auto count = static_cast<std::size_t>(cube.ObjectCount);
    std::vector<TGMT_ObjectEntry> entries(count);
    if (count > 0) std::memcpy(entries.data(), data_ + table, kGMTObjectEntrySize * count);

    std::vector<std::int64_t> vertexAt(count), indexAt(count);
    std::int64_t total = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const TGMT_ObjectEntry& e = entries[i];
      const std::string name = "object " + std::to_string(i);
      CheckCount(e.VertexCount, "VertexCount of " + name);
      vertexAt[i] = Region(e.VertexOffset, e.VertexCount, kGMTVertexSize, "vertex array of " + name);
      CheckCount(e.IndexCount, "IndexCount of " + name);
      indexAt[i] = Region(e.IndexOffset, e.IndexCount, 2, "index array of " + name);
      // The total counts each object's arrays in full, even when objects point at the same bytes;
      // that is why it is weighed against a budget rather than the file size.
      total += static_cast<std::int64_t>(kGMTVertexSize) * e.VertexCount + 2 * static_cast<std::int64_t>(e.IndexCount);
    }
    const std::int64_t budget = kSharedArrayAllowance + kSharedArrayFactor * size_;
    if (total > budget) {
      Fail("the vertex and index arrays of the " + std::to_string(count) + " objects come to " + std::to_string(total) +
           " bytes, more than the " + std::to_string(budget) + " bytes allowed for a file of " + std::to_string(size_) +
           " bytes");
    }

    cube.Objects.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
      TGMT_ObjectHeader& object = cube.Objects[i];
      // Copies only the base part, the stored entry, into the object; the arrays are filled next.
      static_cast<TGMT_ObjectEntry&>(object) = entries[i];
      CopyBlock(object.Vertices, vertexAt[i], object.VertexCount);
      // A NaN position z becomes 0; other coordinates and NaN normals are kept as they are.
      for (TGMT_Vertex& v : object.Vertices) v.Position[2] = NanToZero(v.Position[2]);
      CopyBlock(object.Indices, indexAt[i], object.IndexCount);
    }
  }

  // No bounds check of its own; each caller runs Need over the whole record first.
  void ReadName(TGMT_Name& name) {
    std::memcpy(name.data(), data_ + p_, kGMTNameSize);
  }

  void ReadMaterials(TGMT100& model) {
    // The cursor starts at the stored material offset; Need rejects a negative or oversized result
    // before it is read.
    p_ = kGMTBaseOffset + static_cast<std::int64_t>(model.MaterialOffset);
    Need(4, "the material count at stored offset " + std::to_string(model.MaterialOffset));
    model.MaterialCount = LoadInt32(data_ + p_);
    p_ += 4;
    CheckCount(model.MaterialCount, "MaterialCount");
    // Every material takes at least its fixed part: a count that cannot fit is refused
    // before anything is sized from it.
    Need(static_cast<std::int64_t>(model.MaterialCount) * kGMTMaterialFixedSize,
         "the " + std::to_string(model.MaterialCount) + " materials");
    model.Materials.resize(static_cast<std::size_t>(model.MaterialCount));
    for (std::size_t m = 0; m < model.Materials.size(); ++m) ReadMaterial(model.Materials[m], m);
  }

  void ReadColor(TGMT_Color& color, std::int64_t at) {
    for (std::size_t k = 0; k < 4; ++k) color[k] = LoadFloat(data_ + at + 4 * k);
  }

  // Fixed fields at 32 through 108 are read from `q`, which points at the start of this material's
  // record; the cursor moves only once, after the fixed part.
  void ReadMaterial(TGMT100_MatObject& material, std::size_t m) {
    const std::string name = "material " + std::to_string(m);
    Need(kGMTMaterialFixedSize, name);
    const unsigned char* q = data_ + p_;
    ReadName(material.Name);
    material.Flags = LoadInt32(q + 32);
    ReadColor(material.Diffuse, p_ + 36);
    ReadColor(material.Ambient, p_ + 52);
    ReadColor(material.Specular, p_ + 68);
    ReadColor(material.Emissive, p_ + 84);
    material.BlendSource = LoadUInt16(q + 100);
    material.BlendDest = LoadUInt16(q + 102);
    material.SpecularPower = LoadFloat(q + 104);
    material.BitmapCount = LoadInt32(q + 108);
    p_ += kGMTMaterialFixedSize;
    // A zero or negative BitmapCount reads no bitmaps, and the stored value is kept.
    if (material.BitmapCount <= 0) return;

    Need(static_cast<std::int64_t>(material.BitmapCount) * kGMTBitmapFixedSize,
         "the " + std::to_string(material.BitmapCount) + " bitmaps of " + name);
    material.Bitmaps.resize(static_cast<std::size_t>(material.BitmapCount));
    for (std::size_t b = 0; b < material.Bitmaps.size(); ++b) {
      ReadBitmap(material.Bitmaps[b], "bitmap " + std::to_string(b) + " of " + name);
    }
  }

  void ReadBitmap(TGMT100_Bitmap& bitmap, const std::string& name) {
    // The first 44 bytes hold the name, Flags, Reserved1 and AnimMode; the animation block and the
    // parameters are checked separately.
    Need(44, name);
    const unsigned char* q = data_ + p_;
    ReadName(bitmap.Name);
    bitmap.Flags = LoadInt32(q + 32);
    bitmap.Reserved1 = LoadUInt32(q + 36);
    bitmap.AnimMode = LoadInt32(q + 40);
    p_ += 44;
    // Only AnimMode 2 or higher carries a frame list plus two reserved words.
    if (bitmap.AnimMode >= 2) {
      Need(4, "the frame count of " + name);
      bitmap.FrameCount = LoadInt32(data_ + p_);
      p_ += 4;
      CheckCount(bitmap.FrameCount, "FrameCount of " + name);
      const std::int64_t frames = static_cast<std::int64_t>(bitmap.FrameCount) * 4;
      // The extra 8 bytes cover the two reserved words after the frame numbers.
      Need(frames + 8, "the " + std::to_string(bitmap.FrameCount) + " frame numbers of " + name);
      CopyBlock(bitmap.FrameNumbers, p_, bitmap.FrameCount);
      p_ += frames;
      bitmap.AnimReserved1 = LoadUInt32(data_ + p_);
      bitmap.AnimReserved2 = LoadUInt32(data_ + p_ + 4);
      p_ += 8;
    }
    Need(4 * kGMTParamCount, "the parameters of " + name);
    for (std::size_t k = 0; k < kGMTParamCount; ++k) bitmap.Params[k] = LoadInt32(data_ + p_ + 4 * k);
    p_ += 4 * kGMTParamCount;
  }

  // Borrowed from the caller and never freed here.
  const unsigned char* data_;
  std::int64_t size_;
  // Used only by the material section; every earlier part is read through explicit offsets.
  std::int64_t p_ = 0;
};

// Writes in host byte order, mirroring the Load functions.
void PutInt32(std::vector<unsigned char>& out, std::int32_t v) {
  unsigned char b[4];
  std::memcpy(b, &v, 4);
  out.insert(out.end(), b, b + 4);
}
void PutUInt32(std::vector<unsigned char>& out, std::uint32_t v) {
  unsigned char b[4];
  std::memcpy(b, &v, 4);
  out.insert(out.end(), b, b + 4);
}
void PutUInt16(std::vector<unsigned char>& out, std::uint16_t v) {
  unsigned char b[2];
  std::memcpy(b, &v, 2);
  out.insert(out.end(), b, b + 2);
}
void PutFloat(std::vector<unsigned char>& out, float v) {
  unsigned char b[4];
  std::memcpy(b, &v, 4);
  out.insert(out.end(), b, b + 4);
}
void PutName(std::vector<unsigned char>& out, const TGMT_Name& name) {
  out.insert(out.end(), name.begin(), name.end());
}

}  // namespace

// A value outside the name table gives an empty view, not an error.
std::string_view BlendModeName(std::uint16_t value) {
  return value < kBlendModeNames.size() ? kBlendModeNames[value] : std::string_view();
}

// Stops at the first NUL, or takes all of the name's bytes when none is present.
std::string NameText(const TGMT_Name& name) {
  const auto end = std::find(name.begin(), name.end(), '\0');
  return std::string(name.begin(), end);
}

// Text longer than the name is cut; shorter text is padded with zeros, and a full-length name has
// no terminator.
TGMT_Name MakeName(std::string_view text) {
  TGMT_Name name{};
  std::copy_n(text.begin(), std::min(text.size(), name.size()), name.begin());
  return name;
}

// Tests the bits directly: an exponent of all ones with a non-zero fraction is NaN, while
// infinities, whose fraction is zero, pass through unchanged.
float NanToZero(float value) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  const bool nan = (bits & 0x7F800000u) == 0x7F800000u && (bits & 0x007FFFFFu) != 0;
  return nan ? 0.0f : value;
}

// The model is cleared before and after a failed decode, so the caller never sees a half-filled
// model.
bool DecodeGMT100(const unsigned char* data, std::size_t size, TGMT100& model, std::string& error) {
  model = TGMT100{};
  try {
    Decoder(data, size).Run(model);
    return true;
  } catch (const DecodeFailure& e) {
    error = e.what();
  } catch (const std::bad_alloc&) {
    error = "out of memory";
  } catch (const std::length_error&) {
    error = "out of memory";
  }
  model = TGMT100{};
  return false;
}

// Shows the prefixed error through `messages` and gives the caller only true or false.
bool DecodeGMT100(const unsigned char* data, std::size_t size, TGMT100& model, UserMessages& messages) {
  std::string error;
  if (DecodeGMT100(data, size, model, error)) return true;
  messages.ShowError(kGMTDecoderErrorPrefix + error);
  return false;
}

// Returns -1 when any count disagrees with its vector, since the encoder writes the counts and the
// vectors separately. A negative BitmapCount means zero bitmaps here, as it does in the decoder.
std::int64_t MaterialSectionLength(const TGMT100& model) {
  if (model.MaterialCount < 0 || static_cast<std::size_t>(model.MaterialCount) != model.Materials.size()) return -1;
  std::int64_t length = 4;
  for (const TGMT100_MatObject& material : model.Materials) {
    length += kGMTMaterialFixedSize;
    const std::size_t bitmaps = material.BitmapCount > 0 ? static_cast<std::size_t>(material.BitmapCount) : 0;
    if (material.Bitmaps.size() != bitmaps) return -1;
    for (const TGMT100_Bitmap& bitmap : material.Bitmaps) {
      length += kGMTBitmapFixedSize;
      if (bitmap.AnimMode >= 2) {
        if (bitmap.FrameCount < 0 || static_cast<std::size_t>(bitmap.FrameCount) != bitmap.FrameNumbers.size()) {
          return -1;
        }
        length += kGMTAnimBlockFixedSize + 4 * static_cast<std::int64_t>(bitmap.FrameCount);
      }
    }
  }
  return length;
}

// Appends to `out` and leaves what it already holds; on false nothing is added.
bool EncodeMaterialSection(const TGMT100& model, std::vector<unsigned char>& out) {
  const std::int64_t length = MaterialSectionLength(model);
  if (length < 0) return false;
  // Reserved in one step from the computed length, so the appends below do not reallocate.
  out.reserve(out.size() + static_cast<std::size_t>(length));
  PutInt32(out, model.MaterialCount);
  for (const TGMT100_MatObject& m : model.Materials) {
    PutName(out, m.Name);
    PutInt32(out, m.Flags);
    // Colours are written in the order the decoder reads them at 36, 52, 68 and 84.
    for (const TGMT_Color* color : {&m.Diffuse, &m.Ambient, &m.Specular, &m.Emissive}) {
      for (float c : *color) PutFloat(out, c);
    }
    PutUInt16(out, m.BlendSource);
    PutUInt16(out, m.BlendDest);
    PutFloat(out, m.SpecularPower);
    PutInt32(out, m.BitmapCount);
    for (const TGMT100_Bitmap& b : m.Bitmaps) {
      PutName(out, b.Name);
      PutInt32(out, b.Flags);
      PutUInt32(out, b.Reserved1);
      PutInt32(out, b.AnimMode);
      if (b.AnimMode >= 2) {
        PutInt32(out, b.FrameCount);
        // The frame list and reserved words are written only for AnimMode 2 or higher, matching
        // ReadBitmap.
        for (std::int32_t frame : b.FrameNumbers) PutInt32(out, frame);
        PutUInt32(out, b.AnimReserved1);
        PutUInt32(out, b.AnimReserved2);
      }
      for (std::int32_t param : b.Params) PutInt32(out, param);
    }
  }
  return true;
}

}  // namespace arvenor
