#!/usr/bin/env bash
# Installs what is missing, builds the editor and starts it on the demo archive
# (made by tools/demo_archive) or on the archive given.
#   scripts/run.sh [ARCHIVE]
# ARVENOR_BUILD_DIR chooses the build folder (default build/, as scripts/test.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${ARVENOR_BUILD_DIR:-build}
./scripts/install-deps.sh
cmake -S . -B "$build_dir" -G Ninja -DARVENOR_WERROR=ON >/dev/null
cmake --build "$build_dir" -j "$(nproc)" --target arvenor demo_archive

archive=${1:-$build_dir/demo/demo.gtr}
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display to show the editor on: set DISPLAY (for example, run 'Xvfb :1 &' and DISPLAY=:1)." >&2
  exit 1
fi
exec "$build_dir/bin/arvenor" "$archive"
