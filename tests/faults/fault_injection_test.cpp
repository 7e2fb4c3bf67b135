// Operations that write, failing half-way: each must end with a clear message (or
// the silent failure the operation promises) and leave the user's files as they were.
#include <csignal>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "archive/file_io.h"
#include "archive/import.h"
#include "archive/work_folder.h"
#include "model/gmt_builder.h"
#include "model/gmt_file.h"
#include "support/archive_builder.h"
#include "support/test_folder.h"
#include "workers/workers.h"

namespace arvenor {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

struct Restrictions {
  bool unprivileged = false;          // drop root, so that file permissions apply
  std::int64_t fileSizeLimit = -1;    // largest file the child may write, as on a full disk
};

struct ChildResult {
  int status;
  std::string output;
};

// Runs `body` in a child process under `restrictions`. The body writes what it saw
// to its string and returns the child's exit status.
ChildResult RunRestricted(const Restrictions& restrictions, const std::function<int(std::string&)>& body) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return {-1, "pipe failed"};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipeEnds[0]);
    std::string output;
    int status = 99;
    if (restrictions.unprivileged && ::geteuid() == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(98);
    }
    if (restrictions.fileSizeLimit >= 0) {
      std::signal(SIGXFSZ, SIG_IGN);
      const rlim_t limit = static_cast<rlim_t>(restrictions.fileSizeLimit);
      const rlimit r{limit, limit};
      if (::setrlimit(RLIMIT_FSIZE, &r) != 0) ::_exit(97);
    }
    try {
      status = body(output);
    } catch (const std::exception& e) {
      output += std::string("exception: ") + e.what();
    }
    (void)!::write(pipeEnds[1], output.data(), output.size());
    ::close(pipeEnds[1]);
    ::_exit(status);
  }
  ::close(pipeEnds[1]);
  std::string output;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<std::size_t>(n));
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// Hands a folder and everything in it to the unprivileged user the child becomes.
void GiveAway(const std::string& path) {
  if (::geteuid() != 0) return;
  (void)!::chown(path.c_str(), kNobody, kNobody);
  for (const auto& item : fs::recursive_directory_iterator(path)) {
    (void)!::chown(item.path().c_str(), kNobody, kNobody);
  }
}

class Host : public WorkerHost {
 public:
  void SetProgressMaximum(int) override {}
  void StepProgress() override {}
  void ResetProgress() override {}
  void ShowError(const std::string& text) override { errors += text + "\n"; }
  void ShowInformation(const std::string&) override {}
  std::string errors;
};

class FaultTest : public ::testing::Test {
 protected:
  test::TestFolder in, dir;
  std::string archive = dir / "old.gtr";
  const std::string oldBytes = test::BuildArchive({{.name = "KEEP.TGA", .content = "the user's archive"}});
};

TEST_F(FaultTest, PackThatRunsOutOfSpaceKeepsTheOldArchive) {
  for (const char* name : {"a.dds", "b.dds", "c.dds"}) test::WriteFile(in / name, test::PseudoRandomBytes(200000, 99));
  test::WriteFile(archive, oldBytes);
  const ChildResult r = RunRestricted({.fileSizeLimit = 256 * 1024}, [&](std::string& out) {
    ArchiveTable table;
    Host host;
    WorkerFlags flags;
    const bool ok = RunFiles2GTR({table, host, flags, 2}, in.path(), archive);
    out = host.errors;
    return ok ? 1 : 0;
  });
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("File too large"), std::string::npos) << r.output;
  EXPECT_EQ(test::ReadFile(archive), oldBytes);
  EXPECT_EQ(dir.Files(), std::vector<std::string>{"old.gtr"});
}

TEST_F(FaultTest, PackIntoAReadOnlyFolderKeepsTheOldArchive) {
  test::WriteFile(in / "a.tga", "new content");
  test::WriteFile(archive, oldBytes);
  fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  const ChildResult r = RunRestricted({.unprivileged = true}, [&](std::string& out) {
    ArchiveTable table;
    Host host;
    WorkerFlags flags;
    const bool ok = RunFiles2GTR({table, host, flags, 1}, in.path(), archive);
    out = host.errors;
    return ok ? 1 : 0;
  });
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("Permission denied"), std::string::npos) << r.output;
  EXPECT_EQ(test::ReadFile(archive), oldBytes);
  EXPECT_EQ(dir.Files(), std::vector<std::string>{"old.gtr"});
}

TEST_F(FaultTest, ImportOfAnUnreadableFileChangesNothing) {
  test::TestFolder work;
  test::WriteFile(work / "TEX.DDS", "packed");
  GiveAway(work.path());
  test::WriteFile(in / "tex.dds", "new");
  fs::permissions(in / "tex.dds", fs::perms::none);
  const ChildResult r = RunRestricted({.unprivileged = true}, [&](std::string& out) {
    ArchiveTable table;
    table.GTREntries.resize(1);
    table.GTREntries[0].Name = "TEX.DDS";
    test::RecordingMessages messages;
    try {
      ImportFile(table, in / "tex.dds", work.path(), messages);
    } catch (const FileError& e) {
      out = e.what();
      return table.GTREntries.size() == 1 && table.GTREntries[0].Offset == 0 ? 0 : 2;
    }
    return 1;
  });
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output, "Cannot open file \"" + (in / "tex.dds") + "\". Permission denied");
  EXPECT_EQ(work.Files(), std::vector<std::string>{"TEX.DDS"});
  EXPECT_EQ(test::ReadFile(work / "TEX.DDS"), "packed");
}

TEST_F(FaultTest, ImportOntoAFullDiskLeavesNoCutFile) {
  test::TestFolder work;
  test::WriteFile(work / "BIG.DDS", "packed");
  test::WriteFile(in / "big.dds", test::PseudoRandomBytes(300000, 99));
  const ChildResult r = RunRestricted({.fileSizeLimit = 64 * 1024}, [&](std::string&) {
    ArchiveTable table;
    test::RecordingMessages messages;
    return ImportFile(table, in / "big.dds", work.path(), messages) ? 1 : 0;
  });
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(work.Files(), std::vector<std::string>{"BIG.DDS"});
  EXPECT_EQ(test::ReadFile(work / "BIG.DDS"), "packed");
}

TEST_F(FaultTest, WorkFolderMadeReadOnlyUnderTheProgram) {
  test::TestFolder work;
  test::WriteFile(work / "EARLIER.TGA", "unpacked before");
  GiveAway(work.path());
  GiveAway(in.path());
  test::WriteFile(archive, oldBytes);
  fs::permissions(work.path(), fs::perms::owner_read | fs::perms::owner_exec);
  const ChildResult r = RunRestricted({.unprivileged = true}, [&](std::string& out) {
    ArchiveTable table;
    Host host;
    WorkerFlags flags;
    const bool unpacked = RunGTR2Files({table, host, flags, 1}, work.path(), archive);
    // Saving reads the folder only, so it still works.
    const bool packed = RunFiles2GTR({table, host, flags, 1}, work.path(), in / "saved.gtr");
    out = host.errors;
    return !unpacked && packed ? 0 : 1;
  });
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("Permission denied"), std::string::npos) << r.output;
  fs::permissions(work.path(), fs::perms::owner_all);
  EXPECT_EQ(work.Files(), std::vector<std::string>{"EARLIER.TGA"});
  EXPECT_EQ(test::ReadFile(archive), oldBytes);
}

TEST_F(FaultTest, MaterialWriteBackToAFileThatCannotBeOpenedFailsSilently) {
  GeneratedModelOptions options;
  options.materialCount = 2;
  options.facesPerObject = 8;
  const std::string model = dir / "MODEL.GMT";
  WriteGMT100File(model, GenerateModel(options));
  const std::string before = test::ReadFile(model);
  fs::permissions(model, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const ChildResult r = RunRestricted({.unprivileged = true}, [&](std::string& out) {
    LoadedGMTModel loaded;
    test::RecordingMessages messages;
    if (!LoadGMT100File(model, loaded, messages)) return 2;
    loaded.GMTModel.Materials[0].Diffuse[0] = 0.25f;
    const WriteBackResult result = WriteBackMaterials(loaded, model);
    for (const std::string& e : messages.errors) out += e;
    return result == WriteBackResult::Failed && messages.errors.empty() ? 0 : 1;
  });
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(test::ReadFile(model), before);
}

}  // namespace
}  // namespace arvenor
