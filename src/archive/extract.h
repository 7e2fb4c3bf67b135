// Turning an entry's stored bytes back into its file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "archive/file_io.h"
#include "archive/gtr_types.h"
#include "archive/user_messages.h"

namespace arvenor {

class FolderNameIndex;

inline constexpr char kExtractNoMemoryText[] =
    "Failed to allocate the needed memory for this operation. \r\nAttempt at exporting the file has been cancelled";

// The most an entry can hold: its sizes are 32-bit signed numbers.
inline constexpr std::int64_t kMaxEntrySize = 0x7FFFFFFF;

// DecodeEntry's status for a stream that inflates to more than its limit.
inline constexpr int kEntryTooLarge = -100;

// Receives the decoded bytes of an entry, a piece at a time.
using ChunkSink = std::function<void(const unsigned char* data, std::size_t size)>;

// Reads the stored bytes of `entry` from `archive` (an archive with `entryCount`
// entries) and passes the entry's file bytes to `sink`: the bytes themselves when
// both sizes are equal, otherwise what their zlib stream inflates to, up to its end.
// Memory stays bounded whatever the entry's size.
// Returns Z_OK, or the zlib error that stopped the stream (Z_DATA_ERROR, Z_BUF_ERROR
// for a stream that ends early, Z_MEM_ERROR, Z_NEED_DICT), or kEntryTooLarge once
// the stream has yielded more than `limit` bytes (no entry can hold more, and a
// hostile stream could otherwise fill the disk). Raises FileError when the data
// cannot be read, for example when they run past the end of the file.
int DecodeEntry(const TGTREntry& entry, std::int32_t entryCount, File& archive, const ChunkSink& sink,
                std::int64_t limit = kMaxEntrySize);

// Raises FileError unless the entry's stored bytes lie inside the archive.
void CheckEntryRange(const TGTREntry& entry, std::int32_t entryCount, const File& archive);

// zlib's own text for one of its error codes ("data error"), or ours for kEntryTooLarge.
std::string ZlibErrorText(int code);

class PendingEntryFile;
PendingEntryFile DecodeEntryToFolder(const TGTREntry& entry, std::int32_t entryCount, const std::string& archivePath,
                                     const std::string& folder);

// An entry decoded into a temporary file of its target folder, waiting to be put
// under its name. The temporary file is removed with this object unless committed.
class PendingEntryFile {
 public:
  PendingEntryFile() = default;
  PendingEntryFile(std::string path, int status) : path_(std::move(path)), status_(status) {}
  PendingEntryFile(PendingEntryFile&& other) noexcept;
  PendingEntryFile& operator=(PendingEntryFile&& other) noexcept;
  PendingEntryFile(const PendingEntryFile&) = delete;
  PendingEntryFile& operator=(const PendingEntryFile&) = delete;
  ~PendingEntryFile();

  const std::string& path() const { return path_; }
  // Z_OK, or the zlib error that stopped the stream (the file is then empty).
  int status() const { return status_; }
  // Moves the file to `target` (unless it is there already), replacing a file of
  // that name. Returns false after showing zlib's text when the stream did not
  // inflate.
  bool Commit(const std::string& target, UserMessages& messages);
  // Gives up the file without removing it; returns its path.
  std::string Release() { return std::exchange(path_, {}); }

 private:
  std::string path_;
  int status_ = 0;
};

// Decodes `entry` of the archive at `archivePath` (which has `entryCount` entries)
// into a new temporary file in `folder`. Raises FileError when the archive cannot
// be read (data past its end included) or the file cannot be written.
PendingEntryFile DecodeEntryToFolder(const TGTREntry& entry, std::int32_t entryCount, const std::string& archivePath,
                                     const std::string& folder);

// Decodes `entry` straight into a new file at `path`, which must not exist yet;
// the file is removed again unless committed (to `path` itself). Raises FileError
// as DecodeEntryToFolder does.
PendingEntryFile DecodeEntryToNewFile(const TGTREntry& entry, std::int32_t entryCount, const std::string& archivePath,
                                      const std::string& path);

// Writes entry `position` of `table` (the table of the archive at `archivePath`),
// decoded, to `outputPath`'s folder under its file-name part upper-cased. A file
// of that name in another case is replaced. Returns false after a message when the
// stream does not inflate (the output then stays, empty) or memory runs out; other
// failures raise FileError. `index`, when given, serves the name lookups.
bool ExtractEntry(const ArchiveTable& table, std::int32_t position, const std::string& outputPath,
                  const std::string& archivePath, UserMessages& messages, FolderNameIndex* index = nullptr);

}  // namespace arvenor
