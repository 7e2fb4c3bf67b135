// The work folder that holds the unpacked entries of the open archive, and the
// file-level operations on folders of entry files.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace arvenor {

// The system's temporary folder, ending in a path delimiter.
std::string GetTempFolder();

// Name of the work folder inside the temporary folder.
inline constexpr char kWorkFolderName[] = "$GTR$";

// Holds a work folder for one running instance. The folder is private to the user
// (mode 0700, never a symlink, never someone else's) and a lock file beside it,
// held while this object lives, keeps a second instance out: that one takes
// "$GTR$-2", "$GTR$-3" and so on. A folder whose lock is free is reused.
class WorkFolderLease {
 public:
  // Creates (or reuses) the work folder inside `tempFolder`, creating missing
  // parent folders. Returns null and sets `error` when no folder can be had.
  static std::unique_ptr<WorkFolderLease> Acquire(const std::string& tempFolder, std::string& error);

  ~WorkFolderLease();  // waits for the clean-up
  WorkFolderLease(const WorkFolderLease&) = delete;
  WorkFolderLease& operator=(const WorkFolderLease&) = delete;

  // The folder's path, ending in a path delimiter.
  const std::string& path() const { return path_; }

  // Empties the folder. Its files leave it at once: a new empty folder takes its
  // place in one step, and the old one, under a name of its own beside it, is
  // deleted on a thread of low priority while the program goes on. Where that
  // cannot be done the files are deleted in place, as DeleteFolderContents does.
  void Empty();
  // Waits until the folders that Empty moved aside are deleted.
  void WaitForCleanUp();

  // Empties and removes the folder; the lock is kept until destruction.
  void RemoveFolder();

 private:
  WorkFolderLease(std::string path, std::string lockPath, int lockHandle);

  std::string path_;
  std::string lockPath_;
  int lockHandle_;
  std::thread cleanUp_;
};

// Deletes the files of `folder` (ending in a path delimiter) whose names match
// `mask` ("*.*" matches every name), read-only and hidden ones included; with
// `recurse`, empties and removes its sub-folders too. Stops silently at the
// first sub-folder that cannot be removed. Never reports.
void DeleteFolderContents(const std::string& folder, const std::string& mask, bool recurse);

// True for an entry name that stays inside the folder it is unpacked into: not
// empty, not "." or "..", and without a path delimiter or drive colon.
inline bool IsPlainFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("\\/:") == std::string_view::npos;
}

// The path of the file in `folder` whose name equals `name` ignoring the case of
// ASCII letters (an exact match preferred), or nothing when there is none.
std::optional<std::string> FindEntryFile(const std::string& folder, std::string_view name);

// Makes room for a file named `name` in `folder`: removes files whose names equal
// it ignoring case but differ in case, so the folder never holds two spellings.
// Returns the path to write. Raises FileError when a variant cannot be removed.
std::string ClaimEntryFile(const std::string& folder, std::string_view name);

// The same lookups over a listing taken once, for operations that touch many files
// of one folder. Only changes made through the index are seen.
class FolderNameIndex {
 public:
  explicit FolderNameIndex(std::string folder);
  std::optional<std::string> Find(std::string_view name) const;
  std::string Claim(std::string_view name);

 private:
  std::string folder_;
  std::unordered_map<std::string, std::vector<std::string>> byKey_;
};

// Splits a path at its last path delimiter into the folder (delimiter included)
// and the file name.
std::pair<std::string, std::string> SplitPath(const std::string& path);

// Appends a path delimiter to `folder` unless it ends in one.
std::string WithTrailingDelimiter(std::string folder);

}  // namespace arvenor
