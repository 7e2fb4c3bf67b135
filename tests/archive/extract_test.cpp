/*
 * Tests extracting entries from a built archive into an output folder. The fixture writes an
 * archive from FixtureEntry descriptions and reads its table with ReadArchiveTable. Extract then
 * passes an entry position and an output name to ExtractEntry, and the tests inspect the output
 * files and the recorded messages. The cases cover zlib and stored entries, wrong recorded sizes,
 * broken streams, a stream inflating past a limit through DecodeEntry, offsets outside the file,
 * and replacing a file whose name differs only in case.
 */
#include "archive/extract.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "archive/gtr_table.h"
#include "archive/work_folder.h"
#include "support/archive_builder.h"
#include "support/test_folder.h"

namespace arvenor {
namespace {

using test::FixtureEntry;

std::string PatternedBytes(std::size_t size) {
  std::string s(size, '\0');
  std::uint32_t x = 12345;
  for (char& c : s) {
    // A linear congruential step; taking (x >> 16) % 7 gives bytes 0 to 6 that vary yet compress
    // well, identical on every run.
    x = x * 1103515245 + 12345;
    c = static_cast<char>((x >> 16) % 7);  // compressible, not trivial
  }
  return s;
}

// A zlib stream that asks for a preset dictionary.
std::string StreamWithDictionary() {
  z_stream zs{};
  deflateInit(&zs, 9);
  const std::string dict = "dictionary dictionary";
  // A dictionary set before compressing makes the stream require it, so inflating without one
  // stops with Z_NEED_DICT.
  deflateSetDictionary(&zs, reinterpret_cast<const Bytef*>(dict.data()), static_cast<uInt>(dict.size()));
  std::string input = "dictionary text", out(256, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(input.data());
  zs.avail_in = static_cast<uInt>(input.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  // One deflate call with Z_FINISH suffices because 256 output bytes hold this short input;
  // total_out is then the stream length.
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

class ExtractTest : public ::testing::Test {
 protected:
  // Writes an archive of `entries` and reads its table.
  void Open(const std::vector<FixtureEntry>& entries) {
    archive = dir / "a.gtr";
    test::WriteFile(archive, test::BuildArchive(entries));
    ASSERT_TRUE(ReadArchiveTable(table, archive, messages));
  }
  // Writes into `out` under `name`; ExtractEntry is expected to change the name's case itself.
  bool Extract(int position, const std::string& name) {
    return ExtractEntry(table, position, out.path() + name, archive, messages);
  }

  test::TestFolder dir, out;
  test::RecordingMessages messages;
  ArchiveTable table;
  std::string archive;
};

TEST_F(ExtractTest, WritesDecodedFilesUnderUpperCasedNames) {
  const std::string big = PatternedBytes(3 * 1024 * 1024 + 17);  // spans many read and write chunks
  Open({
      {.name = "big.bin", .content = big},
      {.name = "stored.dds", .content = "not a zlib stream", .storage = FixtureEntry::Storage::Stored},
      {.name = "empty.tga", .content = ""},
      {.name = "mixed.Gmt", .content = "model"},
  });
  EXPECT_TRUE(Extract(0, "big.bin"));
  EXPECT_TRUE(Extract(1, "stored.dds"));
  EXPECT_TRUE(Extract(2, "empty.tga"));
  EXPECT_TRUE(Extract(3, "mixed.Gmt"));
  EXPECT_TRUE(messages.errors.empty());
  // Every output name comes out upper-cased, whatever the case in the archive or in the passed
  // name.
  EXPECT_EQ(out.Files(), (std::vector<std::string>{"BIG.BIN", "EMPTY.TGA", "MIXED.GMT", "STORED.DDS"}));
  EXPECT_EQ(test::ReadFile(out / "BIG.BIN"), big);
  EXPECT_EQ(test::ReadFile(out / "STORED.DDS"), "not a zlib stream");
  EXPECT_EQ(test::ReadFile(out / "EMPTY.TGA"), "");
  // An empty input still takes 8 bytes as a zlib stream: 2 header bytes, 2 for the empty final
  // block and a 4-byte checksum.
  EXPECT_EQ(table.GTREntries[2].CompressedSize, 8);
}

TEST_F(ExtractTest, OutputIsTheWholeStreamWhateverTheRecordedSize) {
  const std::string stream = test::ZlibCompress("twelve bytes");
  Open({
      {.name = "LONGER", .content = "twelve bytes", .uncompressedSize = 4},
      {.name = "TRAILING", .content = "twelve bytes", .storage = FixtureEntry::Storage::Raw, .raw = stream + "junk"},
  });
  EXPECT_TRUE(Extract(0, "LONGER"));
  EXPECT_TRUE(Extract(1, "TRAILING"));
  EXPECT_EQ(test::ReadFile(out / "LONGER"), "twelve bytes");
  EXPECT_EQ(test::ReadFile(out / "TRAILING"), "twelve bytes");
}

TEST_F(ExtractTest, BrokenStreamsShowZlibsTextAndLeaveAnEmptyFile) {
  const std::string good = test::ZlibCompress(PatternedBytes(600 * 1024));
  std::string corrupt = good;
  // Overwriting 64 bytes in the middle with 0xFF breaks the deflate data partway through a long
  // stream.
  for (std::size_t i = good.size() / 2; i < good.size() / 2 + 64; ++i) corrupt[i] = static_cast<char>(0xFF);
  struct Case {
    const char* name;
    std::string raw;
    const char* text;
  };
  // Each case expects zlib's own text: a cut or empty stream runs out of input ("buffer error"),
  // and the dictionary stream stops at "need dictionary".
  const Case cases[] = {
      {"CORRUPT", corrupt, "data error"},
      {"NOT-ZLIB", "plain text, not a stream", "data error"},
      {"CUT", good.substr(0, good.size() / 2), "buffer error"},
      {"NOTHING", "", "buffer error"},
      {"DICT", StreamWithDictionary(), "need dictionary"},
  };
  std::vector<FixtureEntry> entries;
  for (const Case& c : cases) {
    entries.push_back({.name = c.name, .storage = FixtureEntry::Storage::Raw, .raw = c.raw, .uncompressedSize = 600 * 1024});
  }
  Open(entries);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    messages.errors.clear();
    // Old content is written first to show that a failed extract leaves the target empty rather
    // than leaving it as it was.
    test::WriteFile(out / cases[i].name, "old content");
    EXPECT_FALSE(Extract(static_cast<int>(i), cases[i].name));
    EXPECT_EQ(messages.errors, std::vector<std::string>{cases[i].text});
    EXPECT_EQ(test::ReadFile(out / cases[i].name), "");
  }
}

TEST_F(ExtractTest, StreamYieldingMoreThanAnEntryCanHoldStops) {
  const std::string content(3 * 1024 * 1024, 'z');
  // The entry records 100 bytes, but its stream inflates to 3 MiB of 'z'.
  Open({{.name = "BOMB", .content = content, .uncompressedSize = 100}});
  File file(archive, File::Mode::Read);
  std::int64_t seen = 0;
  // The callback only counts bytes, so the test can see how much was handed out before decoding
  // stopped.
  const auto count = [&](const unsigned char*, std::size_t n) { seen += static_cast<std::int64_t>(n); };
  // The last argument is the byte limit. With 1 MiB the 3 MiB stream stops with kEntryTooLarge and
  // at most 1 MiB reaches the callback; with a limit equal to the content it finishes with Z_OK.
  EXPECT_EQ(DecodeEntry(table.GTREntries[0], 1, file, count, 1024 * 1024), kEntryTooLarge);
  EXPECT_LE(seen, 1024 * 1024);
  EXPECT_EQ(DecodeEntry(table.GTREntries[0], 1, file, count, static_cast<std::int64_t>(content.size())), Z_OK);
  EXPECT_EQ(ZlibErrorText(kEntryTooLarge), "The entry inflates to more than 2 GB, more than an archive entry can hold");
}

TEST_F(ExtractTest, DataPastTheEndRaises) {
  Open({
      {.name = "FINE", .content = "x"},
      {.name = "PAST", .content = "y", .offset = 1000},
      {.name = "NEGATIVE", .content = "z", .offset = -1},
  });
  EXPECT_TRUE(Extract(0, "FINE"));
  EXPECT_THROW(Extract(1, "PAST"), FileError);
  EXPECT_THROW(Extract(2, "NEGATIVE"), FileError);
  // Bad offsets raise FileError instead of reporting through messages.
  EXPECT_TRUE(messages.errors.empty());
}

TEST_F(ExtractTest, MissingArchiveOrFolderRaises) {
  Open({{.name = "A", .content = "x"}});
  // A missing archive and a missing output folder both raise FileError.
  EXPECT_THROW(ExtractEntry(table, 0, out / "A", dir / "gone.gtr", messages), FileError);
  EXPECT_THROW(ExtractEntry(table, 0, out / "no/such/A", archive, messages), FileError);
}

TEST_F(ExtractTest, ReplacesAFileOfTheSameNameInAnotherCase) {
  Open({{.name = "abc.dds", .content = "new"}});
  test::WriteFile(out / "abc.dds", "old");
  test::WriteFile(out / "other.dds", "kept");
  EXPECT_TRUE(Extract(0, "abc.dds"));
  // abc.dds was replaced by ABC.DDS rather than kept beside it, and other.dds is untouched.
  EXPECT_EQ(out.Files(), (std::vector<std::string>{"ABC.DDS", "other.dds"}));
  EXPECT_EQ(test::ReadFile(out / "ABC.DDS"), "new");

  // The same through an index taken once for the folder.
  test::WriteFile(out / "Abc.dds", "older");
  std::remove((out / "ABC.DDS").c_str());
  // The index is built after Abc.dds exists, so through the index ExtractEntry must find that
  // spelling to replace it.
  FolderNameIndex index(out.path());
  EXPECT_TRUE(ExtractEntry(table, 0, out / "abc.dds", archive, messages, &index));
  EXPECT_EQ(out.Files(), (std::vector<std::string>{"ABC.DDS", "other.dds"}));
}

}  // namespace
}  // namespace arvenor
