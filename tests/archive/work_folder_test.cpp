/*
 * Tests the work folder and its helpers. WorkFolderLease::Acquire claims a private folder named
 * $GTR$ under a temp folder, with a lock file beside it, and falls back to $GTR$-2 when the first
 * is held, is a symlink or belongs to another user. Empty leaves the folder empty at once and
 * moves the old contents aside; WaitForCleanUp waits until those are deleted, and RemoveFolder
 * deletes the folder. The rest covers DeleteFolderContents, case-insensitive entry file lookup
 * with FindEntryFile, ClaimEntryFile and FolderNameIndex, and path splitting.
 */
#include "archive/work_folder.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/archive_builder.h"
#include "support/test_folder.h"

namespace arvenor {
namespace {

namespace fs = std::filesystem;

// Drops the trailing '/', so lstat and the filesystem calls see the folder itself.
std::string WithoutDelimiter(const std::string& s) { return s.substr(0, s.size() - 1); }

// Every name in `folder`, files and folders, sorted.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& item : fs::directory_iterator(folder)) names.push_back(item.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(GetTempFolder, FollowsTmpdirAndEndsInADelimiter) {
  test::TestFolder dir;
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old ? old : "";
  ::setenv("TMPDIR", WithoutDelimiter(dir.path()).c_str(), 1);
  EXPECT_EQ(GetTempFolder(), dir.path());
  if (old) {
    ::setenv("TMPDIR", saved.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
}

TEST(WorkFolderLease, PrivateFolderHeldByOneInstanceAtATime) {
  test::TestFolder temp;
  std::string error;
  auto first = WorkFolderLease::Acquire(temp.path(), error);
  ASSERT_TRUE(first) << error;
  EXPECT_EQ(first->path(), temp.path() + "$GTR$/");
  struct stat st {};
  ASSERT_EQ(::lstat(WithoutDelimiter(first->path()).c_str(), &st), 0);
  // 0700 lets only the owner read, write or enter the folder.
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_TRUE(fs::exists(temp / "$GTR$.lock"));  // beside the folder, never inside

  // The first lease still holds $GTR$, so the second gets $GTR$-2.
  auto second = WorkFolderLease::Acquire(temp.path(), error);
  ASSERT_TRUE(second) << error;
  EXPECT_EQ(second->path(), temp.path() + "$GTR$-2/");

  // A folder left behind by an instance that ended is taken again, made private.
  test::WriteFile(first->path() + "LEFT.DDS", "x");
  first.reset();
  ::chmod((temp / "$GTR$").c_str(), 0755);
  auto third = WorkFolderLease::Acquire(temp.path(), error);
  ASSERT_TRUE(third) << error;
  EXPECT_EQ(third->path(), temp.path() + "$GTR$/");
  ASSERT_EQ(::lstat((temp / "$GTR$").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);

  third->RemoveFolder();
  EXPECT_FALSE(fs::exists(temp / "$GTR$"));
}

TEST(WorkFolderLease, RefusesAFolderThatIsASymlink) {
  test::TestFolder temp, elsewhere;
  // $GTR$ is a symlink to another folder; Acquire passes it by for $GTR$-2 and leaves the link in
  // place.
  fs::create_directory_symlink(WithoutDelimiter(elsewhere.path()), temp / "$GTR$");
  std::string error;
  auto lease = WorkFolderLease::Acquire(temp.path(), error);
  ASSERT_TRUE(lease) << error;
  EXPECT_EQ(lease->path(), temp.path() + "$GTR$-2/");
  EXPECT_TRUE(fs::is_symlink(temp / "$GTR$"));
}

TEST(WorkFolderLease, RefusesSomeoneElsesFolder) {
  if (!test::RunningAsRoot()) GTEST_SKIP() << "giving a folder to another user needs root";
  test::TestFolder temp;
  fs::create_directory(temp / "$GTR$");
  // Another user id owns $GTR$, so Acquire must skip it.
  ASSERT_EQ(::chown((temp / "$GTR$").c_str(), 65534, 65534), 0);
  std::string error;
  auto lease = WorkFolderLease::Acquire(temp.path(), error);
  ASSERT_TRUE(lease) << error;
  EXPECT_EQ(lease->path(), temp.path() + "$GTR$-2/");
}

TEST(WorkFolderLease, EmptyTakesTheFilesOutAtOnceAndDeletesThemAside) {
  test::TestFolder temp, elsewhere;
  // Left by an instance that ended while deleting: ours is deleted, another
  // instance's and a symlink are not touched.
  fs::create_directory(temp / "$GTR$.old-Ab12Cd");
  fs::create_directory(temp / "$GTR$-2.old-Ab12Cd");
  test::WriteFile(temp / "$GTR$.old-Ab12Cd/LEFT.DDS", "x");
  test::WriteFile(temp / "$GTR$-2.old-Ab12Cd/OTHER.DDS", "x");
  test::WriteFile(elsewhere / "KEEP.DDS", "x");
  fs::create_directory_symlink(WithoutDelimiter(elsewhere.path()), temp / "$GTR$.old-link");
  std::string error;
  auto lease = WorkFolderLease::Acquire(temp.path(), error);
  ASSERT_TRUE(lease) << error;
  // Only this lease's own aside folder was deleted on Acquire; the -2 one and the symlink remain,
  // and the file behind the link survives.
  EXPECT_EQ(Names(temp.path()), (std::vector<std::string>{"$GTR$", "$GTR$-2.old-Ab12Cd", "$GTR$.lock", "$GTR$.old-link"}));
  EXPECT_TRUE(fs::exists(elsewhere / "KEEP.DDS"));
  fs::remove(temp / "$GTR$.old-link");
  fs::remove_all(temp / "$GTR$-2.old-Ab12Cd");

  // Two rounds show that the lease can be emptied again after an earlier clean-up.
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 200; ++i) test::WriteFile(lease->path() + "E" + std::to_string(i) + ".DDS", "entry");
    fs::create_directories(lease->path() + "sub/deeper");
    test::WriteFile(lease->path() + "sub/deeper/F.TGA", "x");
    test::WriteFile(lease->path() + "READONLY.TGA", "x");
    // A read-only file and nested folders must not stop the clean-up.
    fs::permissions(lease->path() + "READONLY.TGA", fs::perms::owner_read);
    lease->Empty();
    // Right away: the same private folder, empty.
    struct stat st {};
    ASSERT_EQ(::lstat(WithoutDelimiter(lease->path()).c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_TRUE(fs::is_empty(WithoutDelimiter(lease->path())));
    test::WriteFile(lease->path() + "NEW.DDS", "new");  // usable at once
    lease->WaitForCleanUp();
    // Once the clean-up is done, no aside folders remain, only the folder and its lock, and the
    // file written after Empty is still there.
    EXPECT_EQ(Names(temp.path()), (std::vector<std::string>{"$GTR$", "$GTR$.lock"}));
    EXPECT_EQ(test::ReadFile(lease->path() + "NEW.DDS"), "new");
  }
  lease->RemoveFolder();
  // RemoveFolder removes the folder but leaves the lock file.
  EXPECT_EQ(Names(temp.path()), std::vector<std::string>{"$GTR$.lock"});
}

TEST(WorkFolderLease, CreatesMissingParents) {
  test::TestFolder temp;
  std::string error;
  // Parents a and b do not exist yet and are created.
  auto lease = WorkFolderLease::Acquire(temp / "a/b/", error);
  ASSERT_TRUE(lease) << error;
  EXPECT_TRUE(fs::is_directory(temp / "a/b/$GTR$"));
}

TEST(DeleteFolderContents, EmptiesEverythingButKeepsTheFolder) {
  test::TestFolder dir, outside;
  test::WriteFile(dir / "plain.dds", "x");
  test::WriteFile(dir / "noext", "x");
  test::WriteFile(dir / ".hidden", "x");
  test::WriteFile(dir / "readonly.tga", "x");
  fs::permissions(dir / "readonly.tga", fs::perms::owner_read);
  fs::create_directories(dir / "sub/deeper");
  test::WriteFile(dir / "sub/a.gmt", "x");
  test::WriteFile(dir / "sub/deeper/b.gmt", "x");
  // Without write permission on sub and deeper, their entries cannot be unlinked as they stand,
  // yet the test expects everything gone.
  fs::permissions(dir / "sub/deeper", fs::perms::owner_read | fs::perms::owner_exec);
  fs::permissions(dir / "sub", fs::perms::owner_read | fs::perms::owner_exec);
  test::WriteFile(outside / "keep.txt", "x");
  fs::create_directory_symlink(WithoutDelimiter(outside.path()), dir / "link");

  DeleteFolderContents(dir.path(), "*.*", true);
  EXPECT_TRUE(fs::is_directory(dir.path()));
  EXPECT_TRUE(fs::is_empty(dir.path()));
  EXPECT_TRUE(fs::exists(outside / "keep.txt"));  // links are removed, not followed
}

TEST(DeleteFolderContents, MaskAndNoRecursion) {
  test::TestFolder dir;
  test::WriteFile(dir / "a.dds", "x");
  test::WriteFile(dir / "b.TGA", "x");
  fs::create_directory(dir / "sub");
  test::WriteFile(dir / "sub/c.dds", "x");
  // "*.DDS" matches a.dds, so the mask ignores case; with recursion off, sub and sub/c.dds stay.
  DeleteFolderContents(dir.path(), "*.DDS", false);
  EXPECT_EQ(dir.Files(), std::vector<std::string>{"b.TGA"});
  EXPECT_TRUE(fs::exists(dir / "sub/c.dds"));
  DeleteFolderContents("", "*.*", true);  // nothing to do
}

TEST(EntryFileLookup, FindsAnySpellingAndClaimsOne) {
  test::TestFolder dir;
  test::WriteFile(dir / "Tex.dds", "x");
  test::WriteFile(dir / "MODEL.GMT", "x");
  fs::create_directory(dir / "FOLDER.DDS");
  // Lookup ignores case and returns the spelling on disk; a folder named like an entry does not
  // match.
  EXPECT_EQ(FindEntryFile(dir.path(), "TEX.DDS"), dir / "Tex.dds");
  EXPECT_EQ(FindEntryFile(dir.path(), "model.gmt"), dir / "MODEL.GMT");
  EXPECT_EQ(FindEntryFile(dir.path(), "folder.dds"), std::nullopt);
  EXPECT_EQ(FindEntryFile(dir.path(), "none.gmt"), std::nullopt);

  // Claiming removes the existing spelling, Tex.dds, and returns the path under the asked spelling
  // for the caller to write; no file exists there until then.
  EXPECT_EQ(ClaimEntryFile(dir.path(), "TEX.DDS"), dir / "TEX.DDS");
  EXPECT_EQ(dir.Files(), std::vector<std::string>{"MODEL.GMT"});

  FolderNameIndex index(dir.path());
  EXPECT_EQ(index.Find("Model.Gmt"), dir / "MODEL.GMT");
  EXPECT_EQ(index.Claim("model.gmt"), dir / "model.gmt");
  EXPECT_TRUE(dir.Files().empty());
  // The index remembers the claimed spelling, though no file of that name exists yet.
  EXPECT_EQ(index.Find("MODEL.GMT"), dir / "model.gmt");
}

TEST(SplitPath, AtTheLastDelimiter) {
  // The folder part keeps its delimiter; with no delimiter the folder part is empty.
  EXPECT_EQ(SplitPath("/tmp/abc.dds"), (std::pair<std::string, std::string>{"/tmp/", "abc.dds"}));
  EXPECT_EQ(SplitPath("abc.dds"), (std::pair<std::string, std::string>{"", "abc.dds"}));
  EXPECT_EQ(WithTrailingDelimiter("/tmp"), "/tmp/");
  EXPECT_EQ(WithTrailingDelimiter("/tmp/"), "/tmp/");
}

}  // namespace
}  // namespace arvenor
