// `gtrtool gmt MODEL [--json]` and `gtrtool gmt ARCHIVE ENTRY [--json]`: prints a
// decoded GMT 1.00 model.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "model/gmt100.h"

namespace arvenor {

// Decodes the model file at `path`, or, with `entryName`, the entry of that name
// (ASCII case ignored) of the archive at `path`, decoded in memory without touching
// the other entries. Prints the model to `out` as text, or as one JSON object with
// `json`. Returns 0, or 1 after printing the failure (a decoder error, an entry not
// found, a file that cannot be read) to `err`.
int RunGmtCommand(const std::string& path, const std::optional<std::string>& entryName, bool json, std::ostream& out,
                  std::ostream& err);

// Reads the entry named `entryName` (ASCII case ignored) of the archive at `path`
// into `bytes`, decoded in memory. False after printing why not to `err`; raises
// FileError when the archive cannot be read.
bool ReadArchiveEntry(const std::string& path, const std::string& entryName, std::vector<unsigned char>& bytes,
                      std::ostream& err);

// The printed forms of a decoded model.
void PrintModelText(const TGMT100& model, std::ostream& out);
void PrintModelJson(const TGMT100& model, std::ostream& out);

}  // namespace arvenor
