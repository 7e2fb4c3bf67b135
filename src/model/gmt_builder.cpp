/*
 * Turns a model record into the bytes of a GMT 1.00 file and builds sample models to feed it.
 * BuildGMT100 works on a copy whose counts come from its arrays, encodes the material section
 * first, places every section in the requested order with optional filler gaps, and then copies
 * the header, tables and arrays into one buffer. It reports every placed offset through
 * GMTBuildLayout. WriteGMT100File builds all the bytes before it opens the file. GenerateModel
 * fills a model with one torus object and one material per index, ready for BuildGMT100.
 */
#include "model/gmt_builder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "archive/file_io.h"

namespace arvenor {

namespace {

void Store(std::string& out, std::size_t at, const void* data, std::size_t size) {
  // Empty arrays pass a size of 0 and may have a null data(), and memcpy must not be given a null
  // pointer even for zero bytes, so the copy is skipped.
  if (size > 0) std::memcpy(out.data() + at, data, size);
}
void StoreInt32(std::string& out, std::size_t at, std::int32_t v) { Store(out, at, &v, 4); }

// Turns a file offset into the stored form, which counts from file offset 4. For example, a
// section at file offset 332 is stored as 328.
std::int32_t Stored(std::int64_t fileOffset) {
  return static_cast<std::int32_t>(fileOffset - kGMTBaseOffset);
}

// The model with every count taken from its array.
TGMT100 WithCountsFromArrays(const TGMT100& model) {
  // The model is copied so the caller's record keeps its own counts.
  TGMT100 m = model;
  m.MaterialCount = static_cast<std::int32_t>(m.Materials.size());
  for (TGMT100_MatObject& material : m.Materials) {
    // A material with no bitmaps keeps a stored BitmapCount of zero or below, so such a value
    // survives a round trip. Any other BitmapCount is replaced by the array length.
    if (!material.Bitmaps.empty() || material.BitmapCount > 0) {
      material.BitmapCount = static_cast<std::int32_t>(material.Bitmaps.size());
    }
    for (TGMT100_Bitmap& bitmap : material.Bitmaps) {
      // Only bitmaps with AnimMode 2 or more carry the frame block, so FrameCount is rewritten
      // just for them. The other bitmaps keep their fields as they are.
      if (bitmap.AnimMode >= 2) bitmap.FrameCount = static_cast<std::int32_t>(bitmap.FrameNumbers.size());
    }
  }
  return m;
}

}  // namespace

std::string BuildGMT100(const TGMT100& source, const GMTBuildOptions& options, GMTBuildLayout* layoutOut) {
  const TGMT100 model = WithCountsFromArrays(source);
  const auto& objects = model.Cube.Objects;

  std::vector<unsigned char> materialBytes;
  // The counts were just taken from the arrays, so this only fails when a bitmap without the
  // animation block still disagrees. That is reported as a logic_error, not as a file error.
  if (!EncodeMaterialSection(model, materialBytes)) throw std::logic_error("inconsistent material counts");

  // Any section missing from the requested order is appended in the default order. This makes sure
  // every section gets an offset and a per-object entry, which the copy loop below indexes by
  // object.
  std::vector<GMTSection> order = options.order;
  for (GMTSection s : GMTBuildOptions{}.order) {
    if (std::find(order.begin(), order.end(), s) == order.end()) order.push_back(s);
  }

  GMTBuildLayout layout;
  // Sections start right after the 332 fixed bytes. Each one is preceded by `gap` filler bytes, so
  // with gap 0 and the default order the object table sits at 332.
  std::size_t pos = kGMTFixedStartSize;
  for (GMTSection section : order) {
    pos += options.gap;
    switch (section) {
      case GMTSection::ObjectTable:
        layout.objectTable = static_cast<std::int64_t>(pos);
        pos += kGMTObjectEntrySize * objects.size();
        break;
      case GMTSection::Vertices:
        for (const TGMT_ObjectHeader& o : objects) {
          layout.vertexArrays.push_back(static_cast<std::int64_t>(pos));
          pos += kGMTVertexSize * o.Vertices.size();
        }
        break;
      case GMTSection::Indices:
        for (const TGMT_ObjectHeader& o : objects) {
          layout.indexArrays.push_back(static_cast<std::int64_t>(pos));
          // Indices are 16-bit, so each index array takes two bytes per entry.
          pos += 2 * o.Indices.size();
        }
        break;
      case GMTSection::Faces:
        layout.faceTable = static_cast<std::int64_t>(pos);
        pos += kGMTFaceSize * model.Cube.Faces.size();
        break;
      case GMTSection::AuxRecords:
        layout.auxTable = static_cast<std::int64_t>(pos);
        pos += kGMTAuxRecordSize * model.Cube.AuxRecords.size();
        break;
      case GMTSection::Materials:
        layout.materialSection = static_cast<std::int64_t>(pos);
        pos += materialBytes.size();
        break;
    }
  }
  pos += options.trailing;

  // The buffer starts filled with the filler byte, so gaps and trailing bytes keep it. Every
  // section is then overwritten in place.
  std::string out(pos, static_cast<char>(options.filler));

  // Fixed start: MaterialOffset, the header with the table fields set.
  StoreInt32(out, 0, Stored(layout.materialSection));
  // The whole stored header is copied first, and the table fields are written over it afterwards.
  // Reversing these steps would bring back the model's old counts and offsets.
  Store(out, kGMTBaseOffset, model.Header.data(), kGMTHeaderSize);
  // The three cube values, 12 bytes, are written at file offset 260 inside the header.
  Store(out, kGMTCubeValuesAt, model.Cube.CubeValues.data(), 12);
  StoreInt32(out, kGMTObjectCountAt, static_cast<std::int32_t>(objects.size()));
  StoreInt32(out, kGMTObjectOffsetAt, Stored(layout.objectTable));
  StoreInt32(out, kGMTFaceCountAt, static_cast<std::int32_t>(model.Cube.Faces.size()));
  StoreInt32(out, kGMTFaceOffsetAt, Stored(layout.faceTable));
  StoreInt32(out, kGMTAuxCountAt, static_cast<std::int32_t>(model.Cube.AuxRecords.size()));
  StoreInt32(out, kGMTAuxOffsetAt, Stored(layout.auxTable));

  for (std::size_t i = 0; i < objects.size(); ++i) {
    const TGMT_ObjectHeader& o = objects[i];
    // The copy keeps only the table-entry part of the object, so its reserved bytes come from the
    // model. Counts and offsets are replaced by the built ones.
    TGMT_ObjectEntry entry = o;
    entry.VertexCount = static_cast<std::int32_t>(o.Vertices.size());
    entry.VertexOffset = Stored(layout.vertexArrays[i]);
    entry.IndexCount = static_cast<std::int32_t>(o.Indices.size());
    entry.IndexOffset = Stored(layout.indexArrays[i]);
    Store(out, static_cast<std::size_t>(layout.objectTable) + kGMTObjectEntrySize * i, &entry, kGMTObjectEntrySize);
    Store(out, static_cast<std::size_t>(layout.vertexArrays[i]), o.Vertices.data(), kGMTVertexSize * o.Vertices.size());
    Store(out, static_cast<std::size_t>(layout.indexArrays[i]), o.Indices.data(), 2 * o.Indices.size());
  }
  Store(out, static_cast<std::size_t>(layout.faceTable), model.Cube.Faces.data(), kGMTFaceSize * model.Cube.Faces.size());
  Store(out, static_cast<std::size_t>(layout.auxTable), model.Cube.AuxRecords.data(),
        kGMTAuxRecordSize * model.Cube.AuxRecords.size());
  Store(out, static_cast<std::size_t>(layout.materialSection), materialBytes.data(), materialBytes.size());

  // Where each material and bitmap went.
  std::int64_t at = layout.materialSection + 4;
  // The offsets are traced from the section start past the 4-byte MaterialCount. Each material
  // takes 112 bytes and each bitmap 84, plus 12 and 4 per frame when AnimMode is 2 or more. For
  // example, with the section at S, one material whose single bitmap has 3 frames puts the
  // material at S+4, the bitmap at S+116, and the next material at S+224.
  for (const TGMT100_MatObject& m : model.Materials) {
    layout.materials.push_back(at);
    at += kGMTMaterialFixedSize;
    std::vector<std::int64_t> bitmaps;
    for (const TGMT100_Bitmap& b : m.Bitmaps) {
      bitmaps.push_back(at);
      at += kGMTBitmapFixedSize;
      if (b.AnimMode >= 2) at += kGMTAnimBlockFixedSize + 4 * static_cast<std::int64_t>(b.FrameNumbers.size());
    }
    layout.bitmaps.push_back(std::move(bitmaps));
  }

  // The layout reaches the caller only after a successful build, so a thrown logic_error leaves it
  // as it was.
  if (layoutOut) *layoutOut = std::move(layout);
  return out;
}

void WriteGMT100File(const std::string& path, const TGMT100& model, const GMTBuildOptions& options,
                     GMTBuildLayout* layout) {
  // Building first means an inconsistent model throws before the file is created or truncated.
  const std::string bytes = BuildGMT100(model, options, layout);
  File file(path, File::Mode::CreateTruncate);
  file.WriteAll(bytes.data(), bytes.size());
  file.Close();
}

TGMT100_MatObject MakeMaterial(std::string_view name, std::vector<TGMT100_Bitmap> bitmaps) {
  TGMT100_MatObject m;
  m.Name = MakeName(name);
  m.Diffuse = {0.8f, 0.8f, 0.8f, 1.0f};
  m.Ambient = {0.2f, 0.2f, 0.2f, 1.0f};
  m.Specular = {1.0f, 1.0f, 1.0f, 1.0f};
  m.Emissive = {0.0f, 0.0f, 0.0f, 1.0f};
  m.BlendSource = 4;  // SRCALPHA
  m.BlendDest = 5;    // INVSRCALPHA
  m.SpecularPower = 16.0f;
  // BitmapCount is set from the list so the material already agrees with its array when encoded.
  m.BitmapCount = static_cast<std::int32_t>(bitmaps.size());
  m.Bitmaps = std::move(bitmaps);
  return m;
}

TGMT100_Bitmap MakeBitmap(std::string_view name, std::int32_t flags) {
  TGMT100_Bitmap b;
  b.Name = MakeName(name);
  b.Flags = flags;
  return b;
}

TGMT100_Bitmap MakeAnimatedBitmap(std::string_view name, std::vector<std::int32_t> frames) {
  TGMT100_Bitmap b = MakeBitmap(name);
  // 2 is the lowest AnimMode that stores the animation block, and FrameCount matches the frames
  // given.
  b.AnimMode = 2;
  b.FrameCount = static_cast<std::int32_t>(frames.size());
  b.FrameNumbers = std::move(frames);
  return b;
}

TGMT100 GenerateModel(const GeneratedModelOptions& options) {
  constexpr float kPi = 3.14159265358979f;
  TGMT100 model;
  const int count = std::max(0, options.materialCount);
  // The cap keeps every vertex index within 16 bits. With at most 255 rings and 255 sides the
  // highest index used is 255 * 256 + 255 = 65535.
  const int faces = std::clamp(options.facesPerObject, 0, 2 * 255 * 255);
  // A grid of rings x sides quads, two faces each, just enough for the faces asked.
  int sides = std::max(3, static_cast<int>(std::ceil(std::sqrt(faces / 2.0))));
  // Rings are the face count divided by two faces per side, rounded up, and at least 3. For 512
  // faces, sides = ceil(sqrt(256)) = 16 and rings = 543 / 32 = 16, which gives exactly 512 faces.
  // For 0 faces the grid is still 3 by 3.
  int rings = std::max(3, (faces + 2 * sides - 1) / (2 * sides));
  sides = std::min(sides, 255);
  rings = std::min(rings, 255);
  // The torus centres lie on a circle whose radius grows by 0.4 per material, so more tori still
  // keep apart.
  const float ring = 2.0f + 0.4f * static_cast<float>(count);

  model.Cube.Objects.resize(static_cast<std::size_t>(count));
  model.Cube.Faces.reserve(static_cast<std::size_t>(count) * static_cast<std::size_t>(faces));
  for (int k = 0; k < count; ++k) {
    TGMT_ObjectHeader& object = model.Cube.Objects[static_cast<std::size_t>(k)];
    const float angle = 2.0f * kPi * static_cast<float>(k) / static_cast<float>(std::max(count, 1));
    const float cx = ring * std::cos(angle), cy = ring * std::sin(angle);
    const float major = 1.0f, minor = 0.35f;
    // The loops run to rings and sides inclusive, making (rings+1)*(sides+1) vertices. The seam
    // vertices are duplicated so texture coordinates reach 1.
    for (int r = 0; r <= rings; ++r) {
      const float u = 2.0f * kPi * static_cast<float>(r) / static_cast<float>(rings);
      for (int s = 0; s <= sides; ++s) {
        const float v = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(sides);
        TGMT_Vertex vertex;
        const float nx = std::cos(u) * std::cos(v), ny = std::sin(u) * std::cos(v), nz = std::sin(v);
        vertex.Position = {cx + std::cos(u) * major + nx * minor, cy + std::sin(u) * major + ny * minor, nz * minor};
        vertex.Normal = {nx, ny, nz};
        vertex.TexCoord = {static_cast<float>(r) / static_cast<float>(rings),
                           static_cast<float>(s) / static_cast<float>(sides)};
        object.Vertices.push_back(vertex);
      }
    }
    int made = 0;
    // Quads are split into two triangles until exactly `faces` are made. For 10 faces the 3 by 3
    // grid holds 18, and filling stops after the fifth quad.
    for (int r = 0; r < rings && made < faces; ++r) {
      for (int s = 0; s < sides && made < faces; ++s) {
        const auto at = [&](int rr, int ss) { return static_cast<std::uint16_t>(rr * (sides + 1) + ss); };
        const std::uint16_t a = at(r, s), b = at(r + 1, s), c = at(r + 1, s + 1), d = at(r, s + 1);
        for (const std::array<std::uint16_t, 3>& tri : {std::array<std::uint16_t, 3>{a, b, c},
                                                        std::array<std::uint16_t, 3>{a, c, d}}) {
          if (made == faces) break;
          TGMT_Face face;
          face.VertexIndex = tri;
          face.ObjectIndex = k;
          model.Cube.Faces.push_back(face);
          object.Indices.insert(object.Indices.end(), tri.begin(), tri.end());
          ++made;
        }
      }
    }
    object.VertexCount = static_cast<std::int32_t>(object.Vertices.size());
    object.IndexCount = static_cast<std::int32_t>(object.Indices.size());

    std::vector<TGMT100_Bitmap> bitmaps;
    if (static_cast<std::size_t>(k) < options.textures.size() && !options.textures[static_cast<std::size_t>(k)].empty()) {
      bitmaps.push_back(MakeBitmap(options.textures[static_cast<std::size_t>(k)]));
    }
    TGMT100_MatObject material = MakeMaterial("MATERIAL" + std::to_string(k), std::move(bitmaps));
    // The diffuse channels are cosines shifted by a third of a turn. Material 0 gets 1, 0.25,
    // 0.25.
    const float hue = static_cast<float>(k) / static_cast<float>(std::max(count, 1));
    material.Diffuse = {0.5f + 0.5f * std::cos(2 * kPi * hue), 0.5f + 0.5f * std::cos(2 * kPi * (hue - 1.0f / 3)),
                        0.5f + 0.5f * std::cos(2 * kPi * (hue - 2.0f / 3)), 1.0f};
    model.Materials.push_back(std::move(material));
  }
  // The counts match the arrays. The object offsets are left at 0 for BuildGMT100 to fill in.
  model.Cube.ObjectCount = count;
  model.Cube.FaceCount = static_cast<std::int32_t>(model.Cube.Faces.size());
  model.MaterialCount = count;
  return model;
}

}  // namespace arvenor
