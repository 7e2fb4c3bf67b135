// `gtrtool png SOURCE [ENTRY...] -o FOLDER [--mip N] [--json]`: the pictures of an
// archive, or a loose picture file, written as PNG files. Pictures are decoded by the
// sandboxed picture helper, as in the editor.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace arvenor {

struct PngCommandOptions {
  std::string source;
  std::vector<std::string> entries;  // empty: every picture entry
  std::string folder;
  int mipLevel = 0;
  bool json = false;
  unsigned threads = 0;       // 0: one per core
  std::string pictureHelper;  // empty: the helper next to the running program
};

// Returns 0 when every named or found picture was written, 1 otherwise (each failure
// on `err`). Prints each written file (or, with `json`, one object per entry) to `out`.
int RunPngCommand(const PngCommandOptions& options, std::ostream& out, std::ostream& err);

}  // namespace arvenor
