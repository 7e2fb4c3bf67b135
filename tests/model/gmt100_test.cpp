/*
 * Tests DecodeGMT100 and its helpers against files made by BuildGMT100. Round trips compare each
 * decode with Expected. Expected copies the builder's input and adds what the decoder fills in:
 * the header bytes, the counts, the offsets and object entries read back from the file, and NaN in
 * position z turned to zero. Damage cases patch single 32-bit fields found through the builder's
 * layout. Each one must fail with exactly one prefixed error and leave an emptied model. Random
 * mutation and noise runs check that no read leaves the buffer.
 */
#include "model/gmt100.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <random>

#include "model/gmt_builder.h"
#include "model/gmt_file.h"
#include "support/archive_builder.h"
#include "support/model_fixtures.h"
#include "support/test_folder.h"

namespace arvenor {
namespace {

using test::Bytes;
using test::PatchInt32;

// The model with the counts the builder writes, for comparing with a decode.
TGMT100 Expected(const TGMT100& source, const std::string& file) {
  TGMT100 m = source;
  // Every offset is read from the file rather than computed, so the comparison does not depend on
  // how the builder lays tables out.
  m.MaterialOffset = test::PeekInt32(file, 0);
  // The header follows the 4-byte material offset at the very start of the file.
  std::memcpy(m.Header.data(), file.data() + 4, kGMTHeaderSize);
  m.Cube.ObjectCount = static_cast<std::int32_t>(m.Cube.Objects.size());
  m.Cube.ObjectOffset = test::PeekInt32(file, kGMTObjectOffsetAt);
  m.Cube.FaceCount = static_cast<std::int32_t>(m.Cube.Faces.size());
  m.Cube.FaceOffset = test::PeekInt32(file, kGMTFaceOffsetAt);
  m.Cube.AuxCount = static_cast<std::int32_t>(m.Cube.AuxRecords.size());
  m.Cube.AuxOffset = test::PeekInt32(file, kGMTAuxOffsetAt);
  for (TGMT_ObjectHeader& o : m.Cube.Objects) {
    const std::size_t i = static_cast<std::size_t>(&o - m.Cube.Objects.data());
    TGMT_ObjectEntry entry;
    // Stored offsets count from byte 4, so object i's 64-byte entry starts at 4 + ObjectOffset +
    // 64 * i. A table stored at 328 begins at file byte 332.
    std::memcpy(&entry, file.data() + 4 + m.Cube.ObjectOffset + 64 * i, 64);
    // Replaces only the ObjectEntry base part, leaving the vertex and index vectors as built.
    static_cast<TGMT_ObjectEntry&>(o) = entry;
    // Follows the decoder, which turns NaN in position z into 0.
    for (TGMT_Vertex& v : o.Vertices) v.Position[2] = NanToZero(v.Position[2]);
  }
  return m;
}

bool Decode(const std::string& file, TGMT100& model, std::string& error) {
  return DecodeGMT100(Bytes(file), file.size(), model, error);
}

TEST(NanToZero, ZeroesOnlyNaNs) {
  const float inf = std::numeric_limits<float>::infinity();
  // Bit patterns in and out, so that NaN payloads and the sign of zero are compared exactly rather
  // than with float ==.
  const struct {
    std::uint32_t in, out;
  } cases[] = {
      {0x7FC00000u, 0},            // quiet NaN
      {0x7F800001u, 0},            // signalling NaN
      {0xFFFFFFFFu, 0},            // negative NaN
      {std::bit_cast<std::uint32_t>(inf), std::bit_cast<std::uint32_t>(inf)},
      {std::bit_cast<std::uint32_t>(-inf), std::bit_cast<std::uint32_t>(-inf)},
      {0x80000000u, 0x80000000u},  // -0 keeps its sign
      {std::bit_cast<std::uint32_t>(1.5f), std::bit_cast<std::uint32_t>(1.5f)},
      {0x00000001u, 0x00000001u},  // smallest denormal
  };
  for (const auto& c : cases) {
    EXPECT_EQ(std::bit_cast<std::uint32_t>(NanToZero(std::bit_cast<float>(c.in))), c.out) << std::hex << c.in;
  }
}

// Every table order, with and without gaps, decodes back to the model written.
TEST(DecodeGMT100, ReadsTablesInAnyOrder) {
  using S = GMTSection;
  const std::vector<std::vector<S>> orders = {
      {S::ObjectTable, S::Vertices, S::Indices, S::Faces, S::AuxRecords, S::Materials},
      {S::Materials, S::Faces, S::Indices, S::ObjectTable, S::AuxRecords, S::Vertices},
      {S::Faces, S::Vertices, S::Materials, S::Indices, S::AuxRecords, S::ObjectTable},  // materials in the middle
  };
  const TGMT100 source = test::SampleModel();
  for (const auto& order : orders) {
    for (std::size_t gap : {0, 3}) {
      GMTBuildOptions options;
      options.order = order;
      options.gap = gap;
      // A gap of 3 between sections and after the last one also moves later tables off 4-byte
      // boundaries.
      options.trailing = gap;
      const std::string file = BuildGMT100(source, options);
      TGMT100 model;
      std::string error;
      ASSERT_TRUE(Decode(file, model, error)) << error;
      EXPECT_TRUE(model == Expected(source, file));
      // BaseOffset 4 means stored offsets are counted from just after the leading material offset
      // field.
      EXPECT_EQ(model.BaseOffset, 4);
    }
  }
}

TEST(DecodeGMT100, KeepsHeaderAndRawBytes) {
  const std::string file = BuildGMT100(test::SampleModel());
  TGMT100 model;
  std::string error;
  ASSERT_TRUE(Decode(file, model, error)) << error;
  EXPECT_EQ(0, std::memcmp(model.Header.data(), file.data() + 4, kGMTHeaderSize));
  EXPECT_EQ(model.Cube.CubeValues, (std::array<std::uint32_t, 3>{0x01020304u, 0xA0B0C0D0u, 7u}));
  // The object table right behind the header has stored offset 328.
  EXPECT_EQ(model.Cube.ObjectOffset, 328);
  // Reserved bytes that the decoder does not interpret must still come back byte for byte.
  EXPECT_EQ(model.Cube.Objects[0].Reserved1[1], 0xAD);
  EXPECT_EQ(model.Cube.Objects[0].Reserved2[39], 0x5A);
  EXPECT_EQ(model.Cube.Faces[0].Reserved1, (std::array<std::uint8_t, 2>{0xAA, 0xBB}));
  EXPECT_EQ(model.Cube.Faces[0].Reserved2[23], 0x22);
  EXPECT_EQ(model.Cube.Objects[1].Vertices[0].Reserved2[7], 16);
  EXPECT_EQ(model.Cube.AuxRecords[0].Bytes[15], 16);
}

TEST(DecodeGMT100, MaterialsAndBitmapsHaveTheirLengths) {
  // Only materials: no bitmaps (112), negative count (112), bitmaps of 84, 96 and 108, one of 84.
  TGMT100 source = test::SampleModel();
  // With the cube emptied, only the header and the material section remain: 332 + 4 + 448 + 372 =
  // 1156 bytes.
  source.Cube = TGMT_Cube{};
  const std::string file = BuildGMT100(source);
  EXPECT_EQ(file.size(), 332u + 4 + 4 * 112 + 84 + 96 + 108 + 84);

  TGMT100 model;
  std::string error;
  ASSERT_TRUE(Decode(file, model, error)) << error;
  ASSERT_EQ(model.MaterialCount, 4);
  EXPECT_EQ(NameText(model.Materials[0].Name), "PLAIN");
  EXPECT_EQ(model.Materials[0].BlendSource, 12);
  EXPECT_EQ(model.Materials[0].BlendDest, 40);
  // A negative BitmapCount is kept as read and yields no bitmaps, instead of an error.
  EXPECT_EQ(model.Materials[1].BitmapCount, -3);
  EXPECT_TRUE(model.Materials[1].Bitmaps.empty());
  const TGMT100_MatObject& full = model.Materials[2];
  EXPECT_EQ(NameText(full.Name), "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");  // all 32 bytes, no NUL
  // Flags with the top bit set read back as a negative int32.
  EXPECT_EQ(full.Flags, static_cast<std::int32_t>(0x80000001u));
  ASSERT_EQ(full.Bitmaps.size(), 3u);
  EXPECT_EQ(full.Bitmaps[0].AnimMode, 1);
  EXPECT_EQ(full.Bitmaps[0].FrameCount, 0);
  EXPECT_EQ(full.Bitmaps[0].Reserved1, 0xCAFEF00Du);
  EXPECT_EQ(full.Bitmaps[1].FrameCount, 0);
  EXPECT_EQ(full.Bitmaps[1].AnimReserved2, 0x22222222u);
  EXPECT_EQ(full.Bitmaps[2].FrameNumbers, (std::vector<std::int32_t>{3, 4, -5}));
  EXPECT_EQ(full.Bitmaps[2].AnimReserved1, 0x33333333u);
  EXPECT_EQ(full.Bitmaps[2].Params[9], 4);
  EXPECT_EQ(NameText(model.Materials[3].Bitmaps[0].Name), "last.tga");
  EXPECT_TRUE(model == Expected(source, file));
}

TEST(DecodeGMT100, ZeroesNaNOnlyInPositionZ) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  TGMT100 source;
  TGMT_ObjectHeader object;
  TGMT_Vertex v;
  v.Position = {nan, 1.0f, nan};
  v.Normal = {nan, nan, nan};
  v.TexCoord = {nan, nan};
  TGMT_Vertex w;
  w.Position = {0.0f, 0.0f, inf};
  object.Vertices = {v, w};
  source.Cube.Objects = {object};
  TGMT100 model;
  std::string error;
  ASSERT_TRUE(Decode(BuildGMT100(source), model, error)) << error;
  const TGMT_Vertex& got = model.Cube.Objects[0].Vertices[0];
  // Compared as bits, so the result must be +0 and not -0.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(got.Position[2]), 0u);
  EXPECT_TRUE(std::isnan(got.Position[0]));
  EXPECT_TRUE(std::isnan(got.Normal[2]));
  EXPECT_TRUE(std::isnan(got.TexCoord[0]));
  // Infinity in z is not a NaN and passes through.
  EXPECT_EQ(model.Cube.Objects[0].Vertices[1].Position[2], inf);
}

TEST(DecodeGMT100, EmptyModelDecodes) {
  const std::string file = BuildGMT100(TGMT100{});
  // 336 bytes: the 332-byte minimum plus a material count of zero.
  EXPECT_EQ(file.size(), 336u);
  TGMT100 model;
  std::string error;
  ASSERT_TRUE(Decode(file, model, error)) << error;
  EXPECT_EQ(model.MaterialCount, 0);
  EXPECT_EQ(model.Cube.ObjectCount, 0);
  EXPECT_TRUE(model.Materials.empty() && model.Cube.Objects.empty() && model.Cube.Faces.empty());
}

// Damage applied to the built sample file; `expect` is part of the error text.
struct Damage {
  const char* name;
  std::function<void(std::string&, const GMTBuildLayout&)> apply;
  const char* expect;
};

TEST(DecodeGMT100, DamagedFilesFailWithAnEmptyModel) {
  const auto objectField = [](int object, int field, std::int32_t value) {
    // Patches one int32 at byte `field` of entry `object`. The expected messages tie field 8 to
    // VertexCount, 12 to the vertex array, 16 to IndexCount and 20 to the index array.
    return [=](std::string& f, const GMTBuildLayout& l) { PatchInt32(f, l.objectTable + 64 * object + field, value); };
  };
  const std::vector<Damage> cases = {
      {"short file", [](std::string& f, const GMTBuildLayout&) { f.resize(331); }, "shorter than the 332 bytes"},
      {"material offset past the end",
       [](std::string& f, const GMTBuildLayout&) { PatchInt32(f, 0, static_cast<std::int32_t>(f.size())); },
       "material count"},
      {"material offset before the start", [](std::string& f, const GMTBuildLayout&) { PatchInt32(f, 0, -5); },
       "material count"},
      {"negative ObjectCount", [](std::string& f, const GMTBuildLayout&) { PatchInt32(f, kGMTObjectCountAt, -1); },
       "ObjectCount is negative"},
      {"negative VertexCount", objectField(1, 8, -1), "VertexCount of object 1 is negative"},
      {"negative IndexCount", objectField(0, 16, -1), "IndexCount of object 0 is negative"},
      {"negative FaceCount", [](std::string& f, const GMTBuildLayout&) { PatchInt32(f, kGMTFaceCountAt, -7); },
       "FaceCount is negative"},
      {"negative AuxCount", [](std::string& f, const GMTBuildLayout&) { PatchInt32(f, kGMTAuxCountAt, -1); },
       "AuxCount is negative"},
      {"negative MaterialCount",
       [](std::string& f, const GMTBuildLayout& l) { PatchInt32(f, l.materialSection, -1); },
       "MaterialCount is negative"},
      {"negative FrameCount",
       [](std::string& f, const GMTBuildLayout& l) { PatchInt32(f, l.bitmaps[2][2] + 44, -1); },
       "FrameCount of bitmap 2 of material 2 is negative"},
      {"object table past the end",
       [](std::string& f, const GMTBuildLayout&) { PatchInt32(f, kGMTObjectOffsetAt, static_cast<std::int32_t>(f.size()) - 4 - 127); },
       "object header table"},
      {"vertex array before the start", objectField(0, 12, -5), "vertex array of object 0"},
      {"index array one byte too long",
       [](std::string& f, const GMTBuildLayout& l) {
         // The stored offset size - 4 - 5 places object 1's index array at file byte size - 5,
         // which the test expects to be one byte too few.
         PatchInt32(f, l.objectTable + 64 + 20, static_cast<std::int32_t>(f.size()) - 4 - 5);
       },
       "index array of object 1"},
      {"huge face count", [](std::string& f, const GMTBuildLayout&) { PatchInt32(f, kGMTFaceCountAt, 0x7FFFFFFF); },
       "face table"},
      {"aux table offset overflowing",
       [](std::string& f, const GMTBuildLayout&) { PatchInt32(f, kGMTAuxOffsetAt, 0x7FFFFFFF); }, "auxiliary table"},
      {"huge material count",
       [](std::string& f, const GMTBuildLayout& l) { PatchInt32(f, l.materialSection, 0x7FFFFFFF); }, "materials"},
      {"huge bitmap count",
       [](std::string& f, const GMTBuildLayout& l) { PatchInt32(f, l.materials[3] + 108, 0x7FFFFFFF); },
       "bitmaps of material 3"},
      {"huge frame count",
       [](std::string& f, const GMTBuildLayout& l) { PatchInt32(f, l.bitmaps[2][2] + 44, 0x7FFFFFFF); },
       "frame numbers of bitmap 2 of material 2"},
      {"last bitmap cut short", [](std::string& f, const GMTBuildLayout&) { f.resize(f.size() - 1); },
       "the 1 bitmaps of material 3: 84 bytes at file offset"},
  };
  TGMT100 source = test::SampleModel();
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.name);
    GMTBuildLayout layout;
    std::string file = BuildGMT100(source, {}, &layout);
    c.apply(file, layout);
    // The loop builds a fresh file for each case, so one case's damage never leaks into the next.
    TGMT100 model = source;  // a full model beforehand: the failure must empty it
    test::RecordingMessages messages;
    EXPECT_FALSE(DecodeGMT100(Bytes(file), file.size(), model, messages));
    // Both the model and the message are checked: the message must be the only one, carry the
    // decoder prefix, and name the failing table or field.
    EXPECT_TRUE(model == TGMT100{});
    ASSERT_EQ(messages.errors.size(), 1u);
    EXPECT_EQ(messages.errors[0].rfind("GMT 1.00 decoder error : ", 0), 0u) << messages.errors[0];
    EXPECT_NE(messages.errors[0].find(c.expect), std::string::npos) << messages.errors[0];
  }
}

// 5000 vertices take 240000 bytes, and 4000 * 240000 = 960000000, the total in the expected
// message.
TEST(DecodeGMT100, RefusesObjectsSharingArraysBeyondAllMeasure) {
  // 4,000 objects all naming the same 240 KB vertex array: 960 MB from a 500 KB file.
  TGMT100 source;
  source.Cube.Objects.resize(4000);
  source.Cube.Objects[0].Vertices.resize(5000);
  GMTBuildLayout layout;
  std::string file = BuildGMT100(source, {}, &layout);
  for (int i = 1; i < 4000; ++i) {
    // Objects 1 to 3999 are given object 0's VertexCount and its vertex offset, which is read back
    // from field 12 of object 0's entry.
    PatchInt32(file, layout.objectTable + 64 * i + 8, 5000);
    PatchInt32(file, layout.objectTable + 64 * i + 12, test::PeekInt32(file, layout.objectTable + 12));
  }
  TGMT100 model;
  std::string error;
  EXPECT_FALSE(Decode(file, model, error));
  EXPECT_NE(error.find("the vertex and index arrays of the 4000 objects come to 960000000 bytes"), std::string::npos)
      << error;

  // A few objects sharing one array are fine.
  PatchInt32(file, kGMTObjectCountAt, 3);
  ASSERT_TRUE(Decode(file, model, error)) << error;
  EXPECT_EQ(model.Cube.Objects[2].Vertices.size(), 5000u);
}

// Mutated and truncated files, and plain noise, decode or fail cleanly; under the
// sanitizers this shows that no read leaves the buffer.
TEST(DecodeGMT100, ArbitraryBytesStayInsideTheBuffer) {
  // A fixed seed, so any failing round repeats from run to run.
  std::mt19937 random(20261217);
  GMTBuildLayout layout;
  const std::string valid = BuildGMT100(test::SampleModel(), {}, &layout);
  std::vector<std::int64_t> fields = {0, kGMTObjectCountAt, kGMTObjectOffsetAt, kGMTFaceCountAt, kGMTFaceOffsetAt,
                                      kGMTAuxCountAt, kGMTAuxOffsetAt, layout.materialSection};
  // Fields 8 up to 124 past the table start cover the count and offset fields of the first two
  // object entries.
  for (std::int64_t at = layout.objectTable + 8; at < layout.objectTable + 128; at += 4) fields.push_back(at);
  // Each material's BitmapCount sits 108 bytes in, and fields 40 and 44 of each bitmap are added
  // below.
  for (std::int64_t m : layout.materials) fields.push_back(m + 108);
  for (const auto& b : layout.bitmaps) {
    for (std::int64_t at : b) {
      fields.push_back(at + 40);
      fields.push_back(at + 44);
    }
  }
  // Edge values: sign changes, the usual object table offset 328, the int32 limits, and the file
  // length and length minus 4, which place an offset at the end or just inside it.
  const std::int32_t interesting[] = {-1, 0, 1, 2, 3, 100, 328, 0x7FFFFFFF, static_cast<std::int32_t>(0x80000000u),
                                      static_cast<std::int32_t>(valid.size()), static_cast<std::int32_t>(valid.size()) - 4};
  int succeeded = 0;
  for (int round = 0; round < 4000; ++round) {
    std::string file = valid;
    // One to four edits per round, each either a field patch or one random byte; a quarter of the
    // rounds then also cut the file.
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits; ++e) {
      if (random() % 2) {
        const std::int64_t at = fields[random() % fields.size()];
        // Two times in three an edge value is used, otherwise a small number below 2000.
        PatchInt32(file, at, random() % 3 ? interesting[random() % std::size(interesting)]
                                          : static_cast<std::int32_t>(random() % 2000));
      } else {
        file[random() % file.size()] = static_cast<char>(random());
      }
    }
    if (random() % 4 == 0) file.resize(random() % file.size());
    // A copy of exactly the file's length, so that the sanitizers see any overrun.
    std::vector<unsigned char> exact(file.begin(), file.end());
    TGMT100 model;
    std::string error;
    if (DecodeGMT100(exact.data(), exact.size(), model, error)) {
      ++succeeded;
    } else {
      // A failure must empty the model and leave an error, as in the damage cases.
      EXPECT_TRUE(model == TGMT100{});
      EXPECT_FALSE(error.empty());
    }
  }
  // At least one mutant has to decode, so success paths are exercised too.
  EXPECT_GT(succeeded, 0);
  for (int round = 0; round < 500; ++round) {
    std::vector<unsigned char> noise(random() % 2048);
    // Most bytes are 0 to 7, so counts and offsets read from noise are often small enough to get
    // past the first checks.
    for (unsigned char& b : noise) b = static_cast<unsigned char>(random() % 4 ? random() % 8 : random());
    TGMT100 model;
    std::string error;
    // The result is ignored: only the absence of out-of-buffer reads matters here.
    DecodeGMT100(noise.data(), noise.size(), model, error);
  }
}

TEST(LoadGMT100File, ReadsTheFileOrShowsTheInputOutputError) {
  test::TestFolder dir;
  const TGMT100 source = test::SampleModel();
  WriteGMT100File(dir / "car.gmt", source);
  TGMT100 model;
  test::RecordingMessages messages;
  ASSERT_TRUE(LoadGMT100File(dir / "car.gmt", model, messages));
  EXPECT_TRUE(model == Expected(source, test::ReadFile(dir / "car.gmt")));

  EXPECT_FALSE(LoadGMT100File(dir / "missing.gmt", model, messages));
  ASSERT_EQ(messages.errors.size(), 1u);
  // A missing file is reported without the decoder prefix, but the message names the file.
  EXPECT_EQ(messages.errors[0].find("GMT 1.00"), std::string::npos);
  EXPECT_NE(messages.errors[0].find("missing.gmt"), std::string::npos);

  test::WriteFile(dir / "short.gmt", std::string(100, 'x'));
  EXPECT_FALSE(LoadGMT100File(dir / "short.gmt", model, messages));
  ASSERT_EQ(messages.errors.size(), 2u);
  // A readable but short file fails inside the decoder and so carries its prefix.
  EXPECT_EQ(messages.errors[1].rfind("GMT 1.00 decoder error : ", 0), 0u);
  EXPECT_TRUE(model == TGMT100{});
}

TEST(GMTNames, BlendModeNamesAndNameFields) {
  EXPECT_EQ(BlendModeName(0), "ZERO");
  EXPECT_EQ(BlendModeName(4), "SRCALPHA");
  EXPECT_EQ(BlendModeName(5), "INVSRCALPHA");
  EXPECT_EQ(BlendModeName(12), "BOTHINVSRCALPHA");
  // 13 lies past the last name and gives an empty string.
  EXPECT_EQ(BlendModeName(13), "");
  EXPECT_EQ(NameText(MakeName("wheel")), "wheel");
  // Names fill a 32-byte field, so 40 letters are cut to 32.
  EXPECT_EQ(NameText(MakeName(std::string(40, 'a'))), std::string(32, 'a'));
  TGMT_Name inner = MakeName("ab");
  inner[3] = 'z';  // bytes after the first NUL are not part of the name
  EXPECT_EQ(NameText(inner), "ab");
}

}  // namespace
}  // namespace arvenor
