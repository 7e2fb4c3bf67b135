/*
 * Tests reading and writing the archive's table: a 24-byte header, then one 256-byte record per
 * entry, then the entry data. The offsets used here show the layout: the entry count at header
 * byte 16 and the data size at byte 20; in each record, the type code at 0, the data offset at 4
 * and a 240-byte name field at 16. ReadArchiveTable fills an ArchiveTable and reports failures
 * through messages or by throwing FileError. WriteArchiveTable writes the header and records over
 * the start of the file, and AppendEntry and DeleteEntry edit the entries in memory.
 */
#include "archive/gtr_table.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>

#include "archive/file_io.h"
#include "support/archive_builder.h"
#include "support/test_folder.h"

namespace arvenor {
namespace {

using test::BuildArchive;
using test::FixtureEntry;
using test::ReadFile;
using test::WriteFile;

// Reads a native-endian int32 at any byte offset; memcpy avoids an unaligned read.
std::int32_t Int32At(const std::string& bytes, std::size_t offset) {
  std::int32_t v;
  std::memcpy(&v, bytes.data() + offset, 4);
  return v;
}

class GtrTableTest : public ::testing::Test {
 protected:
  test::TestFolder dir;
  test::RecordingMessages messages;
  ArchiveTable table;
};

TEST_F(GtrTableTest, ReadsHeaderAndEveryRecord) {
  FixtureEntry a{.name = "A.GMT", .content = "model", .typeCode = 17};
  FixtureEntry b{.name = "tex.dds", .content = "texture bytes", .typeCode = 8215, .storage = FixtureEntry::Storage::Stored};
  WriteFile(dir / "x.gtr", BuildArchive({a, b}));

  ASSERT_TRUE(ReadArchiveTable(table, dir / "x.gtr", messages));
  EXPECT_TRUE(messages.errors.empty());
  EXPECT_EQ(table.GTRHeader.EntryCount, 2);
  ASSERT_EQ(table.GTREntries.size(), 2u);
  const TGTREntry& first = table.GTREntries[0];
  EXPECT_EQ(first.Name, "A.GMT");
  EXPECT_EQ(first.TypeCode, 17);
  // Offsets count from the start of the data area, so the first entry's data is at 0 and the
  // second's starts right after the first's compressed bytes.
  EXPECT_EQ(first.Offset, 0);
  EXPECT_EQ(first.UncompressedSize, 5);
  EXPECT_EQ(first.Index, 0);
  const TGTREntry& second = table.GTREntries[1];
  EXPECT_EQ(second.Name, "tex.dds");  // names are kept as stored
  EXPECT_EQ(second.Offset, first.CompressedSize);
  // A stored entry's compressed and uncompressed sizes are equal.
  EXPECT_EQ(second.UncompressedSize, second.CompressedSize);
  EXPECT_EQ(second.Index, 1);
}

TEST_F(GtrTableTest, SignatureCheck) {
  struct Case {
    std::string signature;
    bool accepted;
  };
  // The first 11 bytes are compared exactly: case matters, and the bytes after them are ignored.
  const Case cases[] = {
      {"GMOTORMAS10", true},
      {"GMOTORMAS10XYZAB", true},  // only the first 11 characters count
      {std::string("GMOTORMAS1\0\0\0\0\0\0", 16), false},
      {"gmotormas10", false},
      {"GMOTORMAS11", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signature);
    messages.errors.clear();
    WriteFile(dir / "s.gtr", BuildArchive({{.name = "A", .content = "x"}}, c.signature));
    EXPECT_EQ(ReadArchiveTable(table, dir / "s.gtr", messages), c.accepted);
    if (c.accepted) {
      EXPECT_TRUE(messages.errors.empty());
    } else {
      EXPECT_EQ(messages.errors, std::vector<std::string>{"This is not a valid GMOTOR 1.00 Arvenor file."});
    }
  }
}

TEST_F(GtrTableTest, HeaderFailuresCarryTheErrorNumber) {
  const std::string prefix =
      "Unable to open file to read header. This is probably not a valid GMOTOR 1.00 Arvenor file. (Error #";
  // A file holding only the 11-byte signature and an empty file both end before the header does;
  // both get error number 100, while an unreadable file gets its errno, as the next test shows.
  WriteFile(dir / "short.gtr", "GMOTORMAS10");
  EXPECT_FALSE(ReadArchiveTable(table, dir / "short.gtr", messages));
  WriteFile(dir / "empty.gtr", "");
  EXPECT_FALSE(ReadArchiveTable(table, dir / "empty.gtr", messages));
  EXPECT_EQ(messages.errors, (std::vector<std::string>{prefix + "100)", prefix + "100)"}));
}

TEST_F(GtrTableTest, UnreadableFileCarriesTheErrorNumber) {
  // Root can read a file that has no permissions, so the read would not fail.
  if (test::RunningAsRoot()) GTEST_SKIP() << "permissions are not enforced for root";
  const std::string prefix =
      "Unable to open file to read header. This is probably not a valid GMOTOR 1.00 Arvenor file. (Error #";
  WriteFile(dir / "locked.gtr", BuildArchive({}));
  std::filesystem::permissions(dir / "locked.gtr", std::filesystem::perms::none);
  EXPECT_FALSE(ReadArchiveTable(table, dir / "locked.gtr", messages));
  EXPECT_EQ(messages.errors, std::vector<std::string>{prefix + std::to_string(EACCES) + ")"});
}

// A missing path or a folder gives false with no message, unlike a short or unreadable file.
TEST_F(GtrTableTest, MissingFileOrFolderFailsSilently) {
  EXPECT_FALSE(ReadArchiveTable(table, dir / "nothing.gtr", messages));
  EXPECT_FALSE(ReadArchiveTable(table, dir.path(), messages));
  EXPECT_TRUE(messages.errors.empty());
}

TEST_F(GtrTableTest, ReadOnlyArchiveIsReadAndKeepsItsPermissions) {
  WriteFile(dir / "ro.gtr", BuildArchive({{.name = "A", .content = "x"}}));
  namespace fs = std::filesystem;
  fs::permissions(dir / "ro.gtr", fs::perms::owner_read);
  ASSERT_TRUE(ReadArchiveTable(table, dir / "ro.gtr", messages));
  // Reading leaves the file's mode exactly as it was.
  EXPECT_EQ(fs::status(dir / "ro.gtr").permissions(), fs::perms::owner_read);
}

TEST_F(GtrTableTest, EmptyTableReads) {
  WriteFile(dir / "e.gtr", BuildArchive({}));
  // Entries present before the read must be dropped, not kept.
  table.GTREntries.resize(3);
  ASSERT_TRUE(ReadArchiveTable(table, dir / "e.gtr", messages));
  EXPECT_TRUE(table.GTREntries.empty());
  EXPECT_EQ(table.GTRHeader.EntryCount, 0);
}

// The test expects a count the file cannot hold to raise FileError within five seconds and without
// a message, which rules out first allocating records for two billion entries.
TEST_F(GtrTableTest, TableTheFileCannotHoldRaisesWithoutMessageOrHugeAllocation) {
  const std::string valid = BuildArchive({{.name = "A", .content = "x"}, {.name = "B", .content = "y"}});
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string twoBillion = valid;
  const std::int32_t huge = 2'000'000'000;
  // Header byte 16 is the entry count; it is patched here after building.
  std::memcpy(twoBillion.data() + 16, &huge, 4);
  std::string negative = valid;
  const std::int32_t minusOne = -1;
  std::memcpy(negative.data() + 16, &minusOne, 4);
  const Case cases[] = {
      {"count of two billion", twoBillion},
      {"negative count", negative},
      {"file ends inside the table", valid.substr(0, 24 + 256 + 100)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(dir / "bad.gtr", c.bytes);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(ReadArchiveTable(table, dir / "bad.gtr", messages), FileError);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(messages.errors.empty());
  }
}

TEST_F(GtrTableTest, NameFieldWithoutTerminatorReadsWholeAndWritesBackCut) {
  // 240 characters fill the whole name field, leaving no terminator on disk.
  const std::string longName(240, 'N');
  WriteFile(dir / "n.gtr", BuildArchive({{.name = longName, .content = "x"}}));
  ASSERT_TRUE(ReadArchiveTable(table, dir / "n.gtr", messages));
  EXPECT_EQ(table.GTREntries[0].Name.str(), longName);

  ASSERT_TRUE(WriteArchiveTable(table, dir / "n.gtr", messages));
  ASSERT_TRUE(ReadArchiveTable(table, dir / "n.gtr", messages));
  // Written back, the name is cut to 239 characters, and byte 239 of the field, file byte 24 + 16
  // + 239 = 279, is the terminator.
  EXPECT_EQ(table.GTREntries[0].Name.str(), std::string(239, 'N'));
  EXPECT_EQ(ReadFile(dir / "n.gtr")[24 + 16 + 239], '\0');
}

TEST_F(GtrTableTest, WriteCreatesHeaderAndTableOnly) {
  table.GTRHeader.EntryCount = 2;
  std::memcpy(table.GTRHeader.Signature.data(), "GMOTORMAS10", 11);
  table.GTREntries.resize(2);
  table.GTREntries[0].Name = std::string(255, 'L');
  table.GTREntries[0].TypeCode = -7;
  table.GTREntries[1].Name = "B.TGA";
  table.GTREntries[1].Offset = 40;

  ASSERT_TRUE(WriteArchiveTable(table, dir / "new.gtr", messages));
  const std::string bytes = ReadFile(dir / "new.gtr");
  // Only the header and two records, 24 + 2 * 256 = 536 bytes, since no data follows them.
  EXPECT_EQ(bytes.size(), 24u + 2 * 256);
  // DataSize is set on write from what lies behind the table, here nothing, and stored at header
  // byte 20.
  EXPECT_EQ(table.GTRHeader.DataSize, 0);
  EXPECT_EQ(Int32At(bytes, 20), 0);
  EXPECT_EQ(Int32At(bytes, 24), -7);
  // The 255-character name is cut the same way: 239 L's and a zero byte.
  EXPECT_EQ(bytes.substr(24 + 16, 240), std::string(239, 'L') + '\0');
  EXPECT_EQ(Int32At(bytes, 24 + 256 + 4), 40);
}

TEST_F(GtrTableTest, WriteOverLongerFileKeepsTheDataBehindTheTable) {
  const std::string tail = "0123456789abcdef";
  // The file holds 280 bytes of 'x', the size of a header and one record, then 16 tail bytes;
  // writing one record overwrites only those 280 bytes.
  WriteFile(dir / "a.gtr", std::string(24 + 256, 'x') + tail);
  table.GTRHeader.EntryCount = 1;
  table.GTREntries.resize(1);
  table.GTREntries[0].Name = "A";
  ASSERT_TRUE(WriteArchiveTable(table, dir / "a.gtr", messages));
  const std::string bytes = ReadFile(dir / "a.gtr");
  EXPECT_EQ(bytes.substr(24 + 256), tail);
  // The 16 bytes behind the table become DataSize, both in memory and on disk.
  EXPECT_EQ(table.GTRHeader.DataSize, static_cast<std::int32_t>(tail.size()));
  EXPECT_EQ(Int32At(bytes, 20), static_cast<std::int32_t>(tail.size()));
}

TEST_F(GtrTableTest, WriteFailureShowsItsDescription) {
  table.GTRHeader.EntryCount = 0;
  EXPECT_FALSE(WriteArchiveTable(table, dir / "missing/folder.gtr", messages));
  ASSERT_EQ(messages.errors.size(), 1u);
  // The text after the path is strerror's wording for ENOENT.
  EXPECT_EQ(messages.errors[0], "Cannot create file \"" + (dir / "missing/folder.gtr") + "\". No such file or directory");
}

TEST_F(GtrTableTest, AppendAndDeleteKeepPositions) {
  for (int i = 0; i < 3; ++i) {
    TGTREntry e;
    e.Name = std::string(1, static_cast<char>('A' + i));
    e.Index = i;
    ASSERT_TRUE(AppendEntry(table, e, messages));
  }
  // Deleting position 0 shifts later entries down and renumbers each Index to its new position.
  ASSERT_TRUE(DeleteEntry(table, 0));
  ASSERT_EQ(table.GTREntries.size(), 2u);
  EXPECT_EQ(table.GTREntries[0].Name, "B");
  EXPECT_EQ(table.GTREntries[0].Index, 0);
  EXPECT_EQ(table.GTREntries[1].Name, "C");
  EXPECT_EQ(table.GTREntries[1].Index, 1);
  // A position past the end or a negative one returns false.
  EXPECT_FALSE(DeleteEntry(table, 2));
  EXPECT_FALSE(DeleteEntry(table, -1));
  ASSERT_TRUE(DeleteEntry(table, 1));
  ASSERT_TRUE(DeleteEntry(table, 0));
  EXPECT_TRUE(table.GTREntries.empty());
  EXPECT_EQ(table.GTRHeader.EntryCount, 0);  // left to the caller
}

}  // namespace
}  // namespace arvenor
