/*
 * Checks RunGTR2Files, which writes an archive's entries as files into a folder, on 1 and 4
 * threads. Each test builds an archive from FixtureEntry descriptions with test::BuildArchive,
 * unpacks it into out, and checks the files written, the table the worker loaded, the host's
 * recorded events and flags.Done(). Entries can be compressed, stored as they are, or given raw
 * bytes and forced offsets and sizes, which builds broken archives on purpose.
 */
#include <filesystem>
#include <gtest/gtest.h>

#include "recording_host.h"
#include "support/archive_builder.h"
#include "support/test_folder.h"
#include "workers/workers.h"

namespace arvenor {
namespace {

using test::FixtureEntry;

class UnpackTest : public ::testing::TestWithParam<unsigned> {
 protected:
  // An empty folder means out.path(). The archive file is rewritten on every call.
  bool Unpack(const std::vector<FixtureEntry>& entries, std::string folder = "") {
    test::WriteFile(archive, test::BuildArchive(entries));
    return Run(archive, folder.empty() ? out.path() : folder);
  }
  bool Run(const std::string& path, const std::string& folder) {
    return RunGTR2Files({table, host, flags, GetParam()}, folder, path);
  }

  test::TestFolder dir, out;
  std::string archive = dir / "a.gtr";
  test::RecordingHost host;
  WorkerFlags flags;
  ArchiveTable table;
};

// On disk the names are upper-cased, but the loaded table keeps the archive's own case, as "a.gmt"
// shows.
TEST_P(UnpackTest, WritesEveryEntryAndStepsTheBarInOrder) {
  EXPECT_TRUE(Unpack({{.name = "a.gmt", .content = "model"},
                      {.name = "B.TGA", .content = std::string(100000, 't')},
                      {.name = "c.dds", .content = "stored", .storage = FixtureEntry::Storage::Stored}}));
  EXPECT_TRUE(flags.Done());
  EXPECT_EQ(host.Events(), (std::vector<std::string>{"reset", "max 3", "step", "step", "step", "reset"}));
  EXPECT_EQ(out.Files(), (std::vector<std::string>{"A.GMT", "B.TGA", "C.DDS"}));
  EXPECT_EQ(test::ReadFile(out / "B.TGA"), std::string(100000, 't'));
  EXPECT_EQ(test::ReadFile(out / "C.DDS"), "stored");
  ASSERT_EQ(table.GTREntries.size(), 3u);
  EXPECT_EQ(table.GTREntries[0].Name, "a.gmt");
}

// Neither an archive with no entries nor a missing file shows an error, and the worker still
// reports itself done.
TEST_P(UnpackTest, NothingToUnpackFailsSilently) {
  EXPECT_FALSE(Unpack({}));
  EXPECT_FALSE(Run(dir / "missing.gtr", out.path()));
  EXPECT_TRUE(flags.Done());
  EXPECT_TRUE(out.Files().empty());
  EXPECT_TRUE(host.Errors().empty());
}

TEST_P(UnpackTest, NotAnArchiveShowsTheHeaderMessage) {
  test::WriteFile(archive, "just some text that is long enough");
  EXPECT_FALSE(Run(archive, out.path()));
  EXPECT_EQ(host.Errors(), std::vector<std::string>{"This is not a valid GMOTOR 1.00 Arvenor file."});
}

// Drops the last character of out.path(), its trailing separator; the file must still land inside
// out, not beside it.
TEST_P(UnpackTest, FolderWithoutTrailingDelimiter) {
  EXPECT_TRUE(Unpack({{.name = "x.bmp", .content = "b"}}, out.path().substr(0, out.path().size() - 1)));
  EXPECT_EQ(out.Files(), std::vector<std::string>{"X.BMP"});
}

// B's raw bytes are not a zlib stream. Its error comes right after the first step, in B's place, B
// is still created empty, and C is still written, so the run returns true.
TEST_P(UnpackTest, CorruptSecondEntryIsReportedInItsPlaceAndTheRestIsWritten) {
  EXPECT_TRUE(Unpack({{.name = "A", .content = "first"},
                      {.name = "B", .storage = FixtureEntry::Storage::Raw, .raw = "garbage!", .uncompressedSize = 50},
                      {.name = "C", .content = "third"}}));
  EXPECT_EQ(host.Events(),
            (std::vector<std::string>{"reset", "max 3", "step", "error: data error", "step", "step", "reset"}));
  EXPECT_EQ(out.Files(), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(test::ReadFile(out / "B"), "");
  EXPECT_EQ(test::ReadFile(out / "C"), "third");
}

// B points 5000 bytes in, past the end of the file, so the run fails. The six later entries give
// several threads work to start early; none of them may leave a file.
TEST_P(UnpackTest, DataPastTheEndStopsWithAClearMessage) {
  std::vector<FixtureEntry> entries{{.name = "A", .content = "first"}, {.name = "B", .content = "x", .offset = 5000}};
  for (int i = 0; i < 6; ++i) entries.push_back({.name = "LATER" + std::to_string(i), .content = "later"});
  EXPECT_FALSE(Unpack(entries));
  EXPECT_TRUE(flags.Done());
  EXPECT_EQ(out.Files(), std::vector<std::string>{"A"});  // nothing after it, no leftovers
  EXPECT_EQ(host.Errors(),
            std::vector<std::string>{"The data of the entry \"B\" run past the end of \"" + archive + "\"."});
}

// TWO reuses ONE's stream at offset 0. HALF starts two bytes into it and is two bytes shorter, so
// it is the only entry that fails.
TEST_P(UnpackTest, EntriesSharingTheirBytesEachGetThem) {
  const std::string stream = test::ZlibCompress("shared bytes");
  const auto length = static_cast<std::int32_t>(stream.size());
  EXPECT_TRUE(Unpack({{.name = "ONE", .content = "shared bytes", .storage = FixtureEntry::Storage::Raw, .raw = stream},
                      {.name = "TWO", .content = "shared bytes", .storage = FixtureEntry::Storage::Raw, .raw = "",
                       .offset = 0, .compressedSize = length},
                      {.name = "HALF", .storage = FixtureEntry::Storage::Raw, .raw = "", .offset = 2,
                       .uncompressedSize = 12, .compressedSize = length - 2}}));
  EXPECT_EQ(test::ReadFile(out / "ONE"), "shared bytes");
  EXPECT_EQ(test::ReadFile(out / "TWO"), "shared bytes");
  EXPECT_EQ(host.Errors().size(), 1u);  // the stream cut in the middle does not inflate
}

// Of the nine entries only FIRST and LAST are written inside sub. The others are skipped without a
// message, and out and dir stay unchanged: 12 events are reset, max, nine steps and reset.
TEST_P(UnpackTest, NamesThatWouldLeaveTheFolderAreSkipped) {
  std::filesystem::create_directory(out / "sub");
  EXPECT_TRUE(Unpack({{.name = "FIRST", .content = "1"},
                      {.name = "../ESCAPE", .content = "x"},
                      {.name = "..\\ESCAPE", .content = "x"},
                      {.name = "sub/INNER", .content = "x"},
                      {.name = "C:ROOT", .content = "x"},
                      {.name = "..", .content = "x"},
                      {.name = ".", .content = "x"},
                      {.name = "", .content = "x"},
                      {.name = "LAST", .content = "2"}},
                     out / "sub/"));
  EXPECT_EQ(out.Files("sub"), (std::vector<std::string>{"FIRST", "LAST"}));
  EXPECT_TRUE(out.Files().empty());
  EXPECT_TRUE(dir.Files() == std::vector<std::string>{"a.gtr"});
  EXPECT_EQ(host.Events().size(), 2u + 9 + 1);  // every entry still steps the bar
}

// Both entries map to TEX.DDS and the existing Tex.dds gives way; the second entry's content
// remains, and OTHER is untouched.
TEST_P(UnpackTest, LaterEntryOfTheSameNameWins) {
  test::WriteFile(out / "Tex.dds", "already there");
  test::WriteFile(out / "OTHER", "left alone");
  EXPECT_TRUE(Unpack({{.name = "tex.dds", .content = "first"}, {.name = "TEX.DDS", .content = "second"}}));
  EXPECT_EQ(out.Files(), (std::vector<std::string>{"OTHER", "TEX.DDS"}));
  EXPECT_EQ(test::ReadFile(out / "TEX.DDS"), "second");
}

// Existing files matching an entry in another case are replaced by the upper-cased name, without
// an error.
TEST_P(UnpackTest, FilesAlreadyThereUnderAnEntrysNameInAnyCaseAreReplaced) {
  test::WriteFile(out / "SAME.TGA", "old");
  test::WriteFile(out / "Other.Case", "old");
  EXPECT_TRUE(Unpack({{.name = "same.tga", .content = "new same"},
                      {.name = "OTHER.CASE", .content = "new other"},
                      {.name = "FRESH.DDS", .content = "fresh"}}));
  EXPECT_EQ(out.Files(), (std::vector<std::string>{"FRESH.DDS", "OTHER.CASE", "SAME.TGA"}));
  EXPECT_EQ(test::ReadFile(out / "SAME.TGA"), "new same");
  EXPECT_EQ(test::ReadFile(out / "OTHER.CASE"), "new other");
  EXPECT_TRUE(host.Errors().empty());
}

TEST_P(UnpackTest, OneWorkerAtATime) {
  test::WriteFile(archive, test::BuildArchive({{.name = "A", .content = "x"}}));
  // Start receives options without a thread count and must throw std::logic_error while ThreadDone
  // is false.
  flags.ThreadDone = false;  // as while another worker runs
  EXPECT_THROW(TGTR2FilesThread::Start({table, host, flags}, out.path(), archive), std::logic_error);
}

// Runs every UnpackTest on 1 and 4 threads.
INSTANTIATE_TEST_SUITE_P(Threads, UnpackTest, ::testing::Values(1u, 4u));

}  // namespace
}  // namespace arvenor
