/*
 * Checks an archive without writing anything. VerifyArchive reads the table and hands each entry
 * to RunOrdered. On a pool thread, CheckEntry checks the entry's name and data range, then
 * inflates it while counting bytes, and returns a problem line or an empty string. On the calling
 * thread, the non-empty lines are collected in table order and progress steps once per entry.
 * Names that clash apart from case are added after all entries are checked.
 */
#include "workers/verify.h"

#include <algorithm>
#include <filesystem>
#include <unordered_map>
#include <zlib.h>

#include "archive/extract.h"
#include "archive/file_io.h"
#include "archive/gtr_table.h"
#include "archive/work_folder.h"
#include "workers/ordered_pool.h"

namespace arvenor {

namespace {

std::string Describe(const TGTREntry& entry) {
  return "Entry " + std::to_string(entry.Index) + " \"" + entry.Name.str() + "\": ";
}

// What is wrong with one entry; empty when nothing is.
std::string CheckEntry(const TGTREntry& entry, std::int32_t count, const std::string& path) {
  if (!IsPlainFileName(entry.Name.view())) {
    return Describe(entry) + "the name is not a plain file name";
  }
  // Each check opens its own handle, so threads checking entries at once share no file position.
  File archive(path, File::Mode::Read);
  try {
    CheckEntryRange(entry, count, archive);
  } catch (const FileError&) {
    return Describe(entry) + "its data run past the end of the file";
  }
  std::int64_t length = 0;
  // The callback only sums chunk sizes and discards the inflated bytes.
  const int status = DecodeEntry(entry, count, archive, [&](const unsigned char*, std::size_t n) {
    length += static_cast<std::int64_t>(n);
  });
  if (status != Z_OK) return Describe(entry) + ZlibErrorText(status);
  // A stream that inflates cleanly to 900 bytes while the table says 1000 is still reported.
  if (length != entry.UncompressedSize) {
    return Describe(entry) + "inflates to " + std::to_string(length) + " bytes, the table says " +
           std::to_string(entry.UncompressedSize);
  }
  return {};
}

}  // namespace

VerifyReport VerifyArchive(const std::string& path, UserMessages& messages, unsigned threads, WorkerHost* progress) {
  VerifyReport report;
  ArchiveTable table;
  if (!RequireArchiveFile(path, messages)) return report;
  try {
    // ReadArchiveTable may report through messages and return false, or throw FileError; both
    // leave tableRead false.
    if (!ReadArchiveTable(table, path, messages)) return report;
  } catch (const FileError& e) {
    messages.ShowError(e.what());
    return report;
  }
  report.tableRead = true;
  report.entryCount = table.GTRHeader.EntryCount;
  const std::size_t n = table.GTREntries.size();
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  // No maximum for no entries: a bar from 0 to 0 shows itself busy.
  if (progress != nullptr && n > 0) progress->SetProgressMaximum(static_cast<int>(n));

  RunOrdered<std::string>(
      n, threads,
      [&](std::size_t i) {
        try {
          // An exception becomes a problem line for this entry, so it does not reach RunOrdered,
          // which would rethrow it and end the whole check.
          return CheckEntry(table.GTREntries[i], table.GTRHeader.EntryCount, path);
        } catch (const std::exception& e) {
          return Describe(table.GTREntries[i]) + e.what();
        }
      },
      [&](std::size_t, std::string& problem) {
        if (!problem.empty()) report.problems.push_back(std::move(problem));
        if (progress != nullptr) progress->StepProgress();
        return true;
      });

  std::unordered_map<std::string, const TGTREntry*> seen;
  for (const TGTREntry& entry : table.GTREntries) {
    // The first entry of each upper-cased name stays in the map, so for three alike entries A, B
    // and C, both clashes name A.
    const auto [it, added] = seen.emplace(UpperCaseAscii(entry.Name), &entry);
    if (!added) {
      report.problems.push_back("Entries " + std::to_string(it->second->Index) + " \"" + it->second->Name.str() +
                                "\" and " + std::to_string(entry.Index) + " \"" + entry.Name.str() +
                                "\" have the same name apart from case: one would overwrite the other");
    }
  }
  return report;
}

}  // namespace arvenor
