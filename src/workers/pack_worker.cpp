#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>
#include <locale>
#include <memory>
#include <new>
#include <system_error>
#include <vector>
#include <zlib.h>

#include "archive/entry_types.h"
#include "archive/file_io.h"
#include "archive/gtr_table.h"
#include "archive/work_folder.h"
#include "workers/ordered_pool.h"
#include "workers/workers.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace arvenor {

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kMaxField = std::numeric_limits<std::int32_t>::max();

// The compressors start with the largest of the files that lie within a budget of
// bytes (counted by the files' sizes) from the writer's position, while the writer
// takes them in name order: a large file late in the order is started while there
// is still plenty of other work for the other cores, and what waits for the writer
// stays below the budget plus one file. The budget holds a few of the largest files.
constexpr std::uint64_t kPackBudget = 64u << 20;

struct FolderFile {
  std::string name;       // as it is in the folder
  std::string entryName;  // upper-cased
  std::int64_t size = 0;
};

// The folder's direct files (no sub-folders).
std::vector<FolderFile> ListFiles(const std::string& folder) {
  std::vector<FolderFile> files;
  for (const fs::directory_entry& item : fs::directory_iterator(ToPath(folder))) {
    std::error_code ec;
    if (!item.is_regular_file(ec)) continue;
    FolderFile file;
    file.name = FromPath(item.path().filename());
    file.entryName = UpperCaseAscii(file.name);
    file.size = static_cast<std::int64_t>(item.file_size(ec));
    if (ec) throw FileError("Cannot read file \"" + folder + file.name + "\". " + ec.message(), ec.value());
    files.push_back(std::move(file));
  }
  return files;
}

std::uint64_t PackBudget(const std::vector<FolderFile>& files) {
  std::uint64_t largest = 0;
  for (const FolderFile& f : files) largest = std::max(largest, static_cast<std::uint64_t>(f.size));
  return std::max(kPackBudget, 4 * largest);
}

// Ascending by the user's locale collation of the upper-cased names; names that
// collate alike keep a fixed order by their bytes.
void SortByName(std::vector<FolderFile>& files) {
  std::locale locale;
  try {
    locale = std::locale("");
  } catch (const std::runtime_error&) {
    locale = std::locale::classic();
  }
  const auto& collate = std::use_facet<std::collate<char>>(locale);
  std::sort(files.begin(), files.end(), [&](const FolderFile& a, const FolderFile& b) {
    const int order = collate.compare(a.entryName.data(), a.entryName.data() + a.entryName.size(),
                                      b.entryName.data(), b.entryName.data() + b.entryName.size());
    return order != 0 ? order < 0 : a.entryName < b.entryName;
  });
}

// The first pair of files that would be stored under the same entry name.
std::optional<std::pair<std::string, std::string>> FindNameClash(const std::vector<FolderFile>& sorted) {
  std::vector<const FolderFile*> byStored;
  for (const FolderFile& f : sorted) byStored.push_back(&f);
  auto stored = [](const FolderFile* f) { return std::string_view(f->entryName).substr(0, kMaxStoredNameLength); };
  std::sort(byStored.begin(), byStored.end(), [&](auto* a, auto* b) { return stored(a) < stored(b); });
  for (std::size_t i = 1; i < byStored.size(); ++i) {
    if (stored(byStored[i - 1]) == stored(byStored[i])) {
      const auto [first, second] = std::minmax(byStored[i - 1]->name, byStored[i]->name);
      return std::pair(first, second);
    }
  }
  return std::nullopt;
}

// A file's stored bytes: its zlib stream, or the file itself when the stream is
// no shorter (readers take an entry of equal sizes as stored bytes).
struct PackedFile {
  std::vector<unsigned char> bytes;
  std::int64_t size = 0;
};

PackedFile Compress(const std::string& path) {
  File file(path, File::Mode::Read);
  const std::int64_t size = file.Size();
  if (size > kMaxField) throw FileError("The file \"" + path + "\" grew past 2 GB while it was packed", 0);
  std::vector<unsigned char> data(static_cast<std::size_t>(size));
  file.ReadExact(data.data(), data.size());
  file.Close();

  PackedFile packed;
  packed.size = size;
  uLongf length = compressBound(static_cast<uLong>(data.size()));
  packed.bytes.resize(length);
  const int status = compress2(packed.bytes.data(), &length, data.data(), static_cast<uLong>(data.size()), 9);
  if (status == Z_MEM_ERROR) throw std::bad_alloc();
  if (status != Z_OK) throw FileError("Cannot compress \"" + path + "\". " + zError(status), 0);
  if (static_cast<std::int64_t>(length) == size) {
    packed.bytes = std::move(data);
  } else {
    packed.bytes.resize(length);
    packed.bytes.shrink_to_fit();
  }
  return packed;
}

// The archive being written: a new file beside the target that replaces it only
// once complete. Removed unless committed.
class PendingArchive {
 public:
  explicit PendingArchive(const std::string& target) : target_(target) {
    for (int attempt = 0;; ++attempt) {
      path_ = target + ".arvenor-" + std::to_string(attempt) + ".tmp";
      File probe;
      int error = 0;
      if (probe.TryOpen(path_, File::Mode::CreateExclusive, error)) break;
      if (error != EEXIST || attempt > 1000) {
        path_.clear();
        throw FileError("Cannot create file \"" + target + "\". " + SystemErrorText(error), error);
      }
    }
  }
  ~PendingArchive() {
    if (!path_.empty()) {
      std::error_code ec;
      fs::remove(ToPath(path_), ec);
    }
  }
  PendingArchive(const PendingArchive&) = delete;
  PendingArchive& operator=(const PendingArchive&) = delete;

  const std::string& path() const { return path_; }

  // Flushes the new archive to the disk, gives it the old one's permissions and
  // puts it in the old one's place.
  void Commit() {
    File(path_, File::Mode::ReadWrite).Sync();
    std::error_code ec;
    const fs::file_status old = fs::status(ToPath(target_), ec);
    if (!ec && fs::exists(old)) fs::permissions(ToPath(path_), old.permissions(), ec);
    fs::rename(ToPath(path_), ToPath(target_), ec);
    if (ec) throw FileError("Cannot create file \"" + target_ + "\". " + ec.message(), ec.value());
    path_.clear();
#ifndef _WIN32
    const std::string folder = SplitPath(target_).first;
    const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
#endif
  }

 private:
  std::string target_;
  std::string path_;
};

}  // namespace

std::thread TFiles2GTRThread::Start(WorkerContext context, const std::string& folder, const std::string& archivePath) {
  return RunOnThread(std::make_unique<TFiles2GTRThread>(context, folder, archivePath));
}

TFiles2GTRThread::TFiles2GTRThread(WorkerContext context, const std::string& folder, const std::string& archivePath)
    : ArchiveWorker(context, folder, archivePath) {}

void TFiles2GTRThread::Execute() {
  // The new table replaces the caller's only once the archive is written: a failed
  // save leaves the document's table as it was.
  ArchiveTable table;
  WorkerHost& host = context_.host;
  std::error_code ec;
  if (!fs::is_directory(ToPath(folder_), ec)) return;
  const std::string folder = WithTrailingDelimiter(folder_);

  std::vector<FolderFile> files = ListFiles(folder);
  const auto n = static_cast<std::int32_t>(files.size());
  if (n == 0) return;

  // Refuse what the format cannot hold before anything is written.
  if (const auto clash = FindNameClash(files)) {
    host.ShowError("The files \"" + clash->first + "\" and \"" + clash->second +
                   "\" would be stored under the same entry name, and one of them would be lost. "
                   "Rename one of them and try again.");
    return;
  }
  for (const FolderFile& f : files) {
    if (f.size > kMaxField) {
      host.ShowError("The file \"" + f.name + "\" is larger than 2 GB, more than an archive entry can hold.");
      return;
    }
  }

  table.GTRHeader = TGTRHeader{};
  std::memcpy(table.GTRHeader.Signature.data(), kSignature, kSignatureLength);
  table.GTRHeader.EntryCount = n;
  table.GTREntries.assign(static_cast<std::size_t>(n), TGTREntry{});
  SortByName(files);
  for (std::int32_t i = 0; i < n; ++i) {
    TGTREntry& entry = table.GTREntries[static_cast<std::size_t>(i)];
    entry.Name = files[static_cast<std::size_t>(i)].entryName;
    entry.TypeCode = ClassifyFile(folder + files[static_cast<std::size_t>(i)].name);
    entry.Index = i;
  }

  PendingArchive pending(archivePath_);
  if (!WriteArchiveTable(table, pending.path(), host)) return;

  const std::int64_t dataStart = DataAreaStart(n);
  std::int64_t position = dataStart;
  bool tooLarge = false;
  {
    File archive(pending.path(), File::Mode::ReadWrite);
    archive.Seek(dataStart);
    host.SetProgressMaximum(n);
    PoolBounds bounds;
    bounds.maxAhead = files.size();
    bounds.budget = context_.packBudget > 0 ? context_.packBudget : PackBudget(files);
    bounds.weight = [&](std::size_t i) { return static_cast<std::uint64_t>(files[i].size); };
    bounds.heaviestFirst = true;
    const PoolStats stats = RunOrdered<PackedFile>(
        static_cast<std::size_t>(n), Threads(),
        [&](std::size_t i) { return Compress(folder + files[i].name); },
        [&](std::size_t i, PackedFile& packed) {
          const auto length = static_cast<std::int64_t>(packed.bytes.size());
          if (position - dataStart + length > kMaxField) {
            tooLarge = true;
            return false;
          }
          archive.WriteAll(packed.bytes.data(), packed.bytes.size());
          TGTREntry& entry = table.GTREntries[i];
          entry.Offset = static_cast<std::int32_t>(position - dataStart);
          entry.UncompressedSize = static_cast<std::int32_t>(packed.size);
          entry.CompressedSize = static_cast<std::int32_t>(length);
          position += length;
          host.StepProgress();
          return true;
        },
        bounds);
    if (context_.peakWaitingBytes != nullptr) *context_.peakWaitingBytes = stats.peakWeight;
    archive.Close();
  }
  if (tooLarge) {
    host.ShowError("The files hold more than 2 GB once compressed, more than an archive can hold. Nothing was saved.");
    return;
  }
  if (!WriteArchiveTable(table, pending.path(), host)) return;
  pending.Commit();
  context_.table = std::move(table);
  context_.flags.ThreadSuccess.store(true, std::memory_order_release);
}

}  // namespace arvenor
