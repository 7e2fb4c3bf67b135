/*
 * Drives the gtrtool command line in-process through RunGtrTool, capturing its output and error
 * streams in strings, and checks what each command prints and which exit status it returns.
 * Archives are built in a temporary folder with BuildArchive, so each test sets entry names, type
 * codes, storage and sizes exactly. Across the tests, 0 means success, 1 a failure of the file
 * work with its message on the error stream, and 2 bad usage.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/commands.h"
#include "support/archive_builder.h"
#include "support/test_folder.h"

namespace arvenor {
namespace {

using test::FixtureEntry;

// Exit status plus everything the tool wrote to its output and error streams.
struct Result {
  int status;
  std::string out, err;
};

// Prepends the program name as argv[0], as a shell would, so callers pass only what follows it;
// the char pointers point into args, which outlives the call.
Result RunTool(std::vector<std::string> args) {
  args.insert(args.begin(), "gtrtool");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  const int status = RunGtrTool(static_cast<int>(argv.size()), argv.data(), out, err, false);
  return {status, out.str(), err.str()};
}

// Each test gets a fresh temporary folder; paths are joined with operator/ and passed as plain
// strings.
class GtrToolTest : public ::testing::Test {
 protected:
  test::TestFolder dir;
};

TEST_F(GtrToolTest, ListShowsTheEntryListColumns) {
  // One entry per storage kind: default (compressed), Raw (the bytes of .raw written verbatim as
  // the entry's data) and Stored.
  test::WriteFile(dir / "a.gtr", test::BuildArchive({
                                     {.name = "A.GMT", .content = "", .typeCode = 17},
                                     {.name = "third.tga", .content = "abc", .typeCode = 20,
                                      .storage = FixtureEntry::Storage::Raw, .raw = "x"},
                                     {.name = "tex.dds", .content = "1234", .typeCode = 8215,
                                      .storage = FixtureEntry::Storage::Stored},
                                 }));
  const Result text = RunTool({"list", dir / "a.gtr"});
  EXPECT_EQ(text.status, 0);
  // Tab-separated; % Compression is compressed over uncompressed times 100 to two places, e.g. 1 /
  // 3 gives 33.33, and is blank for the empty A.GMT, whose compressed data still takes 8 bytes.
  EXPECT_EQ(text.out,
            "Index\tName\tType\tUncompressed Size\tCompressed Size\t% Compression\n"
            "0\tA.GMT\tgMotor MultiTriStrip\t0\t8\t\n"
            "1\tthird.tga\tTGA Image\t3\t1\t33.33\n"
            "2\ttex.dds\tDDS Image (DXT5)\t4\t4\t100.00\n");

  const Result json = RunTool({"list", dir / "a.gtr", "--json"});
  ASSERT_EQ(json.status, 0);
  const auto doc = nlohmann::json::parse(json.out);
  EXPECT_EQ(doc["entry_count"], 3);
  // data_size sums the compressed sizes: 8 + 1 + 4 = 13.
  EXPECT_EQ(doc["data_size"], 8 + 1 + 4);
  // Entries lie in order in the data, so tex.dds starts after 8 + 1 bytes, at offset 9.
  EXPECT_EQ(doc["entries"][2], nlohmann::json::parse(R"j({"index": 2, "name": "tex.dds", "type_code": 8215,
      "type": "DDS Image (DXT5)", "offset": 9, "uncompressed_size": 4, "compressed_size": 4})j"));
}

TEST_F(GtrToolTest, PackThenExtractRoundTrips) {
  // A file outside the packed folder; verify's count of 2 shows it is not picked up.
  test::WriteFile(dir / "in-a.gmt", "model");
  std::filesystem::create_directory(dir / "in");
  test::WriteFile(dir / "in/a.gmt", "model");
  test::WriteFile(dir / "in/Tex.dds", test::MakeDDS("DXT1", 1000));
  EXPECT_EQ(RunTool({"pack", dir / "in", dir / "x.gtr"}).status, 0);
  EXPECT_EQ(RunTool({"verify", dir / "x.gtr"}).out, "2 entries, no problems\n");
  // The target out/new does not exist beforehand, so extract must create nested folders.
  const Result extract = RunTool({"extract", dir / "x.gtr", dir / "out/new", "--threads", "1"});
  EXPECT_EQ(extract.status, 0) << extract.err;
  // Packing stores names upper-cased, so a.gmt and Tex.dds come back as A.GMT and TEX.DDS, with
  // the DDS bytes unchanged.
  EXPECT_EQ(dir.Files("out/new"), (std::vector<std::string>{"A.GMT", "TEX.DDS"}));
  EXPECT_EQ(test::ReadFile(dir / "out/new/TEX.DDS"), test::MakeDDS("DXT1", 1000));
}

TEST_F(GtrToolTest, FailuresPrintTheMessageAndExitOne) {
  // Text that does not parse as an archive, an archive with zero entries, and an empty folder to
  // pack.
  test::WriteFile(dir / "text.gtr", "this is not an archive at all, friend");
  test::WriteFile(dir / "empty.gtr", test::BuildArchive({}));
  std::filesystem::create_directory(dir / "nothing");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"list", dir / "text.gtr"}, "This is not a valid GMOTOR 1.00 Arvenor file.\n"},
      {{"list", dir / "missing.gtr"}, "There is no archive at \"" + (dir / "missing.gtr") + "\".\n"},
      {{"extract", dir / "text.gtr", dir / "o"}, "This is not a valid GMOTOR 1.00 Arvenor file.\n"},
      {{"extract", dir / "empty.gtr", dir / "o"}, "The archive \"" + (dir / "empty.gtr") + "\" holds no entries.\n"},
      {{"pack", dir / "nothing", dir / "x.gtr"}, "The folder \"" + (dir / "nothing") + "\" holds no files to pack.\n"},
      {{"pack", dir / "missing", dir / "x.gtr"}, "There is no folder at \"" + (dir / "missing") + "\".\n"},
  };
  // Each failure must exit 1 and print exactly its message on the error stream; the command name
  // labels a failed check.
  for (const Case& c : cases) {
    const Result r = RunTool(c.args);
    EXPECT_EQ(r.status, 1) << c.args[0];
    EXPECT_EQ(r.err, c.err);
  }
}

TEST_F(GtrToolTest, ExtractReportsACorruptEntryButWritesTheRest) {
  test::WriteFile(dir / "a.gtr", test::BuildArchive({{.name = "GOOD", .content = "fine"},
                                                     {.name = "BAD", .storage = FixtureEntry::Storage::Raw,
                                                      .raw = "not zlib", .uncompressedSize = 10}}));
  // BAD's raw bytes are not a zlib stream, so inflating it fails; extraction reports that but
  // still writes GOOD, then exits 1.
  const Result r = RunTool({"extract", dir / "a.gtr", dir / "o"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "data error\n");
  EXPECT_EQ(test::ReadFile(dir / "o/GOOD"), "fine");
}

TEST_F(GtrToolTest, VerifyReportsEveryProblemOnItsOwnLine) {
  test::WriteFile(dir / "a.gtr",
                  test::BuildArchive({
                      {.name = "OK.TGA", .content = "fine"},
                      {.name = "CORRUPT", .storage = FixtureEntry::Storage::Raw, .raw = "garbage", .uncompressedSize = 9},
                      {.name = "LENGTH", .content = "twelve bytes", .uncompressedSize = 30},
                      {.name = "PAST", .content = "x", .offset = 100000},
                      {.name = "../UP", .content = "x"},
                      {.name = "ok.tga", .content = "again"},
                  }));
  // Two threads check the entries, yet the lines come in entry order, and the case clash between
  // entries 0 and 5 follows all per-entry problems, lower index first.
  const Result r = RunTool({"verify", dir / "a.gtr", "--threads", "2"});
  EXPECT_EQ(r.status, 1);
  // LENGTH's twelve bytes inflate fine but disagree with the 30 in the table; PAST's offset of
  // 100000 lies beyond the end of the small file.
  EXPECT_EQ(r.out,
            "Entry 1 \"CORRUPT\": data error\n"
            "Entry 2 \"LENGTH\": inflates to 12 bytes, the table says 30\n"
            "Entry 3 \"PAST\": its data run past the end of the file\n"
            "Entry 4 \"../UP\": the name is not a plain file name\n"
            "Entries 0 \"OK.TGA\" and 5 \"ok.tga\" have the same name apart from case: one would overwrite the other\n");
}

TEST_F(GtrToolTest, Usage) {
  // Exit 2 for no command, a command missing its archive, an unknown command and a --threads value
  // that is not a number.
  EXPECT_EQ(RunTool({}).status, 2);
  EXPECT_EQ(RunTool({"list"}).status, 2);
  EXPECT_EQ(RunTool({"frobnicate"}).status, 2);
  EXPECT_EQ(RunTool({"extract", "a.gtr", "o", "--threads", "many"}).status, 2);
  const Result help = RunTool({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("verify"), std::string::npos);
  const Result version = RunTool({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "gtrtool 0.1.0\n");
  // A missing input to gmt is a file failure, status 1, not a usage error.
  EXPECT_EQ(RunTool({"gmt", dir / "missing.gmt"}).status, 1);
}

}  // namespace
}  // namespace arvenor
