#!/usr/bin/env bash
# Filter benchmark: typing into the filter box over 20,000 entries, each keystroke
# until the list is painted, against filling the list (same run).
#   bench/gui/filter_run.sh [ENTRIES]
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
cmake --build "$build" --target gui_filter_bench -j2 >/dev/null
"$repo/tests/ui/run_with_display.sh" "$build/bench/gui/gui_filter_bench" "${1:-20000}"
