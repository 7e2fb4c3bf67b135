// Operations that write, failing half-way: each must end with a clear message (or
// the silent failure the operation promises) and leave the user's files as they were.
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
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
constexpr int kCannotDropRoot = 98;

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
      if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
        ::_exit(kCannotDropRoot);
      }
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

// A folder of the run's own under /dev/shm or /tmp, searchable by every user, that
// holds the test folders: TMPDIR may be a private folder (mode 0700, as libpam-tmpdir
// makes it) that the unprivileged child cannot enter. Removed with everything in it.
// Where neither is a world-writable sticky folder it falls back to TMPDIR, and the
// tests that need the child to reach their files skip (see Unreachable).
class SharedRoot {
 public:
  SharedRoot() {
    for (const char* base : {"/dev/shm", "/tmp"}) {
      struct stat st {};
      const mode_t shared = S_IWOTH | S_IXOTH | S_ISVTX;
      if (::stat(base, &st) != 0 || !S_ISDIR(st.st_mode) || (st.st_mode & shared) != shared) continue;
      std::string pattern = std::string(base) + "/arvenor-faults-XXXXXX";
      if (::mkdtemp(pattern.data()) == nullptr) continue;
      path_ = pattern;
      fs::permissions(path_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
      return;
    }
    path_ = fs::temp_directory_path().string();
    owned_ = false;
  }
  ~SharedRoot() {
    std::error_code ec;
    if (owned_) fs::remove_all(path_, ec);  // the test folders inside are gone already
  }
  SharedRoot(const SharedRoot&) = delete;
  SharedRoot& operator=(const SharedRoot&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  bool owned_ = true;
};

// Why the child, once unprivileged, cannot do what a test needs of `paths` (each with
// the access(2) modes it needs), or an empty string when it can: run first, so that the
// operation under test can only fail for the reason the test is about.
std::string Unreachable(const std::vector<std::pair<std::string, int>>& paths) {
  const ChildResult r = RunRestricted({.unprivileged = true}, [&](std::string& out) {
    for (const auto& [path, mode] : paths) {
      if (::access(path.c_str(), mode) != 0) {
        out = path + " (" + std::strerror(errno) + ")";
        return 1;
      }
    }
    return 0;
  });
  if (r.status == 0) return {};
  if (r.status == kCannotDropRoot) return "the child cannot become uid " + std::to_string(kNobody);
  return "the child, as uid " + std::to_string(::geteuid() == 0 ? kNobody : ::geteuid()) +
         ", cannot reach the test's files: " + r.output;
}

// Hands a folder and everything in it to the unprivileged user the child becomes.
void GiveAway(const std::string& path) {
  if (::geteuid() != 0) return;
  (void)!::chown(path.c_str(), kNobody, kNobody);
  for (const auto& item : fs::recursive_directory_iterator(path)) {
    (void)!::chown(item.path().c_str(), kNobody, kNobody);
  }
}

void LetEveryoneRead(const std::string& file) {
  fs::permissions(file, fs::perms::group_read | fs::perms::others_read, fs::perm_options::add);
}

class Host : public WorkerHost {
 public:
  void SetProgressMaximum(int) override {}
  void StepProgress() override { ++steps; }
  void ResetProgress() override {}
  void ShowError(const std::string& text) override { errors += text + "\n"; }
  int steps = 0;
  void ShowInformation(const std::string&) override {}
  std::string errors;
};

constexpr int kRead = R_OK;
constexpr int kSearch = X_OK;
constexpr int kWrite = W_OK;

class FaultTest : public ::testing::Test {
 protected:
  SharedRoot root;
  test::TestFolder in{root.path()}, dir{root.path()};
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
  LetEveryoneRead(in / "a.tga");
  LetEveryoneRead(archive);
  const std::string why = Unreachable(
      {{in.path(), kRead | kSearch}, {in / "a.tga", kRead}, {dir.path(), kRead | kSearch}, {archive, kRead}});
  if (!why.empty()) GTEST_SKIP() << why;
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

TEST_F(FaultTest, UnreadableLargeFileLateInTheOrderStopsThePackInItsPlace) {
  // The compressors take the largest file first, long before the writer reaches it:
  // its failure still comes in name order, after the steps of the files before it.
  // (Pictures whose type comes from their name alone: the listing reads no header.)
  for (const char* name : {"a.tga", "b.tga", "c.tga", "d.tga"}) test::WriteFile(in / name, std::string(1000, 'x'));
  test::WriteFile(in / "z.tga", test::PseudoRandomBytes(300000, 5));
  for (const char* name : {"a.tga", "b.tga", "c.tga", "d.tga"}) LetEveryoneRead(in / name);
  fs::permissions(in / "z.tga", fs::perms::none);
  test::WriteFile(archive, oldBytes);
  GiveAway(dir.path());
  const std::string why = Unreachable({{in.path(), kRead | kSearch}, {in / "a.tga", kRead}, {dir.path(), kWrite | kSearch}});
  if (!why.empty()) GTEST_SKIP() << why;
  const ChildResult r = RunRestricted({.unprivileged = true}, [&](std::string& out) {
    ArchiveTable table;
    Host host;
    WorkerFlags flags;
    const bool ok = RunFiles2GTR({table, host, flags, 2}, in.path(), archive);
    out = std::to_string(host.steps) + " steps; " + host.errors;
    return ok ? 1 : 0;
  });
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output, "4 steps; Cannot open file \"" + (in / "z.tga") + "\". Permission denied\n");
  EXPECT_EQ(test::ReadFile(archive), oldBytes);
  EXPECT_EQ(dir.Files(), std::vector<std::string>{"old.gtr"});
}

TEST_F(FaultTest, ImportOfAnUnreadableFileChangesNothing) {
  test::TestFolder work{root.path()};
  test::WriteFile(work / "TEX.DDS", "packed");
  GiveAway(work.path());
  test::WriteFile(in / "tex.dds", "new");
  fs::permissions(in / "tex.dds", fs::perms::none);
  const std::string why = Unreachable({{in.path(), kSearch}, {work.path(), kRead | kSearch | kWrite}});
  if (!why.empty()) GTEST_SKIP() << why;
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
  test::TestFolder work{root.path()};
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
  test::TestFolder work{root.path()};
  test::WriteFile(work / "EARLIER.TGA", "unpacked before");
  GiveAway(work.path());
  GiveAway(in.path());
  test::WriteFile(archive, oldBytes);
  fs::permissions(work.path(), fs::perms::owner_read | fs::perms::owner_exec);
  LetEveryoneRead(archive);
  const std::string why =
      Unreachable({{work.path(), kRead | kSearch}, {in.path(), kRead | kSearch | kWrite}, {archive, kRead}});
  if (!why.empty()) GTEST_SKIP() << why;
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
  const std::string why = Unreachable({{dir.path(), kSearch}, {model, kRead}});
  if (!why.empty()) GTEST_SKIP() << why;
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
