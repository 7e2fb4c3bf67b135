// gtrtool: the archive store and workers for scripts and benchmarks.
#pragma once

#include <ostream>

namespace arvenor {

// Exit statuses.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

#include <string>

// How the tool finds its parts.
struct ToolSetup {
  // The picture-decoding helper; empty: the one next to the running program.
  std::string pictureHelper;
};

// Runs one gtrtool command line. `progress` draws a progress bar on `err`.
int RunGtrTool(int argc, const char* const* argv, std::ostream& out, std::ostream& err, bool progress,
               const ToolSetup& setup = {});

}  // namespace arvenor
