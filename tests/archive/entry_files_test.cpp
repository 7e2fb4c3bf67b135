/*
 * Tests the helpers that tie a displayed list of archive entries to the live table and to the
 * entry files in the work folder. FindRowEntry gets parameterised cases, each describing how the
 * table may have shifted since the list was filled. RemoveListedEntries gets a table, a work
 * folder of entry files and row positions in a list shown in descending order. ExportEntryFile
 * gets copies out of the work folder, including ones it must refuse. The builders Entry, Table and
 * Names set only Name and Index and read names back, so each case states just names and positions.
 */
#include "archive/entry_files.h"

#include <filesystem>
#include <gtest/gtest.h>

#include "support/archive_builder.h"
#include "support/test_folder.h"

namespace arvenor {
namespace {

// Builds an entry with only Name and Index set; every other field keeps TGTREntry's default.
TGTREntry Entry(const std::string& name, std::int32_t index) {
  TGTREntry e;
  e.Name = name;
  e.Index = index;
  return e;
}

std::vector<TGTREntry> Table(const std::vector<std::string>& names) {
  std::vector<TGTREntry> table;
  // Each Index is the table size before the push, so indexes run 0, 1, 2 in table order, as in a
  // freshly read archive.
  for (const std::string& name : names) table.push_back(Entry(name, static_cast<std::int32_t>(table.size())));
  return table;
}

std::vector<std::string> Names(const std::vector<TGTREntry>& entries) {
  std::vector<std::string> names;
  for (const TGTREntry& e : entries) names.push_back(e.Name.str());
  return names;
}

// How the table may have changed since the list was filled, and which entry a row
// must then be matched with.
struct MatchCase {
  const char* what;
  std::vector<std::string> table;              // the table now
  std::vector<std::pair<std::string, int>> listed;  // rows (Name, Index of the last fill), display order
  std::size_t row;                             // the row to match, a position in `listed`
  std::optional<std::size_t> expected;         // position in the table now
};

class FindRowEntryTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(FindRowEntryTest, MatchesTheEntryTheRowShows) {
  const MatchCase& c = GetParam();
  std::vector<TGTREntry> listed;
  for (const auto& [name, index] : c.listed) listed.push_back(Entry(name, index));
  // The row is a copy taken from `listed`, so the match can only use its Name and old Index; an
  // empty optional means no entry in the table fits.
  EXPECT_EQ(FindRowEntry(Table(c.table), listed, listed[c.row]), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindRowEntryTest,
    ::testing::Values(
        MatchCase{"unchanged", {"A.DDS", "B.TGA", "C.BMP"}, {{"A.DDS", 0}, {"B.TGA", 1}, {"C.BMP", 2}}, 1, 1},
        MatchCase{"behind an earlier removal", {"B.TGA", "C.BMP"}, {{"B.TGA", 1}, {"C.BMP", 2}}, 1, 1},
        MatchCase{"after a save sorted and upper-cased the names",
                  {"ALPHA.TGA", "MID.GMT", "ZETA.DDS"},
                  {{"alpha.tga", 1}, {"Mid.gmt", 2}, {"ZETA.DDS", 0}},
                  1,
                  1},
        MatchCase{"rows sorted by name, table in archive order",
                  {"ZETA.DDS", "alpha.tga", "Mid.gmt"},
                  {{"alpha.tga", 1}, {"Mid.gmt", 2}, {"ZETA.DDS", 0}},
                  2,
                  0},
        MatchCase{"second of two equal names", {"A.DDS", "X.TGA", "A.DDS"}, {{"A.DDS", 0}, {"X.TGA", 1}, {"A.DDS", 2}}, 2, 2},
        MatchCase{"first of two equal names", {"A.DDS", "X.TGA", "A.DDS"}, {{"A.DDS", 0}, {"X.TGA", 1}, {"A.DDS", 2}}, 0, 0},
        MatchCase{"second of two equal names, the first removed", {"X.TGA", "A.DDS"}, {{"X.TGA", 1}, {"A.DDS", 2}}, 1, 1},
        MatchCase{"names equal apart from case", {"tex.dds", "X.TGA", "TEX.DDS"}, {{"tex.dds", 0}, {"X.TGA", 1}, {"TEX.DDS", 2}}, 2, 2},
        MatchCase{"entry gone from the table", {"B.TGA"}, {{"A.DDS", 0}, {"B.TGA", 1}}, 0, std::nullopt},
        MatchCase{"two equal names packed into one by a save", {"A.DDS"}, {{"A.DDS", 0}, {"A.DDS", 1}}, 1, std::nullopt}));

class EntryFilesTest : public ::testing::Test {
 protected:
  // `work` holds the entry files; `out` stands for a place outside it, which receives exports or
  // holds files that must survive.
  test::TestFolder work, out;
};

TEST_F(EntryFilesTest, RemovesTheRowsEntriesAndFiles) {
  ArchiveTable table;
  table.GTREntries = Table({"A.DDS", "B.TGA", "C.BMP", "D.GMT", "E.DDS"});
  table.GTRHeader.EntryCount = 5;
  for (const char* name : {"A.DDS", "B.TGA", "C.BMP", "D.GMT"}) test::WriteFile(work / name, name);
  test::WriteFile(work / "e.dds", "imported in lower case");  // E.DDS's file keeps the source's case
  // The list sorted descending: E, D, C, B, A. Remove the rows of E, C and A.
  std::vector<TGTREntry> listed;
  // Filling from index 4 down puts E, C and A at listed positions 0, 2 and 4, so removal is driven
  // by display positions, not table indexes.
  for (int i = 4; i >= 0; --i) listed.push_back(table.GTREntries[static_cast<std::size_t>(i)]);
  const std::vector<std::size_t> removed = RemoveListedEntries(table, work.path(), listed, {0, 2, 4});
  // The returned positions are those of the rows actually removed; all three had an entry here.
  EXPECT_EQ(removed, (std::vector<std::size_t>{0, 2, 4}));
  EXPECT_EQ(Names(table.GTREntries), (std::vector<std::string>{"B.TGA", "D.GMT"}));
  // D.GMT moved from table index 3 to 1, and its Index is renumbered to the new position.
  EXPECT_EQ(table.GTREntries[1].Index, 1);
  EXPECT_EQ(table.GTRHeader.EntryCount, 2);
  // e.dds is gone as well, although the entry is E.DDS, so the entry file is found ignoring case.
  EXPECT_EQ(work.Files(), (std::vector<std::string>{"B.TGA", "D.GMT"}));
}

TEST_F(EntryFilesTest, RemoveLeavesRowsWithoutEntryAndFilesOutsideTheFolder) {
  ArchiveTable table;
  table.GTREntries = Table({"../OUT.DDS", "B.TGA"});
  test::WriteFile(out / "OUT.DDS", "outside");
  test::WriteFile(work / "B.TGA", "b");
  // GONE.DDS has no table entry, and ../OUT.DDS names a file above the work folder.
  std::vector<TGTREntry> listed = {Entry("../OUT.DDS", 0), Entry("GONE.DDS", 1), Entry("B.TGA", 2)};
  // The work folder is a sibling of `out`, so "../OUT.DDS" would reach out of it.
  const std::string workInOut = out.path() + "work/";
  std::filesystem::create_directory(workInOut);
  // Positions 0 and 1 are asked for, but only 0 comes back: ../OUT.DDS loses its entry while its
  // file outside stays, and GONE.DDS matches nothing.
  const std::vector<std::size_t> removed = RemoveListedEntries(table, workInOut, listed, {0, 1});
  EXPECT_EQ(removed, (std::vector<std::size_t>{0}));
  EXPECT_EQ(Names(table.GTREntries), (std::vector<std::string>{"B.TGA"}));
  EXPECT_EQ(test::ReadFile(out / "OUT.DDS"), "outside");
  // EntryCount ends at the number of entries left, 1, though this test never set it.
  EXPECT_EQ(table.GTRHeader.EntryCount, 1);
}

TEST_F(EntryFilesTest, ExportCopiesTheEntryFileAndReplacesTheTarget) {
  // 3 << 20 is 3 MiB, generated from seed 7, so the content is the same on every run.
  const std::string content = test::PseudoRandomBytes(3 << 20, 7);  // more than one copy buffer
  test::WriteFile(work / "tex.dds", content);
  test::WriteFile(out / "TEX.DDS", "older file");
  EXPECT_TRUE(ExportEntryFile(work.path(), "TEX.DDS", out / "TEX.DDS"));  // found ignoring case
  EXPECT_EQ(test::ReadFile(out / "TEX.DDS"), content);
  // The older TEX.DDS is overwritten; no second spelling or leftover file is left in `out`.
  EXPECT_EQ(out.Files(), std::vector<std::string>{"TEX.DDS"});
}

TEST_F(EntryFilesTest, ExportRefusesWhatItMustNotReadOrCannotWrite) {
  test::WriteFile(out / "SECRET.TXT", "outside the work folder");
  test::WriteFile(work / "A.DDS", "a");
  // Each call below must return false: a name climbing out of the work folder, an empty name,
  // "..", a missing entry file, an empty work folder path, a target in a folder that does not
  // exist, and a target that is a folder.
  EXPECT_FALSE(ExportEntryFile(work.path(), "../SECRET.TXT", out / "X.TXT"));
  EXPECT_FALSE(ExportEntryFile(work.path(), "", out / "X.TXT"));
  EXPECT_FALSE(ExportEntryFile(work.path(), "..", out / "X.TXT"));
  EXPECT_FALSE(ExportEntryFile(work.path(), "MISSING.DDS", out / "MISSING.DDS"));
  EXPECT_FALSE(ExportEntryFile("", "A.DDS", out / "A.DDS"));
  EXPECT_FALSE(ExportEntryFile(work.path(), "A.DDS", out / "no-such-folder/A.DDS"));
  EXPECT_FALSE(ExportEntryFile(work.path(), "A.DDS", out.path()));  // a folder, not a file name
  // None of the refused exports wrote anything into `out`.
  EXPECT_EQ(out.Files(), std::vector<std::string>{"SECRET.TXT"});
}

}  // namespace
}  // namespace arvenor
