#!/usr/bin/env bash
# Runs one GUI test program on an X display of its own, with private settings,
# runtime and temporary folders:
#   run_with_display.sh PROGRAM [ARGS...]
# Xvfb picks a free display number itself (-displayfd); the Xvfb started here is
# ended here, by its process id.
set -u

scratch=$(mktemp -d "${TMPDIR:-/tmp}/arvenor-gui-test.XXXXXX")
mkdir -m 0700 "$scratch/runtime"
mkdir "$scratch/config" "$scratch/tmp"
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" >/dev/null 2>"$scratch/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 1 100); do
  [ -s "$scratch/display" ] && break
  if ! kill -0 "$xvfb_pid" 2>/dev/null; then
    echo "Xvfb did not start:" >&2
    cat "$scratch/xvfb.log" >&2
    exit 1
  fi
  sleep 0.1
done
if [ ! -s "$scratch/display" ]; then
  echo "Xvfb gave no display number" >&2
  exit 1
fi

export DISPLAY=":$(head -n1 "$scratch/display")"
export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR="$scratch/runtime"
export XDG_CONFIG_HOME="$scratch/config"
export TMPDIR="$scratch/tmp"
export ARVENOR_TEST_SCRATCH="$scratch"
"$@"
