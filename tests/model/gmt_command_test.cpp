/*
 * Tests RunGmtCommand, which prints a GMT model as text or JSON, read either from a plain file or,
 * when an entry name is given, from that entry of an archive. Each call goes through Gmt, which
 * captures both streams and the exit status. The fixture writes the sample model to car.gmt and an
 * archive holding a DDS picture, a byte copy of that model, an entry whose stored bytes cannot be
 * inflated, and one too short to decode. The tests check text fragments and JSON fields, that
 * archive and file give identical output, and that every failure yields status 1, no output and a
 * message.
 */
#include "cli/gmt_command.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "model/gmt_builder.h"
#include "support/archive_builder.h"
#include "support/model_fixtures.h"
#include "support/test_folder.h"

namespace arvenor {
namespace {

// Exit status plus everything the command wrote to each stream.
struct CommandRun {
  int status;
  std::string out, err;
};

// Fresh streams on every call keep one run's output out of the next; a null entry makes the
// command read path itself as the model.
CommandRun Gmt(const std::string& path, std::optional<std::string> entry, bool json) {
  std::ostringstream out, err;
  const int status = RunGmtCommand(path, entry, json, out, err);
  return {status, out.str(), err.str()};
}

class GmtCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model = dir / "car.gmt";
    WriteGMT100File(model, test::SampleModel());
    archive = dir / "cars.gtr";
    // Stored raw but claiming 100 uncompressed bytes from the 8 it holds, so unpacking this entry
    // fails; it also shows that decoding one entry leaves the others untouched.
    test::FixtureEntry broken{.name = "BROKEN.GMT", .storage = test::FixtureEntry::Storage::Raw, .raw = "not zlib"};
    broken.uncompressedSize = 100;
    // SHORT.GMT unpacks fine but is only 20 bytes, so it reaches the decoder and fails there.
    test::WriteFile(archive, test::BuildArchive({{.name = "A.DDS", .content = test::MakeDDS("DXT1")},
                                                 {.name = "CAR.GMT", .content = test::ReadFile(model)},
                                                 broken,
                                                 {.name = "SHORT.GMT", .content = std::string(20, 'x')}}));
  }
  test::TestFolder dir;
  std::string model, archive;
};

TEST_F(GmtCommandTest, PrintsTheModelAsText) {
  const CommandRun run = Gmt(model, std::nullopt, false);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // Each fragment is searched for anywhere in the output, so only the order inside one fragment is
  // pinned down. Blend source 12 prints a name while 40 prints "(unknown)", and the negative
  // BitmapCount of material 1 appears as it stands.
  for (const char* line : {
           "Objects: 2\n", "Faces: 4\n", "Aux records: 2\n", "Materials: 4\n",
           "Object 0: 4 vertices, 4 indices\n", "Object 1: 3 vertices, 3 indices\n",
           "Material 0: \"PLAIN\"\n  Flags: -2\n  Diffuse: 0.1 0.2 0.3 0.4\n  Ambient: 0.5 0.6 0.7 0.8\n"
           "  Specular: 0.9 1 1.5 -1\n  Emissive: 2 3 4 5\n  Blend source: 12 BOTHINVSRCALPHA\n"
           "  Blend dest: 40 (unknown)\n  Specular power: 33.5\n  Bitmaps: 0\n",
           "Material 1: \"NEGATIVE\"\n", "  Bitmaps: -3\n",
           "Material 2: \"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345\"\n  Flags: -2147483647\n",
           "  Bitmap 2: \"lava\"\n    Flags: 0\n    Anim mode: 3\n    Frame count: 3\n    Frame numbers: 3 4 -5\n"
           "    Params: -5 -4 -3 -2 -1 0 1 2 3 4\n",
           "  Bitmap 0: \"still.dds\"\n    Flags: 8388608\n    Anim mode: 1\n    Frame count: 0\n    Frame numbers:\n"}) {
    EXPECT_NE(run.out.find(line), std::string::npos) << line;
  }
}

TEST_F(GmtCommandTest, PrintsTheModelAsJson) {
  const CommandRun run = Gmt(model, std::nullopt, true);
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json doc = nlohmann::json::parse(run.out);
  // The expected offset is read from the first four bytes of the written file rather than
  // hard-coded, so layout changes in the builder do not break this check.
  EXPECT_EQ(doc["material_offset"], test::PeekInt32(test::ReadFile(model), 0));
  EXPECT_EQ(doc["object_count"], 2);
  EXPECT_EQ(doc["face_count"], 4);
  EXPECT_EQ(doc["aux_count"], 2);
  EXPECT_EQ(doc["objects"], nlohmann::json::parse(R"([{"vertex_count":4,"index_count":4},{"vertex_count":3,"index_count":3}])"));
  ASSERT_EQ(doc["materials"].size(), 4u);
  const nlohmann::json& plain = doc["materials"][0];
  EXPECT_EQ(plain["name"], "PLAIN");
  EXPECT_EQ(plain["flags"], -2);
  EXPECT_EQ(plain["diffuse"], nlohmann::json::parse("[0.1,0.2,0.3,0.4]"));
  EXPECT_EQ(plain["ambient"], nlohmann::json::parse("[0.5,0.6,0.7,0.8]"));
  EXPECT_EQ(plain["specular"], nlohmann::json::parse("[0.9,1,1.5,-1]"));
  EXPECT_EQ(plain["emissive"], nlohmann::json::parse("[2,3,4,5]"));
  EXPECT_EQ(plain["blend_source"], 12);
  EXPECT_EQ(plain["blend_dest"], 40);
  EXPECT_EQ(plain["specular_power"], 33.5);
  // A material without bitmaps still carries the key, as an empty array.
  EXPECT_EQ(plain["bitmaps"], nlohmann::json::array());
  const nlohmann::json& full = doc["materials"][2];
  // Flags 0x80000001 read as a signed 32-bit value give -2147483647.
  EXPECT_EQ(full["flags"], -2147483647);
  ASSERT_EQ(full["bitmaps"].size(), 3u);
  EXPECT_EQ(full["bitmaps"][2], nlohmann::json::parse(R"({"name":"lava","flags":0,"anim_mode":3,"frame_count":3,
      "frame_numbers":[3,4,-5],"params":[-5,-4,-3,-2,-1,0,1,2,3,4]})"));
  // 0x00800000 is 8388608.
  EXPECT_EQ(full["bitmaps"][0]["flags"], 8388608);
}

TEST_F(GmtCommandTest, DecodesAnArchiveEntryAlone) {
  // The other entries, one of them broken, are not unpacked.
  const CommandRun fromArchive = Gmt(archive, "car.GMT", true);
  ASSERT_EQ(fromArchive.status, 0) << fromArchive.err;
  EXPECT_EQ(fromArchive.out, Gmt(model, std::nullopt, true).out);
  EXPECT_EQ(Gmt(archive, "Car.gmt", false).out, Gmt(model, std::nullopt, false).out);
}

TEST_F(GmtCommandTest, FailuresExitWithOneAndAMessage) {
  // A file of zero bytes that reaches the decoder and is rejected by it.
  test::WriteFile(dir / "bad.gmt", std::string(331, '\0'));
  const struct {
    std::string path;
    std::optional<std::string> entry;
    const char* message;
  } cases[] = {
      {dir / "bad.gmt", std::nullopt, "GMT 1.00 decoder error : "},
      {dir / "none.gmt", std::nullopt, "none.gmt"},
      {archive, "SHORT.GMT", "GMT 1.00 decoder error : "},
      {archive, "MISSING.GMT", "No entry named \"MISSING.GMT\""},
      {archive, "BROKEN.GMT", "BROKEN.GMT"},
      {dir / "none.gtr", "CAR.GMT", "none.gtr"},
      {model, "CAR.GMT", "not a valid"},  // not an archive
  };
  // Each case runs in both modes, so failures must leave stdout empty in JSON mode too, with no
  // partial document. The messages name the missing path, the missing entry in quotes, or the
  // entry that failed to unpack.
  for (const auto& c : cases) {
    for (bool json : {false, true}) {
      SCOPED_TRACE(c.path + " " + c.entry.value_or("-"));
      const CommandRun run = Gmt(c.path, c.entry, json);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.out, "");
      EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
  }
}

}  // namespace
}  // namespace arvenor
