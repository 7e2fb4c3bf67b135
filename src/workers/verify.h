// Checks an archive without writing anything: every entry is inflated and
// compared with its table record.
#pragma once

#include <string>
#include <vector>

#include "archive/user_messages.h"
#include "workers/workers.h"

namespace arvenor {

struct VerifyReport {
  bool tableRead = false;             // false: the header or table could not be read
  std::int32_t entryCount = 0;
  std::vector<std::string> problems;  // one line each, in table order, name clashes last
};

// Reads the table of the archive at `path` and inflates every entry on `threads`
// threads (0 = one per core). Header failures go to `messages` as when opening.
// With `progress`, its maximum is set to the number of entries once the table is
// read (when it has any), and it steps once per entry checked.
VerifyReport VerifyArchive(const std::string& path, UserMessages& messages, unsigned threads = 0,
                           WorkerHost* progress = nullptr);

}  // namespace arvenor
