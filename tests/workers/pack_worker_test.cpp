/*
 * Checks RunFiles2GTR, which packs a folder into an archive, and uses RunGTR2Files for round
 * trips, with every test run on 1, 2 and 3 threads through the fixture's parameter. Each test
 * writes files into the temporary folder in, packs them into out.gtr inside dir, then inspects the
 * ArchiveTable the worker filled, the archive's bytes and the calls the RecordingHost recorded. A
 * refused or failed pack must show the expected message, leave an older archive exactly as it was
 * and leave no other file in dir. One test compares the output byte for byte with what
 * test::BuildArchive builds from the same files.
 */
#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <filesystem>
#include <gtest/gtest.h>
#include <zlib.h>

#include "archive/entry_types.h"
#include "archive/gtr_table.h"
#include "recording_host.h"
#include "support/archive_builder.h"
#include "support/test_folder.h"
#include "workers/workers.h"

namespace arvenor {
namespace {

namespace fs = std::filesystem;

// Reads four bytes at offset in host byte order; memcpy avoids a misaligned int32 read from the
// string's buffer.
std::int32_t Int32At(const std::string& bytes, std::size_t offset) {
  std::int32_t v;
  std::memcpy(&v, bytes.data() + offset, 4);
  return v;
}

// The parameter is the thread count, passed as the fourth field of the options each worker call
// receives.
class PackTest : public ::testing::TestWithParam<unsigned> {
 protected:
  // Both workers take the folder before the archive path, although packing reads the folder and
  // unpacking writes it.
  bool Pack(const std::string& folder, const std::string& target) {
    return RunFiles2GTR({table, host, flags, GetParam()}, folder, target);
  }
  bool Unpack(const std::string& path, const std::string& folder) {
    return RunGTR2Files({table, host, flags, GetParam()}, folder, path);
  }

  test::TestFolder in, dir;
  // Members are built in declaration order, so dir exists before this path is made from it.
  std::string archive = dir / "out.gtr";
  test::RecordingHost host;
  WorkerFlags flags;
  ArchiveTable table;
};

// Expects names upper-cased and sorted, and the file in the subfolder left out. Progress is "max"
// with the file count and one step per file, between two resets. Offsets must be contiguous: with
// compressed sizes 20, 30 and 40 the offsets would be 0, 20 and 50.
TEST_P(PackTest, SortedCompressedContiguousEntries) {
  test::WriteFile(in / "b.tga", std::string(5000, 'b'));
  test::WriteFile(in / "A.GMT", "model model model model");
  test::WriteFile(in / "c.dds", test::MakeDDS("DXT5", 4096));
  fs::create_directory(in / "sub");
  test::WriteFile(in / "sub/ignored.tga", "x");

  ASSERT_TRUE(Pack(in.path(), archive));
  EXPECT_EQ(host.Events(), (std::vector<std::string>{"reset", "max 3", "step", "step", "step", "reset"}));
  ASSERT_EQ(table.GTREntries.size(), 3u);
  const auto& e = table.GTREntries;
  EXPECT_EQ(e[0].Name, "A.GMT");
  EXPECT_EQ(e[0].TypeCode, 17);
  EXPECT_EQ(e[1].Name, "B.TGA");
  EXPECT_EQ(e[1].TypeCode, 20);
  EXPECT_EQ(e[2].Name, "C.DDS");
  EXPECT_EQ(e[2].TypeCode, 8215);
  EXPECT_EQ(e[0].Offset, 0);
  EXPECT_EQ(e[1].Offset, e[0].CompressedSize);
  EXPECT_EQ(e[2].Offset, e[0].CompressedSize + e[1].CompressedSize);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(e[static_cast<std::size_t>(i)].Index, i);
  EXPECT_EQ(e[1].UncompressedSize, 5000);

  const std::string bytes = test::ReadFile(archive);
  const std::int32_t dataSize = e[0].CompressedSize + e[1].CompressedSize + e[2].CompressedSize;
  EXPECT_EQ(table.GTRHeader.DataSize, dataSize);
  EXPECT_EQ(Int32At(bytes, 20), dataSize);
  // The file is a 24-byte header, then one 256-byte record per entry, then the data; with three
  // entries that is 792 bytes before the data.
  EXPECT_EQ(bytes.size(), static_cast<std::size_t>(24 + 256 * 3 + dataSize));
  // The explicit length of 16 keeps the trailing NUL bytes, which a plain C-string constructor
  // would drop at the first NUL.
  EXPECT_EQ(bytes.substr(0, 16), std::string("GMOTORMAS10\0\0\0\0\0", 16));
  EXPECT_EQ(dir.Files(), std::vector<std::string>{"out.gtr"});  // no temporary left
}

TEST_P(PackTest, RoundTripGivesBackTheFilesUnderUpperCasedNames) {
  const std::map<std::string, std::string> files{
      {"big.dds", test::PseudoRandomBytes(700000, 1) + std::string(300000, 'z')},
      {"Empty.anm", ""},
      {"noext", "no extension"},
      {"model.gmt", test::PseudoRandomBytes(1000, 2)},
  };
  for (const auto& [name, content] : files) test::WriteFile(in / name, content);
  ASSERT_TRUE(Pack(in.path(), archive));
  EXPECT_EQ(table.GTREntries[1].Name, "EMPTY.ANM");
  EXPECT_EQ(table.GTREntries[1].UncompressedSize, 0);
  EXPECT_EQ(table.GTREntries[1].CompressedSize, 8);

  test::TestFolder out;
  ASSERT_TRUE(Unpack(archive, out.path()));
  EXPECT_EQ(out.Files(), (std::vector<std::string>{"BIG.DDS", "EMPTY.ANM", "MODEL.GMT", "NOEXT"}));
  for (const auto& [name, content] : files) EXPECT_EQ(test::ReadFile(out / UpperCaseAscii(name)), content) << name;
}

// Sizes run 250000 for F10, 20000 + 3000 × i between (F11 is 23000, F20 is 50000), and 400000 for
// F21, so the largest file comes last in name order.
TEST_P(PackTest, BytesAreThoseOfTheOneAtATimeAlgorithmWithinTheMemoryBudget) {
  // Sizes that make the compressors start far from name order: the largest file
  // last, a large one first, small ones between.
  std::vector<std::string> names;
  std::uint64_t largest = 0;
  for (int i = 0; i < 12; ++i) {
    const std::size_t size = i == 11 ? 400000 : i == 0 ? 250000 : 20000 + 3000 * static_cast<std::size_t>(i);
    names.push_back("F" + std::to_string(10 + i) + ".TGA");
    test::WriteFile(in / names.back(), test::PseudoRandomBytes(size / 2, static_cast<std::uint32_t>(i)) +
                                           std::string(size - size / 2, static_cast<char>(i)));
    largest = std::max<std::uint64_t>(largest, size);
  }
  // The archive a single loop of level-9 compress2 calls would give.
  std::vector<test::FixtureEntry> expected;
  for (const std::string& name : names) {
    expected.push_back({.name = name, .content = test::ReadFile(in / name), .typeCode = 20});
  }
  const std::string expectedBytes = test::BuildArchive(expected);

  // The worker's own budget, one that holds two files, and one too small for any.
  for (std::uint64_t budget : {std::uint64_t{0}, std::uint64_t{300000}, std::uint64_t{1000}}) {
    // Filled in by the worker through the pointer in the options; it must be nonzero even for the
    // default budget of 0.
    std::uint64_t peak = 0;
    ASSERT_TRUE(RunFiles2GTR({table, host, flags, GetParam(), budget, &peak}, in.path(), archive)) << budget;
    EXPECT_EQ(test::ReadFile(archive), expectedBytes) << budget;
    EXPECT_GT(peak, 0u);
    if (budget > 0) {
      // One file may push the total past the budget, so with a budget of 1000 the peak may reach
      // 401000 but no more.
      EXPECT_LE(peak, budget + largest) << budget;
    }
  }
}

// The search tries 64 to 255 pseudo-random bytes followed by 0 to 63 zeros; the outer loop ends
// once content is set, and the inner loop ends through break.
TEST_P(PackTest, StreamAsLongAsItsFileIsStoredAsIs) {
  // Find contents whose level-9 stream is exactly as long as they are.
  std::string content;
  for (std::size_t random = 64; random < 256 && content.empty(); ++random) {
    for (std::size_t zeros = 0; zeros < 64; ++zeros) {
      const std::string candidate = test::PseudoRandomBytes(random, 7) + std::string(zeros, '\0');
      if (test::ZlibCompress(candidate).size() == candidate.size()) {
        content = candidate;
        break;
      }
    }
  }
  ASSERT_FALSE(content.empty());
  test::WriteFile(in / "same.bin", content);
  ASSERT_TRUE(Pack(in.path(), archive));
  // Equal sizes must still unpack to the original bytes.
  EXPECT_EQ(table.GTREntries[0].CompressedSize, table.GTREntries[0].UncompressedSize);
  test::TestFolder out;
  ASSERT_TRUE(Unpack(archive, out.path()));
  EXPECT_EQ(test::ReadFile(out / "SAME.BIN"), content);
}

// Neither a folder holding only a subfolder nor a missing folder counts as an error: both return
// false without a message.
TEST_P(PackTest, NothingToPackLeavesTheArchiveAlone) {
  test::WriteFile(archive, "old archive");
  fs::create_directory(in / "only-a-folder");
  EXPECT_FALSE(Pack(in.path(), archive));
  EXPECT_FALSE(Pack(in / "missing", archive));
  EXPECT_TRUE(host.Errors().empty());
  EXPECT_EQ(test::ReadFile(archive), "old archive");
}

// Each case uses a fresh folder and resets the host's record and the old archive, so messages and
// files from one case do not leak into the next.
TEST_P(PackTest, NamesThatWouldCollideAreRefused) {
  const std::string longName(250, 'n');
  struct Case {
    std::vector<std::string> names;
    std::string first, second;
  };
  // The message names the colliding files in this first and second order. The long names differ
  // only in their final character.
  const Case cases[] = {
      {{"a.dds", "A.DDS", "b.tga"}, "A.DDS", "a.dds"},
      {{longName + "1", longName + "2"}, longName + "1", longName + "2"},  // equal in their first 239
  };
  for (const Case& c : cases) {
    test::TestFolder folder;
    for (const std::string& name : c.names) test::WriteFile(folder / name, name);
    test::WriteFile(archive, "old archive");
    host.Clear();
    EXPECT_FALSE(Pack(folder.path(), archive));
    EXPECT_EQ(host.Errors(), std::vector<std::string>{"The files \"" + c.first + "\" and \"" + c.second +
                                                      "\" would be stored under the same entry name, and one of "
                                                      "them would be lost. Rename one of them and try again."});
    EXPECT_EQ(test::ReadFile(archive), "old archive");
    EXPECT_EQ(dir.Files(), std::vector<std::string>{"out.gtr"});
  }
}

// Every size is checked before any compression starts, so the small file is never written either.
TEST_P(PackTest, FileTooLargeForTheFormatIsRefusedBeforeCompressing) {
  test::WriteFile(in / "small.tga", "x");
  {
    // The scope closes the stream, so the file exists and is closed before it is resized.
    std::ofstream big(in / "huge.dds", std::ios::binary);
  }
  fs::resize_file(in / "huge.dds", 3'000'000'000ull);  // sparse: takes no disk space
  test::WriteFile(archive, "old archive");
  EXPECT_FALSE(Pack(in.path(), archive));
  EXPECT_EQ(host.Errors(), std::vector<std::string>{
                               "The file \"huge.dds\" is larger than 2 GB, more than an archive entry can hold."});
  EXPECT_EQ(test::ReadFile(archive), "old archive");
  EXPECT_EQ(dir.Files(), std::vector<std::string>{"out.gtr"});
}

// Thirty files of 600000 bytes, 18 MB in all, against a budget of 4194304 bytes: the compressors
// can run only about seven files ahead of the writer, so F39 is still unread when the first step
// removes it.
TEST_P(PackTest, FailureHalfWayKeepsTheOldArchive) {
  // More bytes than the compressors may hold ahead of the writer (4 MB here).
  for (int i = 10; i < 40; ++i) test::WriteFile(in / ("F" + std::to_string(i)), std::string(600000, static_cast<char>(i)));
  test::WriteFile(archive, "old archive");
  // Mode 0640 on the old archive lets the second half check that a replacement keeps it.
  fs::permissions(archive, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // The last file disappears while the first ones are packed, long before it is read.
  host.onStep = [&] { fs::remove(in / "F39"); };
  // A one-entry table set up beforehand shows that a failed pack leaves the caller's table
  // untouched.
  table.GTREntries.resize(1);
  table.GTREntries[0].Name = "DOCUMENT.TGA";
  EXPECT_FALSE(RunFiles2GTR({table, host, flags, GetParam(), 4u << 20}, in.path(), archive));
  ASSERT_EQ(table.GTREntries.size(), 1u);  // the document's table is kept
  EXPECT_EQ(table.GTREntries[0].Name, "DOCUMENT.TGA");
  ASSERT_EQ(host.Errors().size(), 1u);
  EXPECT_NE(host.Errors()[0].find("F39"), std::string::npos) << host.Errors()[0];
  EXPECT_EQ(test::ReadFile(archive), "old archive");
  EXPECT_EQ(dir.Files(), std::vector<std::string>{"out.gtr"});

  // The next save succeeds and keeps the archive's permissions.
  host.onStep = nullptr;
  test::WriteFile(in / "F39", "back");
  ASSERT_TRUE(Pack(in.path(), archive));
  EXPECT_EQ(fs::status(archive).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// The target's folder does not exist; the message ends with the system's text for that error.
TEST_P(PackTest, TargetThatCannotBeCreatedShowsWhy) {
  test::WriteFile(in / "a.tga", "x");
  EXPECT_FALSE(Pack(in.path(), dir / "missing/out.gtr"));
  ASSERT_EQ(host.Errors().size(), 1u);
  EXPECT_EQ(host.Errors()[0], "Cannot create file \"" + (dir / "missing/out.gtr") + "\". No such file or directory");
}

// Runs every PackTest on 1, 2 and 3 threads.
INSTANTIATE_TEST_SUITE_P(Threads, PackTest, ::testing::Values(1u, 2u, 3u));

}  // namespace
}  // namespace arvenor
