#include "archive/entry_files.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "archive/file_io.h"
#include "archive/gtr_table.h"
#include "archive/work_folder.h"

namespace arvenor {

namespace fs = std::filesystem;

namespace {

// Creates a new, empty temporary file in `folder` (ending in a delimiter), named after
// `name`; raises FileError when none can be created.
File CreateTemporaryBeside(const std::string& folder, const std::string& name, std::string& path) {
  for (int attempt = 0;; ++attempt) {
    path = folder + "." + name + "." + std::to_string(attempt) + ".arvenor-part";
    File file;
    int error = 0;
    if (file.TryOpen(path, File::Mode::CreateExclusive, error)) return file;
    if (error != EEXIST || attempt >= 1000) {
      throw FileError("Cannot create a temporary file in \"" + folder + "\". " + SystemErrorText(error), error);
    }
  }
}

}  // namespace

bool CopyFileThroughTemporary(const std::string& source, const std::string& target) {
  const auto [folder, name] = SplitPath(target);
  if (name.empty()) return false;
  std::string temp;
  try {
    File in(source, File::Mode::Read);
    File out = CreateTemporaryBeside(folder, name, temp);
    std::vector<unsigned char> buffer(1 << 20);
    for (;;) {
      const std::size_t n = in.Read(buffer.data(), buffer.size());
      if (n == 0) break;
      out.WriteAll(buffer.data(), n);
    }
    out.Close();
    fs::rename(ToPath(temp), ToPath(target));
    return true;
  } catch (const std::exception&) {
    std::error_code ec;
    if (!temp.empty()) fs::remove(ToPath(temp), ec);
    return false;
  }
}

bool ExportEntryFile(const std::string& workFolder, std::string_view name, const std::string& target) {
  if (workFolder.empty() || !IsPlainFileName(name)) return false;
  const std::optional<std::string> source = FindEntryFile(workFolder, name);
  if (!source) return false;
  return CopyFileThroughTemporary(*source, target);
}

namespace {

// A row shows the k-th entry, in table order, whose name equals the row's name ignoring
// case, where k counts the listed rows of that name with a smaller Index. Removals keep
// the order of the entries that remain, and a save sorts by name with one entry per
// name (the work folder holds one file per name), so the k-th stays the same entry.
std::optional<std::size_t> FindListedRowEntry(const std::vector<TGTREntry>& table,
                                              const std::vector<TGTREntry>& listed, const std::vector<bool>& gone,
                                              const TGTREntry& row) {
  std::size_t rank = 0;
  for (std::size_t i = 0; i < listed.size(); ++i) {
    if (!gone[i] && listed[i].Index < row.Index && EqualsIgnoringAsciiCase(listed[i].Name, row.Name)) ++rank;
  }
  for (std::size_t position = 0; position < table.size(); ++position) {
    if (!EqualsIgnoringAsciiCase(table[position].Name, row.Name)) continue;
    if (rank == 0) return position;
    --rank;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::size_t> FindRowEntry(const std::vector<TGTREntry>& table, const std::vector<TGTREntry>& listed,
                                        const TGTREntry& row) {
  return FindListedRowEntry(table, listed, std::vector<bool>(listed.size(), false), row);
}

std::vector<std::size_t> RemoveListedEntries(ArchiveTable& table, const std::string& workFolder,
                                             const std::vector<TGTREntry>& listed,
                                             const std::vector<std::size_t>& positions) {
  std::vector<bool> gone(listed.size(), false);
  std::vector<std::size_t> removed;
  for (const std::size_t position : positions) {
    if (position >= listed.size() || gone[position]) continue;
    const TGTREntry& row = listed[position];
    const std::optional<std::size_t> entry = FindListedRowEntry(table.GTREntries, listed, gone, row);
    if (!entry || !DeleteEntry(table, static_cast<std::int32_t>(*entry))) continue;
    if (!workFolder.empty() && IsPlainFileName(row.Name)) {
      if (const std::optional<std::string> file = FindEntryFile(workFolder, row.Name)) {
        std::error_code ec;
        fs::remove(ToPath(*file), ec);
      }
    }
    gone[position] = true;
    removed.push_back(position);
  }
  table.GTRHeader.EntryCount = static_cast<std::int32_t>(table.GTREntries.size());
  return removed;
}

}  // namespace arvenor
