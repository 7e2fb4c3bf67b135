#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite.
#   scripts/test.sh              the normal build, in build/
#   scripts/test.sh --sanitize   the core and command-line tests under AddressSanitizer and UBSan,
#                                in build-asan/
#   scripts/test.sh --tsan       the worker tests under ThreadSanitizer, in build-tsan/
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=build
options=(-DARVENOR_WERROR=ON)
targets=()
selection=()
case "${1:-}" in
  --sanitize)
    build_dir=build-asan
    options+=(-DARVENOR_SANITIZE=ON -DARVENOR_BUILD_GUI=OFF -DARVENOR_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug)
    ;;
  --tsan)
    build_dir=build-tsan
    options+=(-DARVENOR_TSAN=ON -DARVENOR_BUILD_GUI=OFF -DARVENOR_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo)
    targets=(--target worker_tests)
    selection=(-R '(Pack|Unpack)Test|RunOrdered')
    ;;
esac

./scripts/install-deps.sh
cmake -S . -B "$build_dir" -G Ninja "${options[@]}" >/dev/null
cmake --build "$build_dir" -j "$(nproc)" "${targets[@]}"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)" "${selection[@]}"
