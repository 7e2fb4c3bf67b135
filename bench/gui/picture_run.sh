#!/usr/bin/env bash
# Editor benchmark: selecting a 4096 x 4096 DXT5 DDS with 13 mip levels, from the click
# until its picture is ready to paint, against DevIL's decode alone in the same run.
#   bench/gui/picture_run.sh [ROUNDS]
# ARVENOR_BENCH_BUILD chooses the build folder (default build/). Runs on an X display
# of its own.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=${ARVENOR_BENCH_BUILD:-$repo/build}

"$repo/scripts/install-deps.sh"
if [[ ! -f $build/CMakeCache.txt ]]; then
  cmake -S "$repo" -B "$build" -G Ninja -DARVENOR_WERROR=ON >/dev/null
fi
cmake --build "$build" --target gui_picture_bench arvenor-picture-decoder -j2 >/dev/null
"$repo/tests/ui/run_with_display.sh" "$build/bench/gui/gui_picture_bench" "${1:-7}"
