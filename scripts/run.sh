#!/usr/bin/env bash
# Installs what is missing, builds the editor and starts it on the demo archive
# (made by tools/demo_archive) or on the archive given.
#   scripts/run.sh [ARCHIVE]
# ARVENOR_BUILD_DIR chooses the build folder (default build/, as scripts/test.sh).
#
# Without a display (no DISPLAY or WAYLAND_DISPLAY: over SSH, on a build server) it
# shows the editor's main job on a private virtual display instead: it starts the
# editor there on the archive, waits until the window shows it, saves a screenshot
# of the window to BUILD/demo/screenshot.png, prints the archive's `gtrtool list`,
# closes the editor through its close box and says how to see it live.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${ARVENOR_BUILD_DIR:-build}
./scripts/install-deps.sh
cmake -S . -B "$build_dir" -G Ninja -DARVENOR_WERROR=ON >/dev/null
cmake --build "$build_dir" -j "$(nproc)" --target arvenor demo_archive

archive=${1:-$build_dir/demo/demo.gtr}
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$build_dir/bin/arvenor" "$archive"
fi

# ---------------------------------------------------------------------------------
# No display.

cmake --build "$build_dir" -j "$(nproc)" --target gtrtool close_window >/dev/null
gtrtool=$build_dir/src/cli/gtrtool
close_window=$build_dir/tools/close_window
screenshot=$build_dir/demo/screenshot.png
mkdir -p "$(dirname "$screenshot")"

# The display, the editor's settings, runtime and work folders are private to this run.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/arvenor-run.XXXXXX")
mkdir -m 0700 "$scratch/runtime"
mkdir "$scratch/config" "$scratch/tmp"
xvfb_pid=""
editor_pid=""
cleanup() {
  if [ -n "$editor_pid" ]; then
    kill "$editor_pid" 2>/dev/null || true
    wait "$editor_pid" 2>/dev/null || true
  fi
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT

fail() {
  echo "$*" >&2
  if [ -s "$scratch/editor.log" ]; then
    echo "The editor's output:" >&2
    cat "$scratch/editor.log" >&2
  fi
  exit 1
}

echo "No display: showing the editor on a virtual display of its own (Xvfb)."
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" >/dev/null 2>"$scratch/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 1 100); do
  [ -s "$scratch/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start: $(cat "$scratch/xvfb.log")"
  sleep 0.1
done
[ -s "$scratch/display" ] || fail "Xvfb gave no display number."
export DISPLAY=":$(head -n1 "$scratch/display")"

XDG_RUNTIME_DIR="$scratch/runtime" XDG_CONFIG_HOME="$scratch/config" TMPDIR="$scratch/tmp" QT_QPA_PLATFORM=xcb \
  "$build_dir/bin/arvenor" "$archive" >"$scratch/editor.log" 2>&1 &
editor_pid=$!

# The window shows the archive once its title names it ("DEMO.GTR - Arvenor"); the
# editor sets the title and fills the list in one go, after unpacking.
name=$(basename "$archive" | LC_ALL=C tr '[:lower:]' '[:upper:]')
title="$name - Arvenor"
pattern="^$(printf '%s' "$title" | sed 's/[][\.*^$(){}+?|]/\\&/g')\$"
window=""
for _ in $(seq 1 600); do
  window=$(xdotool search --name "$pattern" 2>/dev/null | head -n1 || true)
  [ -n "$window" ] && break
  kill -0 "$editor_pid" 2>/dev/null || fail "The editor ended before showing $archive."
  sleep 0.1
done
[ -n "$window" ] || fail "The editor did not show $archive within a minute."

# Active, as a window the user opened would be (there is no window manager to make it so).
xdotool windowfocus --sync "$window" 2>/dev/null || true
# Screenshots until two in a row agree: the list and the preview are drawn.
previous="$scratch/shot-previous.png"
current="$scratch/shot.png"
for _ in $(seq 1 20); do
  sleep 0.5
  import -window "$window" "$current" 2>/dev/null || continue
  if [ -f "$previous" ] && cmp -s <(convert "$previous" rgb:-) <(convert "$current" rgb:-); then
    break
  fi
  cp "$current" "$previous"
done
[ -f "$current" ] || fail "No screenshot of the editor's window could be taken."
cp "$current" "$screenshot"

echo "Screenshot of the editor showing $archive: $screenshot"
echo
echo "gtrtool list $archive:"
"$gtrtool" list "$archive"
echo

# Close the editor through its close box, as the user would.
"$close_window" "$window" || fail "Could not ask the editor to close."
for _ in $(seq 1 300); do
  kill -0 "$editor_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$editor_pid" 2>/dev/null && fail "The editor did not close within 30 seconds."
status=0
wait "$editor_pid" || status=$?
editor_pid=""
[ "$status" -eq 0 ] || fail "The editor ended with status $status."
leftover=$(ls -A "$scratch/tmp")
[ -z "$leftover" ] || fail "The editor left its work folder behind: $leftover"
echo "The editor closed through its close box and removed its work folder."
echo
echo "To use the editor live, run this script where there is a display: on a desktop, or"
echo "over 'ssh -X'. On a server, a virtual display can be watched with a VNC viewer:"
echo "  Xvfb :1 -screen 0 1280x1024x24 &  x11vnc -display :1 -localhost &   (apt-get install x11vnc)"
echo "  DISPLAY=:1 ./scripts/run.sh       then connect a VNC viewer to localhost:5900"
