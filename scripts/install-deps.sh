#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Arvenor need,
# and any further packages named on the command line (the benchmarks and the fuzz
# runner name theirs), and generates the de_DE.UTF-8 locale that the test suite also
# runs under (a locale whose decimal separator is a comma). Idempotent: prints nothing
# and installs nothing when everything is present.
#   scripts/install-deps.sh [PACKAGE...]
set -euo pipefail

packages=(
  # toolchain
  cmake g++ ninja-build pkg-config
  # core libraries
  zlib1g-dev libcli11-dev nlohmann-json3-dev libfmt-dev libpng-dev
  # GUI, OpenGL and images
  qt6-base-dev libqt6opengl6-dev libglu1-mesa-dev libgl1-mesa-dri libdevil-dev
  # OpenGL without a display (gtrtool render): EGL and Mesa's EGL driver
  libegl-dev libegl-mesa0
  # tests, screenshots, and closing the editor on a virtual display (libx11-dev)
  libgtest-dev xvfb xauth xdotool x11-utils imagemagick libx11-dev
  # a second locale for the tests, with a decimal comma
  locales
  # the desktop association: MIME and desktop databases, their checks, gio
  shared-mime-info desktop-file-utils libglib2.0-bin
  "$@"
)
comma_locale=de_DE.UTF-8

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

# `locale -a` spells it de_DE.utf8.
has_comma_locale() {
  locale -a 2>/dev/null | grep -qixF "${comma_locale/UTF-8/utf8}"
}

[ ${#missing[@]} -eq 0 ] && has_comma_locale && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
if ! has_comma_locale; then
  echo "Generating the locale $comma_locale" >&2
  if ! grep -qx "$comma_locale UTF-8" /etc/locale.gen 2>/dev/null; then
    echo "$comma_locale UTF-8" | $sudo tee -a /etc/locale.gen >/dev/null
  fi
  $sudo locale-gen >/dev/null
fi
