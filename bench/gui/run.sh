#!/usr/bin/env bash
# Editor benchmark: opening an archive of 20,000 entries in the editor (clean-up of
# the previous archive's files, unpack, list fill and sort, first preview and paint)
# against `gtrtool extract` of the same archive, their runs alternating, with the
# stages of the open. Target: the open's median at most 1.3 x extract's.
#   bench/gui/run.sh [ENTRIES] [RUNS]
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
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
status=0
"$repo/tests/ui/run_with_display.sh" "$build/bench/gui/gui_open_bench" "$build/bin/gtrtool" "${1:-20000}" "${2:-5}" || status=$?
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
exit $status
