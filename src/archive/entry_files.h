// Copying entry files out of the work folder, and removing the entries that rows of
// the entry list show. The rows are snapshots of the table taken when the list was
// last filled; the table may have changed since.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/gtr_types.h"

namespace arvenor {

// Copies `source` to `target` through a temporary file in the target's folder that is
// renamed into place once complete, replacing a file already there without asking. A
// copy that fails (missing source, protected target, full disk) gives false and leaves
// the target as it was: never a cut file, never the temporary file.
bool CopyFileThroughTemporary(const std::string& source, const std::string& target);

// Copies the work-folder file of the entry `name` (found without regard to case) to
// `target`. False, without touching anything, for a name that is not a plain file
// name or has no file; otherwise as CopyFileThroughTemporary.
bool ExportEntryFile(const std::string& workFolder, std::string_view name, const std::string& target);

// The position in `table` of the entry that `row` shows, or nothing when the table no
// longer holds it. `listed` are the rows now in the list (`row` among them).
std::optional<std::size_t> FindRowEntry(const std::vector<TGTREntry>& table, const std::vector<TGTREntry>& listed,
                                        const TGTREntry& row);

// Removes, in the order given, the entries that the rows at `positions` of `listed`
// show: from the table and, for plain names, their files from `workFolder` (a file
// that cannot be deleted stays). A row whose entry the table no longer holds is left.
// Returns the positions whose entries were removed, to be taken out of the list;
// EntryCount is brought up to date.
std::vector<std::size_t> RemoveListedEntries(ArchiveTable& table, const std::string& workFolder,
                                             const std::vector<TGTREntry>& listed,
                                             const std::vector<std::size_t>& positions);

}  // namespace arvenor
