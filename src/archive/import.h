// Adding one file of the user's choice to the archive being edited.
#pragma once

#include <string>

#include "archive/gtr_types.h"
#include "archive/user_messages.h"

namespace arvenor {

// Copies the file at `sourcePath` into `folder` (ending in a path delimiter) and
// records it in `table`: a new entry, or the last entry of exactly the same name
// replaced in place. A source without an extension changes nothing and gives false.
// A source that cannot be read raises FileError. A failed copy gives false, the
// table already changed. EntryCount is left for the caller.
bool ImportFile(ArchiveTable& table, const std::string& sourcePath, const std::string& folder,
                UserMessages& messages);

}  // namespace arvenor
