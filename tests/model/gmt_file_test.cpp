/*
 * Tests WriteBackMaterials, which patches edited material fields into the GMT file a model was
 * decoded from, along with the source stamp LoadGMT100File keeps for that purpose, and HashBytes.
 * The fixture builds a file whose section order places the materials between faces and vertices,
 * records every material and bitmap offset in a GMTBuildLayout, keeps the original bytes and loads
 * them. The tests require that only the bytes of edited fields change, that the file size stays
 * the same, and that a reload gives the edited model. In every case where the model and the file
 * no longer match, nothing may be written.
 */
#include "model/gmt_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "model/gmt_builder.h"
#include "support/archive_builder.h"
#include "support/model_fixtures.h"
#include "support/test_folder.h"

namespace arvenor {
namespace {

// Byte positions at which two strings of equal length differ.
std::vector<std::size_t> Differences(const std::string& a, const std::string& b) {
  // Only the common prefix is compared; callers check the sizes separately.
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    if (a[i] != b[i]) at.push_back(i);
  }
  return at;
}

// Consecutive byte positions starting at from, e.g. Range(100, 1) gives {100}.
std::vector<std::size_t> Range(std::int64_t from, std::size_t length) {
  std::vector<std::size_t> r;
  for (std::size_t i = 0; i < length; ++i) r.push_back(static_cast<std::size_t>(from) + i);
  return r;
}

class WriteBackTest : public ::testing::Test {
 public:
  void SetUp() override {
    // The material section sits between the faces and the geometry behind it.
    GMTBuildOptions options;
    // Placing the materials mid-file means write-back must find them by their real offsets and
    // leave the vertex data behind them alone.
    options.order = {GMTSection::ObjectTable, GMTSection::Faces, GMTSection::Materials, GMTSection::Vertices,
                     GMTSection::Indices, GMTSection::AuxRecords};
    options.gap = 5;
    // layout receives the offset of each material and each bitmap as written, from which the
    // expected changed bytes are computed.
    WriteGMT100File(path, test::SampleModel(), options, &layout);
    original = test::ReadFile(path);
    ASSERT_TRUE(LoadGMT100File(path, loaded, messages));
  }

  test::TestFolder dir;
  std::string path = dir / "CAR.GMT";
  GMTBuildLayout layout;
  std::string original;
  LoadedGMTModel loaded;
  test::RecordingMessages messages;
};

TEST_F(WriteBackTest, ChangesExactlyTheBytesOfTheEditedFields) {
  const struct {
    const char* name;
    std::function<void(TGMT100&)> edit;
    std::function<std::vector<std::size_t>(const GMTBuildLayout&)> changed;
  } cases[] = {
      // Each new value differs from the old one in every byte it changes.
      {"no edit", [](TGMT100&) {}, [](const GMTBuildLayout&) { return std::vector<std::size_t>{}; }},
      {"ambient green of material 2", [](TGMT100& m) { m.Materials[2].Ambient[1] = 0.123f; },
       [](const GMTBuildLayout& l) { return Range(l.materials[2] + 52 + 4, 4); }},
      {"emissive alpha of the last material", [](TGMT100& m) { m.Materials[3].Emissive[3] = 0.123f; },
       [](const GMTBuildLayout& l) { return Range(l.materials[3] + 84 + 12, 4); }},
      {"flags of the 108-byte bitmap", [](TGMT100& m) { m.Materials[2].Bitmaps[2].Flags = 0x00000100; },
       [](const GMTBuildLayout& l) { return Range(l.bitmaps[2][2] + 33, 1); }},
      {"blend source", [](TGMT100& m) { m.Materials[0].BlendSource = 1; },
       [](const GMTBuildLayout& l) { return Range(l.materials[0] + 100, 1); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from the original bytes and a fresh load, so edits do not pile up and the
    // stamp matches the file.
    test::WriteFile(path, original);
    ASSERT_TRUE(LoadGMT100File(path, loaded, messages));
    c.edit(loaded.GMTModel);
    ASSERT_EQ(WriteBackMaterials(loaded, path), WriteBackResult::Written);
    const std::string after = test::ReadFile(path);
    EXPECT_EQ(after.size(), original.size());
    EXPECT_EQ(Differences(original, after), c.changed(layout));

    // Decoding the file again gives the edited model.
    TGMT100 again;
    ASSERT_TRUE(LoadGMT100File(path, again, messages));
    // Equality after a reload shows the patched bytes encode exactly the edit.
    EXPECT_TRUE(again == loaded.GMTModel);
  }
}

// The second write succeeds only if the first one updated the stamp to the new file contents;
// otherwise it would be refused as not decoded from this file.
TEST_F(WriteBackTest, CanBeRepeatedAfterFurtherEdits) {
  loaded.GMTModel.Materials[0].Diffuse[0] = 0.75f;
  ASSERT_EQ(WriteBackMaterials(loaded, path), WriteBackResult::Written);
  loaded.GMTModel.Materials[0].Diffuse[0] = 0.125f;
  loaded.GMTModel.Materials[1].SpecularPower = 2.0f;
  ASSERT_EQ(WriteBackMaterials(loaded, path), WriteBackResult::Written);
  TGMT100 again;
  ASSERT_TRUE(LoadGMT100File(path, again, messages));
  EXPECT_EQ(again.Materials[0].Diffuse[0], 0.125f);
  EXPECT_EQ(again.Materials[1].SpecularPower, 2.0f);
}

// Every way the model and the file can part company: nothing may be written.
TEST_F(WriteBackTest, RefusesAFileTheModelWasNotDecodedFrom) {
  const std::string other = dir / "OTHER.GMT";
  const struct {
    const char* name;
    std::function<std::string(WriteBackTest&)> prepare;  // gives the path to write to
    WriteBackResult expected;
  } cases[] = {
      {"file changed underneath, same length",
       [](WriteBackTest& t) {
         std::string changed = t.original;
         // Flipping one bit in vertex data keeps the length, so the check must look at the content
         // and not just the size.
         changed[t.layout.vertexArrays[0] + 1] ^= 1;
         test::WriteFile(t.path, changed);
         return t.path;
       },
       WriteBackResult::NotDecodedFromFile},
      {"file refilled with another model",
       [](WriteBackTest& t) {
         WriteGMT100File(t.path, GenerateModel({.materialCount = 4, .facesPerObject = 8}));
         return t.path;
       },
       WriteBackResult::NotDecodedFromFile},
      {"the same bytes under another name",
       [&](WriteBackTest& t) {
         // Identical bytes under another path are still refused, so the stamp ties the model to
         // the path as well.
         test::WriteFile(other, t.original);
         return other;
       },
       WriteBackResult::NotDecodedFromFile},
      {"after a failed decode",
       [](WriteBackTest& t) {
         test::WriteFile(t.path + ".bad", std::string(10, 'x'));
         // A failed load into the same LoadedGMTModel leaves no valid stamp behind, even though
         // the file at t.path is untouched.
         EXPECT_FALSE(LoadGMT100File(t.path + ".bad", t.loaded, t.messages));
         return t.path;
       },
       WriteBackResult::NotDecodedFromFile},
      {"after the model was cleared",
       [](WriteBackTest& t) {
         t.loaded.Clear();
         return t.path;
       },
       WriteBackResult::NotDecodedFromFile},
      {"a bitmap added to the model",
       [](WriteBackTest& t) {
         // Adding a bitmap changes the model's shape, so it no longer fits the bytes on disk even
         // though the file itself is unchanged.
         t.loaded.GMTModel.Materials[0].Bitmaps.push_back(MakeBitmap("x"));
         t.loaded.GMTModel.Materials[0].BitmapCount = 1;
         return t.path;
       },
       WriteBackResult::NotDecodedFromFile},
      {"file removed",
       [](WriteBackTest& t) {
         std::filesystem::remove(t.path);
         return t.path;
       },
       WriteBackResult::NoFile},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::WriteFile(path, original);
    ASSERT_TRUE(LoadGMT100File(path, loaded, messages));
    // Each case makes a real edit, so a refusal cannot pass simply because there was nothing to
    // write.
    loaded.GMTModel.Materials[0].Diffuse[0] = 0.5f;
    const std::string target = c.prepare(*this);
    // Captured after prepare, so the comparison is against what write-back actually saw; a missing
    // target has no bytes to compare.
    const std::string before = std::filesystem::exists(target) ? test::ReadFile(target) : std::string();
    EXPECT_EQ(WriteBackMaterials(loaded, target), c.expected);
    if (std::filesystem::exists(target)) {
      EXPECT_EQ(test::ReadFile(target), before);
    }
  }
}

// The file is made read-only, which root ignores, hence the skip; the result must be Failed with
// the content unchanged.
TEST_F(WriteBackTest, ReportsAFileThatCannotBeWritten) {
  if (test::RunningAsRoot()) GTEST_SKIP() << "permissions are not enforced for root";
  std::filesystem::permissions(path, std::filesystem::perms::owner_read);
  loaded.GMTModel.Materials[0].Diffuse[0] = 0.5f;
  EXPECT_EQ(WriteBackMaterials(loaded, path), WriteBackResult::Failed);
  EXPECT_EQ(test::ReadFile(path), original);
}

// A failed decode of another file must drop both the stamp and the model, resetting it to a
// default TGMT100.
TEST(LoadedGMTModel, DecoderErrorClearsModelAndStamp) {
  test::TestFolder dir;
  LoadedGMTModel loaded;
  test::RecordingMessages messages;
  WriteGMT100File(dir / "A.GMT", test::SampleModel());
  ASSERT_TRUE(LoadGMT100File(dir / "A.GMT", loaded, messages));
  EXPECT_TRUE(loaded.Source.Valid);
  test::WriteFile(dir / "B.GMT", std::string(400, '\xFF'));
  EXPECT_FALSE(LoadGMT100File(dir / "B.GMT", loaded, messages));
  EXPECT_FALSE(loaded.Source.Valid);
  EXPECT_TRUE(loaded.GMTModel == TGMT100{});
}

// Changes at the first byte, the last byte and on either side of 32-byte boundaries must all
// change the hash. Hashing 99 of the same zero bytes must too, so the length counts even when the
// trailing bytes are zero.
TEST(HashBytes, DependsOnEveryByteAndTheLength) {
  std::string data(100, '\0');
  const std::uint64_t base = HashBytes(test::Bytes(data), data.size());
  for (std::size_t i : {0, 31, 32, 63, 95, 99}) {
    std::string changed = data;
    changed[i] = 1;
    EXPECT_NE(HashBytes(test::Bytes(changed), changed.size()), base) << i;
  }
  EXPECT_NE(HashBytes(test::Bytes(data), 99), base);
  EXPECT_EQ(HashBytes(test::Bytes(data), data.size()), base);
}

}  // namespace
}  // namespace arvenor
