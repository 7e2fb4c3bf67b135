#!/usr/bin/env bash
# Model view benchmark: a generated model of 500,000 faces and 200 materials loaded
# into display lists, against decoding it alone and against one scan of the face
# table per material, in the same run.
#   bench/model/run-view.sh [FACES] [MATERIALS] [ROUNDS]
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
cmake --build "$build" --target model_view_bench -j2 >/dev/null
"$repo/tests/ui/run_with_display.sh" "$build/bench/model/model_view_bench" "$@"
