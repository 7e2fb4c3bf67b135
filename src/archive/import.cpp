#include "archive/import.h"

#include <filesystem>
#include <limits>
#include <system_error>

#include "archive/entry_types.h"
#include "archive/file_io.h"
#include "archive/gtr_table.h"
#include "archive/work_folder.h"

namespace arvenor {

namespace {

// Copies `source` into `folder` under `name`, through a temporary file beside it:
// a copy that fails half-way (a full disk) leaves neither a cut-off file nor a
// missing one, and the file it replaces, in whatever case, goes only once the
// copy is complete.
bool CopyInto(const std::string& source, const std::string& folder, const std::string& name) {
  const std::string temp = folder + ".arvenor-import.part";
  try {
    File in(source, File::Mode::Read);
    File out(temp, File::Mode::CreateTruncate);
    std::vector<unsigned char> buffer(1 << 20);
    for (;;) {
      const std::size_t n = in.Read(buffer.data(), buffer.size());
      if (n == 0) break;
      out.WriteAll(buffer.data(), n);
    }
    out.Close();
    std::filesystem::rename(ToPath(temp), ToPath(ClaimEntryFile(folder, name)));
    return true;
  } catch (const std::exception&) {
    std::error_code ec;
    std::filesystem::remove(ToPath(temp), ec);
    return false;
  }
}

}  // namespace

bool ImportFile(ArchiveTable& table, const std::string& sourcePath, const std::string& folder,
                UserMessages& messages) {
  if (FileExtension(sourcePath).empty()) return false;

  std::int64_t size = 0;
  {
    File source(sourcePath, File::Mode::Read);
    size = source.Size();
  }
  if (size > std::numeric_limits<std::int32_t>::max()) {
    throw FileError("The file \"" + sourcePath + "\" is larger than the 2 GB that an archive entry can hold", 0);
  }

  const std::string fileName = SplitPath(sourcePath).second;
  TGTREntry entry;
  entry.TypeCode = ClassifyFile(sourcePath);
  entry.Offset = -1;
  entry.UncompressedSize = static_cast<std::int32_t>(size);
  entry.CompressedSize = static_cast<std::int32_t>(size);
  entry.Name = UpperCaseAscii(fileName);

  auto& entries = table.GTREntries;
  auto match = entries.end();
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    if (it->Name == entry.Name) match = it;
  }
  if (match != entries.end()) {
    entry.Index = static_cast<std::int32_t>(match - entries.begin());
    *match = entry;
  } else {
    entry.Index = static_cast<std::int32_t>(entries.size());
    if (!AppendEntry(table, entry, messages)) return false;
  }

  return CopyInto(sourcePath, folder, fileName);
}

}  // namespace arvenor
