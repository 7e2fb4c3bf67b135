// The entry commands' file work failing half-way: an export onto a full disk and a
// removal from a work folder whose files cannot be deleted.
#include <csignal>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "archive/entry_files.h"
#include "support/archive_builder.h"
#include "support/test_folder.h"

namespace arvenor {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

struct Restrictions {
  bool unprivileged = false;        // drop root, so that file permissions apply
  std::int64_t fileSizeLimit = -1;  // largest file the child may write, as on a full disk
};

// Runs `body` in a child process under `restrictions` and gives its exit status.
int RunRestricted(const Restrictions& restrictions, const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (restrictions.unprivileged && ::geteuid() == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(98);
    }
    if (restrictions.fileSizeLimit >= 0) {
      std::signal(SIGXFSZ, SIG_IGN);
      const rlim_t limit = static_cast<rlim_t>(restrictions.fileSizeLimit);
      const rlimit r{limit, limit};
      if (::setrlimit(RLIMIT_FSIZE, &r) != 0) ::_exit(97);
    }
    int status = 99;
    try {
      status = body();
    } catch (...) {
    }
    ::_exit(status);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Hands a folder and everything in it to the unprivileged user the child becomes.
void GiveAway(const std::string& path) {
  if (::geteuid() != 0) return;
  (void)!::chown(path.c_str(), kNobody, kNobody);
  for (const auto& item : fs::recursive_directory_iterator(path)) (void)!::chown(item.path().c_str(), kNobody, kNobody);
}

TEST(EntryFaultTest, ExportOntoAFullDiskLeavesNoCutFile) {
  test::TestFolder work, target;
  test::WriteFile(work / "BIG.DDS", test::PseudoRandomBytes(300000, 5));
  test::WriteFile(target / "BIG.DDS", "the user's older file");
  const int status = RunRestricted({.fileSizeLimit = 64 * 1024}, [&] {
    const bool replaced = ExportEntryFile(work.path(), "BIG.DDS", target / "BIG.DDS");
    const bool added = ExportEntryFile(work.path(), "BIG.DDS", target / "NEW.DDS");
    return !replaced && !added ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(target.Files(), std::vector<std::string>{"BIG.DDS"});
  EXPECT_EQ(test::ReadFile(target / "BIG.DDS"), "the user's older file");
}

TEST(EntryFaultTest, RemoveFromAReadOnlyWorkFolderStillRemovesTheEntry) {
  test::TestFolder work;
  for (const char* name : {"A.DDS", "B.TGA"}) test::WriteFile(work / name, name);
  GiveAway(work.path());
  fs::permissions(work.path(), fs::perms::owner_read | fs::perms::owner_exec);
  const int status = RunRestricted({.unprivileged = true}, [&] {
    ArchiveTable table;
    for (const char* name : {"A.DDS", "B.TGA"}) {
      TGTREntry e;
      e.Name = name;
      e.Index = static_cast<std::int32_t>(table.GTREntries.size());
      table.GTREntries.push_back(e);
    }
    const std::vector<TGTREntry> listed = table.GTREntries;
    const std::vector<std::size_t> removed = RemoveListedEntries(table, work.path(), listed, {0});
    // The row and the entry go; the file that cannot be deleted stays.
    const bool ok = removed == std::vector<std::size_t>{0} && table.GTREntries.size() == 1 &&
                    table.GTREntries[0].Name == "B.TGA" && table.GTREntries[0].Index == 0 &&
                    table.GTRHeader.EntryCount == 1;
    return ok ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
  fs::permissions(work.path(), fs::perms::owner_all);
  EXPECT_EQ(work.Files(), (std::vector<std::string>{"A.DDS", "B.TGA"}));
}

}  // namespace
}  // namespace arvenor
