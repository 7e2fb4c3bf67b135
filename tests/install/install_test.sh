#!/usr/bin/env bash
# Installs the build into a temporary prefix that holds a space, and checks what
# arrives: the programs under bin/, the desktop entry (valid, running the installed
# editor), the MIME package (GIO then knows *.gtr files) and the application icon.
#   install_test.sh BUILD_DIR
set -uo pipefail
build=$1
scratch=$(mktemp -d "${TMPDIR:-/tmp}/arvenor-install-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
prefix="$scratch/pre fix"
failed=0
fail() { echo "FAIL: $*"; failed=$((failed + 1)); }

if ! cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1; then
  cat "$scratch/install.log"
  fail "cmake --install"
fi

for program in arvenor gtrtool arvenor-picture-decoder; do
  [ -x "$prefix/bin/$program" ] || fail "bin/$program is missing or not executable"
done
files=(share/applications/arvenor.desktop share/mime/packages/arvenor-gtr.xml
       share/icons/hicolor/scalable/apps/arvenor.svg)
for size in 16 22 24 32 48 64 128 256; do files+=("share/icons/hicolor/${size}x${size}/apps/arvenor.png"); done
for file in "${files[@]}"; do
  [ -s "$prefix/$file" ] || fail "$file is missing"
done
for size in 16 256; do
  geometry=$(identify -format '%wx%h' "$prefix/share/icons/hicolor/${size}x${size}/apps/arvenor.png" 2>/dev/null)
  [ "$geometry" = "${size}x${size}" ] || fail "the ${size}-pixel icon is $geometry"
done

entry="$prefix/share/applications/arvenor.desktop"
exec_line=$(grep '^Exec=' "$entry")
[ "$exec_line" = "Exec=\"$prefix/bin/arvenor\" %f" ] || fail "desktop entry runs: $exec_line"
if command -v desktop-file-validate >/dev/null; then
  report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $report"
  [ -z "$report" ] || fail "desktop-file-validate: $report"
fi

# The installed MIME package, once its database is built, types *.gtr and *.GTR files.
if command -v update-mime-database >/dev/null && command -v gio >/dev/null; then
  update-mime-database "$prefix/share/mime" >"$scratch/mime.log" 2>&1 || fail "update-mime-database: $(cat "$scratch/mime.log")"
  printf 'GMOTORMAS10' >"$scratch/a.GTR"
  printf 'GMOTORMAS10' >"$scratch/b.gtr"
  mkdir -p "$scratch/home"
  for file in a.GTR b.gtr; do
    type=$(XDG_DATA_HOME="$scratch/home" XDG_DATA_DIRS="$prefix/share" \
      gio info --attributes=standard::content-type "$scratch/$file" | sed -n 's/.*standard::content-type: //p')
    [ "$type" = "application/x-gmotor-gtr" ] || fail "$file is typed '$type'"
  done
fi

if [ "$failed" -eq 0 ]; then
  echo "install test: 1 passed, 0 failed"
else
  echo "install test: 0 passed, 1 failed"
  exit 1
fi
