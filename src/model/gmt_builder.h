// Writes GMT 1.00 files from a model record, with the tables in any order, and
// generates models of any size. Used for test fixtures, demos and benchmarks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/gmt100.h"

namespace arvenor {

enum class GMTSection { ObjectTable, Vertices, Indices, Faces, AuxRecords, Materials };

struct GMTBuildOptions {
  // The order of the sections in the file. Sections left out follow in the default order.
  std::vector<GMTSection> order = {GMTSection::ObjectTable, GMTSection::Vertices, GMTSection::Indices,
                                   GMTSection::Faces,       GMTSection::AuxRecords, GMTSection::Materials};
  std::size_t gap = 0;       // filler bytes before each section
  std::size_t trailing = 0;  // filler bytes after the last section
  unsigned char filler = 0xCD;
};

// File offsets at which the builder placed things.
struct GMTBuildLayout {
  std::int64_t objectTable = 0;
  std::vector<std::int64_t> vertexArrays;  // per object
  std::vector<std::int64_t> indexArrays;   // per object
  std::int64_t faceTable = 0;
  std::int64_t auxTable = 0;
  std::int64_t materialSection = 0;
  // Per material, the file offset of its fixed part and of each bitmap record.
  std::vector<std::int64_t> materials;
  std::vector<std::vector<std::int64_t>> bitmaps;
};

// The bytes of a GMT 1.00 file holding `model`. Counts are taken from the arrays:
// ObjectCount, VertexCount, IndexCount, FaceCount, AuxCount, MaterialCount, and
// FrameCount for bitmaps with AnimMode 2 or more; BitmapCount is the number of
// bitmaps, or the stored value when there are none and it is zero or negative.
// Offsets are those of the layout; the rest of the header and of the object
// entries is taken from the model as it is.
std::string BuildGMT100(const TGMT100& model, const GMTBuildOptions& options = {}, GMTBuildLayout* layout = nullptr);

// Writes the built bytes to `path`.
void WriteGMT100File(const std::string& path, const TGMT100& model, const GMTBuildOptions& options = {},
                     GMTBuildLayout* layout = nullptr);

// A material with the given name and plain colours.
TGMT100_MatObject MakeMaterial(std::string_view name, std::vector<TGMT100_Bitmap> bitmaps = {});
// A bitmap without animation block.
TGMT100_Bitmap MakeBitmap(std::string_view name, std::int32_t flags = 0);
// A bitmap with animation block (AnimMode 2) and the given frame numbers.
TGMT100_Bitmap MakeAnimatedBitmap(std::string_view name, std::vector<std::int32_t> frames);

struct GeneratedModelOptions {
  int materialCount = 4;      // one object per material
  int facesPerObject = 512;   // at most 2 * 255 * 255
  // Texture of material i; empty for a material without bitmaps.
  std::vector<std::string> textures;
};

// A model of `materialCount` tori around a ring, each object i drawn with material
// i, with normals and texture coordinates. Names are "MATERIAL<i>".
TGMT100 GenerateModel(const GeneratedModelOptions& options);

}  // namespace arvenor
