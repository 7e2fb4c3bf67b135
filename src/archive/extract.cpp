/*
 * Reads archive entries: the data start at the entry's Offset past the data area start and are
 * checked against the archive's size, then passed on unchanged when both sizes are equal, or
 * inflated with zlib, in 256 KiB chunks, to a caller's sink. DecodeEntryToFolder and
 * DecodeEntryToNewFile write into a new file held by a PendingEntryFile, which deletes that file
 * when destroyed unless Commit has moved it to its target. ExtractEntry decodes first and only
 * then claims the upper-cased target name, through the index or the folder. Read and inflate
 * buffers are kept per thread between entries.
 */
#include "archive/extract.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <vector>
#include <zlib.h>

#include "archive/work_folder.h"

namespace arvenor {

namespace {

// 256 * 1024 = 262,144 bytes, the size of each read from the archive and of each inflate output.
constexpr std::size_t kChunkSize = 256 * 1024;

// Owns one zlib inflate stream: inflateEnd runs only when inflateInit succeeded, so callers must
// check status() before touching stream().
class Inflater {
 public:
  Inflater() {
    stream_.zalloc = Z_NULL;
    stream_.zfree = Z_NULL;
    stream_.opaque = Z_NULL;
    stream_.next_in = Z_NULL;
    stream_.avail_in = 0;
    status_ = inflateInit(&stream_);
  }
  ~Inflater() {
    if (status_ == Z_OK) inflateEnd(&stream_);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
  int status() const { return status_; }
  z_stream& stream() { return stream_; }

 private:
  z_stream stream_{};
  int status_;
};

}  // namespace

std::string ZlibErrorText(int code) {
  if (code == kEntryTooLarge) return "The entry inflates to more than 2 GB, more than an archive entry can hold";
  return zError(code);
}

void CheckEntryRange(const TGTREntry& entry, std::int32_t entryCount, const File& archive) {
  const std::int64_t start = static_cast<std::int64_t>(entry.Offset) + DataAreaStart(entryCount);
  // The sum is formed in 64 bits so Offset plus the data area start cannot overflow. For example,
  // with an archive of 1000 bytes, a start of 900 and CompressedSize 200 reaches 1100 and throws.
  if (entry.Offset < 0 || entry.CompressedSize < 0 || start + entry.CompressedSize > archive.Size()) {
    throw FileError("The data of the entry \"" + entry.Name.str() + "\" run past the end of \"" + archive.path() + "\".",
                    0);
  }
}

namespace {

// The read and inflate buffers of one thread, kept between entries: a fresh pair for
// every entry would be zeroed and mapped anew each time, which costs as much as
// inflating a small entry. A decode nested in a sink gets buffers of its own.
class ChunkBuffers {
 public:
  // The first ChunkBuffers on a thread takes the kept pair; one made while that pair is in use, as
  // in a decode started from inside a sink, gets its own pair, freed with it.
  ChunkBuffers() {
    if (inUse_) {
      own_ = std::make_unique<Pair>();
      pair_ = own_.get();
    } else {
      inUse_ = true;
      if (!kept_) kept_ = std::make_unique<Pair>();
      pair_ = kept_.get();
    }
  }
  ~ChunkBuffers() {
    // Only the holder of the kept pair clears the flag, so a nested instance ending first leaves
    // the outer one's pair marked as in use.
    if (!own_) inUse_ = false;
  }
  ChunkBuffers(const ChunkBuffers&) = delete;
  ChunkBuffers& operator=(const ChunkBuffers&) = delete;
  unsigned char* in() { return pair_->in.get(); }
  unsigned char* out() { return pair_->out.get(); }

 private:
  struct Pair {
    // Left uninitialised: every byte is written before it is read.
    std::unique_ptr<unsigned char[]> in{new unsigned char[kChunkSize]};
    std::unique_ptr<unsigned char[]> out{new unsigned char[kChunkSize]};
  };
  // Allocated on first use and kept for the life of the thread.
  static thread_local std::unique_ptr<Pair> kept_;
  static thread_local bool inUse_;
  std::unique_ptr<Pair> own_;
  Pair* pair_ = nullptr;
};

thread_local std::unique_ptr<ChunkBuffers::Pair> ChunkBuffers::kept_;
thread_local bool ChunkBuffers::inUse_ = false;

}  // namespace

int DecodeEntry(const TGTREntry& entry, std::int32_t entryCount, File& archive, const ChunkSink& sink,
                std::int64_t limit) {
  CheckEntryRange(entry, entryCount, archive);
  const std::int64_t size = entry.CompressedSize;
  archive.Seek(static_cast<std::int64_t>(entry.Offset) + DataAreaStart(entryCount));

  ChunkBuffers buffers;
  unsigned char* const in = buffers.in();
  unsigned char* const out = buffers.out();
  std::int64_t remaining = size;
  // Each call reads min(remaining, 256 KiB), e.g. a 600 KiB entry is read as 256, 256 and 88 KiB.
  auto readChunk = [&]() {
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(remaining, static_cast<std::int64_t>(kChunkSize)));
    archive.ReadExact(in, n);
    remaining -= static_cast<std::int64_t>(n);
    return n;
  };

  // Equal sizes mark a stored entry: its bytes reach the sink as read, without zlib.
  if (entry.UncompressedSize == entry.CompressedSize) {
    while (remaining > 0) {
      const std::size_t n = readChunk();
      sink(in, n);
    }
    return Z_OK;
  }

  Inflater inflater;
  if (inflater.status() != Z_OK) return inflater.status();
  z_stream& zs = inflater.stream();
  std::int64_t total = 0;
  for (;;) {
    if (zs.avail_in == 0) {
      if (remaining == 0) return Z_BUF_ERROR;  // the stream ends before its end marker
      zs.avail_in = static_cast<uInt>(readChunk());
      zs.next_in = in;
    }
    zs.next_out = out;
    zs.avail_out = static_cast<uInt>(kChunkSize);
    const int ret = inflate(&zs, Z_NO_FLUSH);
    const std::size_t produced = kChunkSize - zs.avail_out;
    // Z_BUF_ERROR is not among these: zlib returns it when it cannot progress with the buffers it
    // has, and the loop then supplies more input.
    if (ret == Z_NEED_DICT || ret == Z_DATA_ERROR || ret == Z_MEM_ERROR || ret == Z_STREAM_ERROR) return ret;
    total += static_cast<std::int64_t>(produced);
    // The check comes before the sink call, so the chunk that crosses the limit is dropped and the
    // sink never gets more than `limit` bytes.
    if (total > limit) return kEntryTooLarge;
    if (produced > 0) sink(out, produced);
    // Ends at the stream's end marker even if compressed bytes remain unread.
    if (ret == Z_STREAM_END) return Z_OK;
  }
}

// The source is left with an empty path, so its destructor deletes nothing.
PendingEntryFile::PendingEntryFile(PendingEntryFile&& other) noexcept
    : path_(std::exchange(other.path_, {})), status_(other.status_) {}

PendingEntryFile& PendingEntryFile::operator=(PendingEntryFile&& other) noexcept {
  if (this != &other) {
    // The file this object held is deleted before it takes over the other's.
    if (!path_.empty()) std::remove(path_.c_str());
    path_ = std::exchange(other.path_, {});
    status_ = other.status_;
  }
  return *this;
}

PendingEntryFile::~PendingEntryFile() {
  if (!path_.empty()) std::remove(path_.c_str());
}

// A failed rename throws with path_ still set, so the destructor removes the temporary file. A
// failed decode is still moved into place (DecodeInto has emptied it) and only then reported,
// giving false.
bool PendingEntryFile::Commit(const std::string& target, UserMessages& messages) {
  if (target != path_) {
    std::error_code ec;
    std::filesystem::rename(ToPath(path_), ToPath(target), ec);
    if (ec) throw FileError("Cannot create file \"" + target + "\". " + ec.message(), ec.value());
  }
  path_.clear();
  if (status_ != Z_OK) {
    messages.ShowError(ZlibErrorText(status_));
    return false;
  }
  return true;
}

namespace {

// Decodes `entry` of `archive` into `output`, the new file at `path`.
PendingEntryFile DecodeInto(const TGTREntry& entry, std::int32_t entryCount, File& archive, File& output,
                            const std::string& path) {
  // Made before decoding so that a throw from DecodeEntry or the sink deletes the new file; on
  // return its path moves into a second object that carries the status.
  PendingEntryFile pending(path, Z_OK);
  const int status =
      DecodeEntry(entry, entryCount, archive, [&](const unsigned char* data, std::size_t n) { output.WriteAll(data, n); });
  // A failed decode leaves an empty file, never a partial one.
  if (status != Z_OK) output.Truncate(0);
  output.Close();
  return PendingEntryFile(pending.Release(), status);
}

}  // namespace

PendingEntryFile DecodeEntryToFolder(const TGTREntry& entry, std::int32_t entryCount, const std::string& archivePath,
                                     const std::string& folder) {
  // Shared by all threads; the atomic increment gives each call a different number, and a name
  // that already exists (EEXIST) moves on to the next number while any other error throws.
  static std::atomic<unsigned> counter{0};
  File archive(archivePath, File::Mode::Read);
  CheckEntryRange(entry, entryCount, archive);

  File output;
  std::string path;
  for (;;) {
    path = folder + ".arvenor-" + std::to_string(counter.fetch_add(1)) + ".part";
    int error = 0;
    if (output.TryOpen(path, File::Mode::CreateExclusive, error)) break;
    if (error != EEXIST) {
      throw FileError("Cannot create file \"" + path + "\". " + SystemErrorText(error), error);
    }
  }
  return DecodeInto(entry, entryCount, archive, output, path);
}

PendingEntryFile DecodeEntryToNewFile(const TGTREntry& entry, std::int32_t entryCount, const std::string& archivePath,
                                      const std::string& path) {
  File archive(archivePath, File::Mode::Read);
  CheckEntryRange(entry, entryCount, archive);
  File output(path, File::Mode::CreateExclusive);
  return DecodeInto(entry, entryCount, archive, output, path);
}

bool ExtractEntry(const ArchiveTable& table, std::int32_t position, const std::string& outputPath,
                  const std::string& archivePath, UserMessages& messages, FolderNameIndex* index) {
  // at() throws std::out_of_range for a bad position; only std::bad_alloc is caught below, so that
  // and FileError reach the caller.
  const TGTREntry& entry = table.GTREntries.at(static_cast<std::size_t>(position));
  const auto [folder, name] = SplitPath(outputPath);
  const std::string upperName = UpperCaseAscii(name);
  try {
    PendingEntryFile pending = DecodeEntryToFolder(entry, table.GTRHeader.EntryCount, archivePath, folder);
    // The target name is claimed only after decoding has succeeded or failed; Commit then moves
    // the finished file there.
    return pending.Commit(index ? index->Claim(upperName) : ClaimEntryFile(folder, upperName), messages);
  } catch (const std::bad_alloc&) {
    messages.ShowError(kExtractNoMemoryText);
    return false;
  }
}

}  // namespace arvenor
