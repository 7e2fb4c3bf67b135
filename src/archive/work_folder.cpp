/*
 * Keeps a private work folder under the temp folder and finds and replaces entry files in it
 * without regard to ASCII case. WorkFolderLease::Acquire tries numbered instance names, each
 * guarded by a lock file held until the lease is destroyed, so that processes running at once get
 * different folders. On Linux, Empty swaps in a fresh folder and deletes the old one on a
 * background thread. WaitForCleanUp joins that thread before the next swap, before RemoveFolder,
 * and before the lock is released. FolderNameIndex lists a folder once and groups its file names
 * under their upper-cased form for Find and Claim.
 */
#include "archive/work_folder.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "archive/file_io.h"
#include "archive/gtr_types.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace arvenor {

namespace fs = std::filesystem;

namespace {

// Acquire tries the bare work folder name first, then the name with a suffix from -2 up to -64.
constexpr int kMaxInstances = 64;

// On Windows both slashes separate parts of a path; on POSIX only '/' does.
bool IsPathDelimiter(char c) {
#ifdef _WIN32
  return c == '\\' || c == '/';
#else
  return c == '/';
#endif
}

constexpr char kDelimiter =
#ifdef _WIN32
    '\\';
#else
    '/';
#endif

// Case-insensitive (ASCII) wildcard match with * and ?; "*.*" matches every name.
bool MatchesMask(std::string_view name, std::string_view mask) {
  // Matching is greedy with backtracking. On a mismatch, the last '*' is made to cover one more
  // character of the name. For "A.TXT" against "*.txt", the star first covers nothing, then "A",
  // and ".txt" then matches ".TXT".
  if (mask == "*.*" || mask == "*") return true;
  std::size_t n = 0, m = 0, starM = std::string_view::npos, starN = 0;
  auto same = [](char a, char b) { return EqualsIgnoringAsciiCase({&a, 1}, {&b, 1}); };
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || same(mask[m], name[n]))) {
      ++n;
      ++m;
    } else if (m < mask.size() && mask[m] == '*') {
      starM = m++;
      starN = n;
    } else if (starM != std::string_view::npos) {
      m = starM + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  // Trailing stars can match nothing, so after skipping them the whole mask must have been used.
  return m == mask.size();
}

struct FolderItem {
  std::string name;
  bool isFolder;  // a real folder; a symlink to one counts as a file
};

// The items of `folder`, without "." and "..". Empty when it cannot be listed.
std::vector<FolderItem> ListFolder(const std::string& folder) {
  std::vector<FolderItem> items;
  std::error_code ec;
  // Listing stops at the first error, so a folder that fails part-way gives only the items read
  // before the failure.
  for (fs::directory_iterator it(ToPath(folder), ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeEc;
    // An item whose type cannot be read counts as a file.
    const bool isFolder = it->is_directory(typeEc) && !it->is_symlink(typeEc);
    items.push_back({FromPath(it->path().filename()), isFolder});
  }
  return items;
}

bool RemoveFile(const std::string& path) {
  std::error_code ec;
  // fs::remove gives false for a path that is already gone, so that case also counts as a failure.
  return fs::remove(ToPath(path), ec) && !ec;
}

// Gives the owner full access to `path` (a folder) so that its items can be
// listed, created and deleted.
void MakeFolderWritable(const std::string& path) {
  std::error_code ec;
  // With nofollow, a symlink at the path has its own permissions changed, not its target's.
  fs::permissions(ToPath(path), fs::perms::owner_all, fs::perm_options::add | fs::perm_options::nofollow, ec);
}

void MakeFileWritable(const std::string& path) {
  std::error_code ec;
  fs::permissions(ToPath(path), fs::perms::owner_read | fs::perms::owner_write,
                  fs::perm_options::add | fs::perm_options::nofollow, ec);
}

// The folder must end in a delimiter, because item names are appended to it directly. An empty
// listing may mean the folder cannot be read, so the folder is made writable and listed again. A
// file that will not go is retried once after making it and its folder writable, and the result of
// that retry is ignored. Only a subfolder that cannot be removed makes the result false.
bool DeleteContents(const std::string& folder, const std::string& mask, bool recurse) {
  if (folder.empty()) return true;
  std::vector<FolderItem> items = ListFolder(folder);
  if (items.empty()) {
    MakeFolderWritable(folder);
    items = ListFolder(folder);
  }
  for (const FolderItem& item : items) {
    if (item.isFolder || !MatchesMask(item.name, mask)) continue;
    const std::string path = folder + item.name;
    if (!RemoveFile(path)) {
      MakeFolderWritable(folder);
      MakeFileWritable(path);
      RemoveFile(path);
    }
  }
  if (!recurse) return true;
  for (const FolderItem& item : items) {
    if (!item.isFolder) continue;
    const std::string sub = folder + item.name;
    MakeFolderWritable(sub);
    // The same mask applies to subfolders. With a mask other than "*.*", a subfolder can keep
    // files, its removal below then fails, and the whole call gives false.
    if (!DeleteContents(sub + kDelimiter, mask, true)) return false;
    std::error_code ec;
    if (!fs::remove(ToPath(sub), ec) || ec) return false;
  }
  return true;
}

#ifndef _WIN32
// Opens and locks the lock file at `lockPath`; -1 when it is taken, is not ours or
// cannot be made.
int TakeLock(const std::string& lockPath) {
  // O_NOFOLLOW refuses a symlink at the lock name. The file must also be a regular file owned by
  // the effective user. LOCK_NB makes the lock fail at once when another process holds it.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    struct stat held {};
    if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode) || held.st_uid != ::geteuid() ||
        ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      return -1;
    }
    // The previous holder may have removed the file between our open and lock:
    // the lock only counts while the name still leads to the file we hold.
    struct stat named {};
    if (::stat(lockPath.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
      return fd;
    }
    ::close(fd);
  }
  // If the name led to a different file on all three attempts, the lock counts as taken.
  return -1;
}

// Creates `path` (mode 0700) or makes sure that the existing one is a real folder
// of ours, private to us.
bool PrepareFolder(const std::string& path) {
  // A newly made folder gets 0700 reduced by the umask. An existing one goes through lstat, so a
  // symlink fails the folder test, and its mode is reset to exactly 0700.
  if (::mkdir(path.c_str(), 0700) == 0) return true;
  if (errno != EEXIST) return false;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
  if ((st.st_mode & 07777) != 0700 && ::chmod(path.c_str(), 0700) != 0) return false;
  return true;
}

// The lock file is unlinked before it is closed. A process that opened the old file then sees in
// TakeLock that the name no longer leads to it.
void ReleaseLock(const std::string& lockPath, int fd) {
  if (fd < 0) return;
  ::unlink(lockPath.c_str());
  ::close(fd);
}
#else
int TakeLock(const std::string& lockPath) {
  int fd = -1;
  // _SH_DENYRW refuses every other open of the lock file while this one is open, and that refusal
  // is what serves as the lock.
  if (::_wsopen_s(&fd, ToPath(lockPath).c_str(), _O_RDWR | _O_CREAT, _SH_DENYRW, _S_IREAD | _S_IWRITE) != 0) {
    return -1;
  }
  return fd;
}

bool PrepareFolder(const std::string& path) {
  std::error_code ec;
  fs::create_directory(ToPath(path), ec);
  // An existing folder counts as success. The name must then be a folder and must not itself be a
  // symlink.
  return !ec && fs::is_directory(ToPath(path), ec) && !fs::is_symlink(ToPath(path), ec);
}

void ReleaseLock(const std::string& lockPath, int fd) {
  if (fd < 0) return;
  ::_close(fd);
  std::error_code ec;
  fs::remove(ToPath(lockPath), ec);
}
#endif

// What Empty appends to the work folder's name for the old folder it moves aside.
constexpr char kAsideSuffix[] = ".old-";

// Empties and removes `folder` (no trailing delimiter).
void DeleteFolder(const std::string& folder) {
  // A delimiter is added because DeleteContents joins item names straight onto the folder.
  DeleteContents(folder + kDelimiter, "*.*", true);
  std::error_code ec;
  fs::remove(ToPath(folder), ec);
}

// Deletes the folders that an earlier holder of the work folder `name` in `base`
// moved aside and did not live to delete: real folders of ours only.
void DeleteFoldersMovedAside(const std::string& base, const std::string& name) {
#ifdef __linux__
  // Only Empty's swap on Linux creates aside folders. They are named the work folder's name plus
  // ".old-" plus a mkdtemp suffix. The lstat check skips symlinks and folders owned by other
  // users.
  const std::string prefix = name + kAsideSuffix;
  for (const FolderItem& item : ListFolder(base)) {
    if (!item.isFolder || item.name.rfind(prefix, 0) != 0) continue;
    struct stat st {};
    const std::string path = base + item.name;
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()) DeleteFolder(path);
  }
#else
  (void)base;
  (void)name;
#endif
}

}  // namespace

std::string WithTrailingDelimiter(std::string folder) {
  // "/tmp" becomes "/tmp/", "/tmp/" stays as it is, and "" becomes "/".
  if (folder.empty() || !IsPathDelimiter(folder.back())) folder += kDelimiter;
  return folder;
}

std::pair<std::string, std::string> SplitPath(const std::string& path) {
  // The scan runs back to the last delimiter, which stays in the folder part: "/a/b.txt" splits
  // into "/a/" and "b.txt". A path with no delimiter gives an empty folder part.
  for (std::size_t i = path.size(); i-- > 0;) {
    if (IsPathDelimiter(path[i])) return {path.substr(0, i + 1), path.substr(i + 1)};
  }
  return {"", path};
}

std::string GetTempFolder() {
  std::error_code ec;
  fs::path temp = fs::temp_directory_path(ec);
  // When the system's temp folder cannot be found, "/tmp" is used.
  if (ec) temp = "/tmp";
  return WithTrailingDelimiter(FromPath(temp));
}

std::unique_ptr<WorkFolderLease> WorkFolderLease::Acquire(const std::string& tempFolder, std::string& error) {
  const std::string base = WithTrailingDelimiter(tempFolder);
  std::error_code ec;
  fs::create_directories(ToPath(base), ec);
  if (ec) {
    error = "Unable to create the folder " + base + ": " + ec.message();
    return nullptr;
  }
  // A taken lock moves on to the next name. A folder that cannot be prepared first gives its lock
  // back, then moves on.
  for (int instance = 1; instance <= kMaxInstances; ++instance) {
    const std::string name = std::string(kWorkFolderName) + (instance == 1 ? "" : "-" + std::to_string(instance));
    const std::string lockPath = base + name + ".lock";
    const int fd = TakeLock(lockPath);
    if (fd < 0) continue;
    const std::string folder = base + name;
    if (!PrepareFolder(folder)) {
      ReleaseLock(lockPath, fd);
      continue;
    }
    // Aside folders left by an earlier holder of this instance are deleted before the lease is
    // handed out.
    DeleteFoldersMovedAside(base, name);
    return std::unique_ptr<WorkFolderLease>(new WorkFolderLease(folder + kDelimiter, lockPath, fd));
  }
  error = "Unable to create a private work folder in " + base;
  return nullptr;
}

WorkFolderLease::WorkFolderLease(std::string path, std::string lockPath, int lockHandle)
    : path_(std::move(path)), lockPath_(std::move(lockPath)), lockHandle_(lockHandle) {}

// The clean-up thread is joined first, because destroying a std::thread that is still joinable
// ends the program.
WorkFolderLease::~WorkFolderLease() {
  WaitForCleanUp();
  ReleaseLock(lockPath_, lockHandle_);
}

void WorkFolderLease::Empty() {
#ifdef __linux__
  // A new private folder, swapped with the work folder in one step: at no moment
  // is the work folder's name free for someone else to take.
  const std::string folder = path_.substr(0, path_.size() - 1);
  // mkdtemp replaces the X characters with a unique suffix and creates the folder with mode 0700.
  std::string aside = folder + kAsideSuffix + "XXXXXX";
  if (::mkdtemp(aside.data()) != nullptr) {
    // RENAME_EXCHANGE swaps the two names in one step. The empty folder becomes the work folder,
    // and the old contents end up under the aside name.
    if (::renameat2(AT_FDCWD, aside.c_str(), AT_FDCWD, folder.c_str(), RENAME_EXCHANGE) == 0) {
      // The previous clean-up is joined before cleanUp_ is assigned, because assigning to a
      // joinable std::thread ends the program.
      WaitForCleanUp();
      cleanUp_ = std::thread([aside] {
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19);
        DeleteFolder(aside);
      });
      return;
    }
    ::rmdir(aside.c_str());
  }
#endif
  // When the swap cannot be made, and on systems other than Linux, the folder is emptied in place.
  DeleteFolderContents(path_, "*.*", true);
}

void WorkFolderLease::WaitForCleanUp() {
  if (cleanUp_.joinable()) cleanUp_.join();
}

void WorkFolderLease::RemoveFolder() {
  WaitForCleanUp();
  DeleteFolderContents(path_, "*.*", true);
  std::error_code ec;
  // path_ without its trailing delimiter names the folder itself.
  fs::remove(ToPath(path_.substr(0, path_.size() - 1)), ec);
}

void DeleteFolderContents(const std::string& folder, const std::string& mask, bool recurse) {
  DeleteContents(folder, mask, recurse);
}

std::optional<std::string> FindEntryFile(const std::string& folder, std::string_view name) {
  const std::string exact = folder + std::string(name);
  std::error_code ec;
  // The exact spelling is tried first, so the folder is listed only when that file is missing.
  if (fs::is_regular_file(ToPath(exact), ec)) return exact;
  return FolderNameIndex(folder).Find(name);
}

std::string ClaimEntryFile(const std::string& folder, std::string_view name) {
  return FolderNameIndex(folder).Claim(name);
}

FolderNameIndex::FolderNameIndex(std::string folder) : folder_(std::move(folder)) {
  for (FolderItem& item : ListFolder(folder_)) {
    // Folders are skipped. Spellings that differ only in case, such as "a.txt" and "A.TXT", share
    // the key "A.TXT".
    if (!item.isFolder) byKey_[UpperCaseAscii(item.name)].push_back(std::move(item.name));
  }
}

std::optional<std::string> FolderNameIndex::Find(std::string_view name) const {
  const auto it = byKey_.find(UpperCaseAscii(name));
  if (it == byKey_.end() || it->second.empty()) return std::nullopt;
  for (const std::string& spelling : it->second) {
    // An exact spelling is preferred. Otherwise the first one found in the listing is returned.
    if (spelling == name) return folder_ + spelling;
  }
  return folder_ + it->second.front();
}

// Removes every file whose name differs from `name` only in case, then records `name` as the only
// spelling. It returns the path for `name` but does not create the file.
std::string FolderNameIndex::Claim(std::string_view name) {
  std::vector<std::string>& spellings = byKey_[UpperCaseAscii(name)];
  for (const std::string& spelling : spellings) {
    if (spelling == name) continue;
    const std::string path = folder_ + spelling;
    std::error_code ec;
    fs::remove(ToPath(path), ec);
    // A removal that fails raises FileError. Spellings already removed are not taken out of the
    // index.
    if (ec) throw FileError("Cannot replace file \"" + path + "\". " + ec.message(), ec.value());
  }
  spellings.assign(1, std::string(name));
  return folder_ + std::string(name);
}

}  // namespace arvenor
