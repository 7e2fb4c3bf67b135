/*
 * Tests ImportFile, which copies a source file into the work folder and records it in the table.
 * SetUp gives five entries, each at Offset 100, with matching files in the work folder. Each test
 * imports one source file and checks whether the entry was replaced, appended or left alone, what
 * its fields became, and what lies in the work folder.
 */
#include "archive/import.h"

#include <filesystem>
#include <gtest/gtest.h>

#include "archive/entry_types.h"
#include "archive/file_io.h"
#include "support/archive_builder.h"
#include "support/test_folder.h"

namespace arvenor {
namespace {

class ImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"A.GMT", "B.TGA", "C.BMP", "D.JPG", "TEX.DDS"}) {
      TGTREntry e;
      e.Name = name;
      // A non-negative offset here lets the replace test see it change to -1.
      e.Offset = 100;
      e.Index = static_cast<std::int32_t>(table.GTREntries.size());
      table.GTREntries.push_back(e);
      test::WriteFile(work / name, "packed");
    }
    table.GTRHeader.EntryCount = 5;
  }

  test::TestFolder source, work;
  test::RecordingMessages messages;
  ArchiveTable table;
};

TEST_F(ImportTest, ReplacesTheEntryOfTheSameName) {
  test::WriteFile(source / "tex.dds", test::MakeDDS("DXT5", 300));
  ASSERT_TRUE(ImportFile(table, source / "tex.dds", work.path(), messages));
  ASSERT_EQ(table.GTREntries.size(), 5u);
  const TGTREntry& e = table.GTREntries[4];
  // The entry name is the source name upper-cased, and the entry keeps Index 4 of the one it
  // replaces.
  EXPECT_EQ(e.Name, "TEX.DDS");
  EXPECT_EQ(e.Index, 4);
  // Sizes come from the copied file, 300 bytes, uncompressed and compressed alike; the type code
  // 8215 matches what ClassifyFile gives a DXT5 file.
  EXPECT_EQ(e.Offset, -1);
  EXPECT_EQ(e.UncompressedSize, 300);
  EXPECT_EQ(e.CompressedSize, 300);
  EXPECT_EQ(e.TypeCode, 8215);
  // The work folder holds the new file once, under the imported spelling.
  EXPECT_EQ(work.Files(), (std::vector<std::string>{"A.GMT", "B.TGA", "C.BMP", "D.JPG", "tex.dds"}));
  EXPECT_EQ(test::ReadFile(work / "tex.dds"), test::MakeDDS("DXT5", 300));
}

TEST_F(ImportTest, AppendsANewEntry) {
  test::WriteFile(source / "new.gmt", "model!");
  ASSERT_TRUE(ImportFile(table, source / "new.gmt", work.path(), messages));
  ASSERT_EQ(table.GTREntries.size(), 6u);
  EXPECT_EQ(table.GTREntries[5].Name, "NEW.GMT");
  EXPECT_EQ(table.GTREntries[5].Index, 5);
  EXPECT_EQ(table.GTREntries[5].TypeCode, 17);
  EXPECT_EQ(EntryTypeName(table.GTREntries[5].TypeCode), "gMotor MultiTriStrip");
  EXPECT_EQ(table.GTRHeader.EntryCount, 5);  // left to the caller
  EXPECT_EQ(test::ReadFile(work / "new.gmt"), "model!");
}

TEST_F(ImportTest, NameMatchIsExact) {
  // Existing names are compared exactly: upper-cased TEX.DDS does not match tex.dds, so a sixth
  // entry is appended.
  table.GTREntries[4].Name = "tex.dds";  // as read from an archive written elsewhere
  test::WriteFile(source / "tex.dds", "t");
  ASSERT_TRUE(ImportFile(table, source / "tex.dds", work.path(), messages));
  ASSERT_EQ(table.GTREntries.size(), 6u);
  EXPECT_EQ(table.GTREntries[5].Name, "TEX.DDS");
}

TEST_F(ImportTest, NoExtensionChangesNothing) {
  test::WriteFile(source / "README", "text");
  // A name without an extension is refused before the table or the work folder changes.
  EXPECT_FALSE(ImportFile(table, source / "README", work.path(), messages));
  EXPECT_EQ(table.GTREntries.size(), 5u);
  EXPECT_EQ(work.Files().size(), 5u);
}

TEST_F(ImportTest, UnreadableSourceRaisesAndChangesNothing) {
  EXPECT_THROW(ImportFile(table, source / "missing.tga", work.path(), messages), FileError);
  EXPECT_EQ(table.GTREntries.size(), 5u);
}

TEST_F(ImportTest, FailedCopyGivesFalseWithTheTableChanged) {
  test::WriteFile(source / "x.tga", "t");
  // A copy into a folder that does not exist fails after the entry was already appended, and no
  // message is recorded.
  EXPECT_FALSE(ImportFile(table, source / "x.tga", work / "missing/", messages));
  EXPECT_TRUE(messages.errors.empty());
  EXPECT_EQ(table.GTREntries.size(), 6u);
}

}  // namespace
}  // namespace arvenor
