/*
 * Builds the sample model shared by the GMT tests, filling each field with a value that can be
 * told apart from its neighbours. Reserved and header bytes get nonzero patterns, so a decode and
 * write round trip that dropped them would be noticed. The materials cover edge cases: one with
 * odd colour and blend values, a negative bitmap count, a name filling all 32 bytes with three
 * bitmap kinds, and a plain last one.
 */
#include "support/model_fixtures.h"

#include <limits>

#include "model/gmt_builder.h"

namespace arvenor::test {

namespace {

// Fixed normal; the reserved arrays carry distinct nonzero bytes so their positions can be
// checked.
TGMT_Vertex Vertex(float x, float y, float z, float u, float v) {
  TGMT_Vertex vertex;
  vertex.Position = {x, y, z};
  vertex.Normal = {0.0f, 0.0f, 1.0f};
  vertex.TexCoord = {u, v};
  vertex.Reserved1 = {1, 2, 3, 4, 5, 6, 7, 8};
  vertex.Reserved2 = {9, 10, 11, 12, 13, 14, 15, 16};
  return vertex;
}

// Only two separate bytes of Reserved2 are set; the rest keep their default values.
TGMT_Face Face(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::int32_t object) {
  TGMT_Face face;
  face.VertexIndex = {a, b, c};
  face.ObjectIndex = object;
  face.Reserved1 = {0xAA, 0xBB};
  face.Reserved2[0] = 0x11;
  face.Reserved2[23] = 0x22;
  return face;
}

}  // namespace

TGMT100 SampleModel() {
  TGMT100 model;
  // The cast wraps modulo 256, e.g. i = 40 gives 280, stored as 24.
  for (std::size_t i = 0; i < model.Header.size(); ++i) model.Header[i] = static_cast<std::uint8_t>(i * 7);
  model.Cube.CubeValues = {0x01020304u, 0xA0B0C0D0u, 7u};

  TGMT_ObjectHeader quad;
  quad.Reserved1 = {0xDE, 0xAD};
  quad.Reserved2[39] = 0x5A;
  quad.Vertices = {Vertex(0, 0, 0, 0, 0), Vertex(1, 0, 0.5f, 1, 0), Vertex(1, 1, 1, 1, 1), Vertex(0, 1, -2, 0, 1)};
  quad.Indices = {0, 1, 2, 3};
  TGMT_ObjectHeader tri;
  // A NaN Position.z, which as a float compares unequal to itself.
  tri.Vertices = {Vertex(5, 5, std::numeric_limits<float>::quiet_NaN(), 0.25f, 0.75f), Vertex(6, 5, 3, 0, 0),
                  Vertex(5, 6, 4, 1, 1)};
  tri.Indices = {0, 1, 2};
  model.Cube.Objects = {quad, tri};
  model.Cube.Faces = {Face(0, 1, 2, 0), Face(4, 1, 2, 1), Face(0, 2, 3, 0), Face(0, 1, 2, 1)};
  TGMT_AuxRecord aux;
  aux.Bytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  // The second auxiliary record keeps its default bytes.
  model.Cube.AuxRecords = {aux, TGMT_AuxRecord{}};

  TGMT100_MatObject plain = MakeMaterial("PLAIN");
  plain.Flags = -2;
  plain.Diffuse = {0.1f, 0.2f, 0.3f, 0.4f};
  plain.Ambient = {0.5f, 0.6f, 0.7f, 0.8f};
  plain.Specular = {0.9f, 1.0f, 1.5f, -1.0f};
  plain.Emissive = {2.0f, 3.0f, 4.0f, 5.0f};
  // The text output names blend value 12 and prints 40 as unknown.
  plain.BlendSource = 12;
  plain.BlendDest = 40;
  plain.SpecularPower = 33.5f;

  TGMT100_MatObject negative = MakeMaterial("NEGATIVE");
  // Negative count with no bitmaps; the printers show -3 as it stands.
  negative.BitmapCount = -3;

  // The 84-byte bitmap, with flag 0x00800000 printed as 8388608.
  TGMT100_Bitmap still = MakeBitmap("still.dds", 0x00800000);
  still.Reserved1 = 0xCAFEF00Du;
  still.AnimMode = 1;
  TGMT100_Bitmap noFrames = MakeAnimatedBitmap("noframes", {});
  noFrames.AnimReserved1 = 0x11111111u;
  noFrames.AnimReserved2 = 0x22222222u;
  // The 108-byte bitmap with three frame numbers; noFrames above is the 96-byte kind with none.
  TGMT100_Bitmap frames = MakeAnimatedBitmap("lava", {3, 4, -5});
  frames.AnimMode = 3;
  frames.AnimReserved1 = 0x33333333u;
  frames.AnimReserved2 = 0x44444444u;
  // Params run from -5 to 4 across the ten entries.
  for (std::size_t k = 0; k < kGMTParamCount; ++k) frames.Params[k] = static_cast<std::int32_t>(k) - 5;
  TGMT100_MatObject full = MakeMaterial("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", {still, noFrames, frames});
  // Only the top and bottom bits are set; read as signed, this is -2147483647.
  full.Flags = static_cast<std::int32_t>(0x80000001u);

  TGMT100_MatObject last = MakeMaterial("LAST", {MakeBitmap("last.tga")});
  model.Materials = {plain, negative, full, last};
  // The count is set by hand to match the four materials in the vector.
  model.MaterialCount = 4;
  return model;
}

}  // namespace arvenor::test
