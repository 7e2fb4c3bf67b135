#!/usr/bin/env bash
# Editor benchmark: opening an archive of 20,000 entries (unpack, list fill and sort)
# against `gtrtool extract` of the same archive, measured in the same run.
#   bench/gui/run.sh [ENTRIES]
# ARVENOR_BENCH_BUILD chooses the build folder (default build/). Runs on an X
# display of its own.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=${ARVENOR_BENCH_BUILD:-$repo/build}

"$repo/scripts/install-deps.sh"
if [[ ! -f $build/CMakeCache.txt ]]; then
  cmake -S "$repo" -B "$build" -G Ninja -DARVENOR_WERROR=ON >/dev/null
fi
cmake --build "$build" --target gtrtool gui_open_bench -j2 >/dev/null
"$repo/tests/ui/run_with_display.sh" "$build/bench/gui/gui_open_bench" "$build/bin/gtrtool" "${1:-20000}"
