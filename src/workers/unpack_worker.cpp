#include <algorithm>
#include <filesystem>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "archive/extract.h"
#include "archive/gtr_table.h"
#include "archive/work_folder.h"
#include "workers/ordered_pool.h"
#include "workers/workers.h"

namespace arvenor {

std::thread TGTR2FilesThread::Start(WorkerContext context, const std::string& folder, const std::string& archivePath) {
  return RunOnThread(std::make_unique<TGTR2FilesThread>(context, folder, archivePath));
}

TGTR2FilesThread::TGTR2FilesThread(WorkerContext context, const std::string& folder, const std::string& archivePath)
    : ArchiveWorker(context, WithTrailingDelimiter(folder), archivePath) {}

void TGTR2FilesThread::Execute() {
  ArchiveTable& table = context_.table;
  WorkerHost& host = context_.host;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(ToPath(archivePath_), ec)) return;
  if (!ReadArchiveTable(table, archivePath_, host)) return;
  const std::int32_t n = table.GTRHeader.EntryCount;
  if (n <= 0) return;
  host.SetProgressMaximum(n);

  struct Decoded {
    std::optional<PendingEntryFile> file;
    bool outOfMemory = false;
  };
  FolderNameIndex names(folder_);
  // An entry whose name no other entry and no file of the folder has, in any case,
  // is inflated straight into its own file: nothing has to wait for it to take its
  // name. The others go through a file of their own and take their names in table
  // order, so that the last of one name wins.
  std::vector<std::string> upperNames(static_cast<std::size_t>(n));
  std::unordered_map<std::string, int> nameCount;
  for (std::size_t i = 0; i < upperNames.size(); ++i) {
    upperNames[i] = UpperCaseAscii(table.GTREntries[i].Name.str());
    ++nameCount[upperNames[i]];
  }
  std::vector<char> direct(upperNames.size());
  for (std::size_t i = 0; i < upperNames.size(); ++i) {
    direct[i] = IsPlainFileName(table.GTREntries[i].Name) && nameCount[upperNames[i]] == 1 && !names.Find(upperNames[i]);
  }
  // Every entry is inflated into a file of its own before it is put under its
  // name, so the inflaters may run as far ahead of the writer as they like: they
  // start with the largest entries, and no large entry late in the table is left
  // to run alone on one core at the end.
  PoolBounds bounds;
  bounds.maxAhead = static_cast<std::size_t>(n);
  bounds.budget = std::numeric_limits<std::uint64_t>::max();
  bounds.weight = [&](std::size_t i) {
    return static_cast<std::uint64_t>(std::max<std::int32_t>(table.GTREntries[i].UncompressedSize, 0));
  };
  bounds.heaviestFirst = true;
  RunOrdered<Decoded>(
      static_cast<std::size_t>(n), Threads(),
      [&](std::size_t i) {
        Decoded decoded;
        const TGTREntry& entry = table.GTREntries[i];
        if (!IsPlainFileName(entry.Name)) return decoded;  // it would land outside the folder
        try {
          decoded.file = direct[i] ? DecodeEntryToNewFile(entry, n, archivePath_, folder_ + upperNames[i])
                                   : DecodeEntryToFolder(entry, n, archivePath_, folder_);
        } catch (const std::bad_alloc&) {
          decoded.outOfMemory = true;
        }
        return decoded;
      },
      [&](std::size_t i, Decoded& decoded) {
        if (decoded.outOfMemory) host.ShowError(kExtractNoMemoryText);
        if (decoded.file) decoded.file->Commit(names.Claim(upperNames[i]), host);
        host.StepProgress();
        return true;
      },
      bounds);
  context_.flags.ThreadSuccess.store(true, std::memory_order_release);
}

}  // namespace arvenor
