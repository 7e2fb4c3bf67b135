// gtrtool: the archive store and workers for scripts and benchmarks.
#pragma once

#include <ostream>

namespace arvenor {

// Exit statuses.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// Runs one gtrtool command line. `progress` draws a progress bar on `err`.
int RunGtrTool(int argc, const char* const* argv, std::ostream& out, std::ostream& err, bool progress);

}  // namespace arvenor
