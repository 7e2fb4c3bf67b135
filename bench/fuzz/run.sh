#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer and runs each for a set time.
#   bench/fuzz/run.sh [SECONDS_PER_TARGET] [TARGET...]
# Reports executions, executions per second and findings per target. Findings
# (crash-*, leak-*, timeout-*, oom-*) are kept in bench/out/fuzz/<target>/.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-600}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_archive fuzz_classify fuzz_gmt fuzz_picture)

./scripts/install-deps.sh clang libclang-rt-14-dev

build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DARVENOR_FUZZ=ON -DARVENOR_BUILD_GUI=OFF \
  -DARVENOR_BUILD_TESTS=OFF -DARVENOR_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}" fuzz_make_seeds >/dev/null

seeds=tests/fuzz/seeds
for t in "${targets[@]}"; do
  [ -d "$seeds/$t" ] || { "$build/tests/fuzz/fuzz_make_seeds" "$seeds"; break; }
done
out=bench/out/fuzz
mkdir -p "$out"
printf '%-14s %10s %12s %8s  %s\n' target seconds executions exec/s findings
for t in "${targets[@]}"; do
  work="$out/$t"
  mkdir -p "$work/corpus"
  cp -n "$seeds/$t"/* "$work/corpus/" 2>/dev/null || true
  log="$work/fuzz.log"
  (cd "$work" && ASAN_OPTIONS=detect_leaks=1 "../../../../$build/tests/fuzz/$t" corpus \
     -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=1024 -print_final_stats=1 \
     >"fuzz.log" 2>&1) || true
  runs=$(grep -E '^stat::number_of_executed_units' "$log" | tail -n 1 | awk '{print $2}')
  runs=${runs:-0}
  found=$(find "$work" -maxdepth 1 -name 'crash-*' -o -maxdepth 1 -name 'leak-*' -o -maxdepth 1 -name 'timeout-*' -o -maxdepth 1 -name 'oom-*' | wc -l)
  rate=$(( runs / (seconds > 0 ? seconds : 1) ))
  printf '%-14s %10s %12s %8s  %s\n' "$t" "$seconds" "$runs" "$rate" "$found"
done
