#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Arvenor need,
# and any further packages named on the command line (the benchmarks and the fuzz
# runner name theirs). Idempotent: prints nothing and installs nothing when
# everything is present.
#   scripts/install-deps.sh [PACKAGE...]
set -euo pipefail

packages=(
  # toolchain
  cmake g++ ninja-build pkg-config
  # core libraries
  zlib1g-dev libcli11-dev nlohmann-json3-dev libfmt-dev
  # GUI, OpenGL and images
  qt6-base-dev libqt6opengl6-dev libglu1-mesa-dev libgl1-mesa-dri libdevil-dev
  # tests and screenshots
  libgtest-dev xvfb xauth xdotool x11-utils imagemagick
  # the desktop association: MIME and desktop databases, their checks, gio
  shared-mime-info desktop-file-utils libglib2.0-bin
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
