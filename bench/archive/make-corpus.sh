#!/usr/bin/env bash
# Builds the archive benchmark's corpus: real game files from Debian packages,
# all in one flat folder, the same files on every run.
#
#   - textures of torcs-data, converted to DDS with nvcompress: DXT1 for opaque
#     images, DXT5 for images with transparency, and a few uncompressed RGBA,
#     all with mipmaps;
#   - TGA and JPG textures and MD3 models of openarena-data (its pk3 files are
#     zip archives).
#
# About 250 MB in about 1,100 files. Nothing is drawn by us.
#
# Usage: make-corpus.sh [--force]
# Output: $ARVENOR_BENCH_OUT/corpus (default <repo>/bench/out/corpus), with a
# manifest (name, size, MD5) beside it. A complete corpus is kept and reused.
set -euo pipefail
export LC_ALL=C

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
out=${ARVENOR_BENCH_OUT:-$repo/bench/out}
corpus=$out/corpus
manifest=$out/corpus.manifest
# Bump when the selection or the conversion changes, so old corpora are rebuilt.
recipe="corpus-recipe-2"

force=0
[[ ${1:-} == --force ]] && force=1

log() { printf '[corpus] %s\n' "$*" >&2; }

corpus_complete() {
  [[ -f $manifest && -d $corpus ]] || return 1
  [[ $(head -n1 "$manifest") == "$recipe" ]] || return 1
  local expected actual
  expected=$(($(wc -l <"$manifest") - 1))
  actual=$(find "$corpus" -maxdepth 1 -type f | wc -l)
  [[ $expected -eq $actual && $actual -gt 0 ]] || return 1
  # Same names and sizes as when it was built (the MD5s are for comparing runs).
  diff -q <(tail -n +2 "$manifest" | cut -f1,2) \
          <(cd "$corpus" && find . -maxdepth 1 -type f -printf '%f\t%s\n' | sort) >/dev/null
}

if [[ $force -eq 0 ]] && corpus_complete; then
  log "corpus complete: $(($(wc -l <"$manifest") - 1)) files, $(du -sm "$corpus" | cut -f1) MB in $corpus"
  exit 0
fi

# ---------------------------------------------------------------- packages
"$repo/scripts/install-deps.sh" torcs-data openarena-data libnvtt-bin imagemagick unzip
for tool in nvcompress convert identify unzip; do
  command -v "$tool" >/dev/null || { log "missing tool: $tool"; exit 1; }
done

torcs=/usr/share/games/torcs
baseoa=/usr/share/games/openarena/baseoa
[[ -d $torcs && -d $baseoa ]] || { log "game data not found under /usr/share/games"; exit 1; }

started=$(date +%s)
mkdir -p "$out"
stage=$out/corpus.staging
work=$out/corpus.work
rm -rf "$stage" "$work"
mkdir -p "$stage" "$work"

# ---------------------------------------------------------------- torcs textures
# Every image of at least 128x128 pixels, taken in path order, every second one.
# A name is the flattened path without its extension; where a PNG and an SGI
# image share one, the first in path order is kept. Every twelfth texture of at
# most 256x256 pixels is stored as uncompressed RGBA.
log "measuring torcs images"
(cd "$torcs" && find . -type f \( -name '*.png' -o -name '*.rgb' \) | sort) >"$work/torcs.list"
(cd "$torcs" && xargs -d '\n' -n 64 -P 2 identify -format '%w %h %[opaque] %i\n' <"$work/torcs.list" 2>/dev/null) |
  sort -k4 >"$work/torcs.dims"

awk -v stage="$stage" -v torcs="$torcs" '
  $1 * $2 < 16384 { next }
  {
    i++
    if (i % 2 == 0) next
    name = $4
    sub(/^\.\//, "", name); sub(/\.[^.\/]*$/, "", name); gsub(/\//, "_", name)
    if (seen[tolower(name)]++) next
    n++
    format = ($3 == "true") ? "bc1" : "bc3"
    if ($1 * $2 <= 65536 && n % 12 == 0) format = "rgb"
    print format; print torcs "/" substr($4, 3); print stage "/" name ".dds"
  }' "$work/torcs.dims" >"$work/torcs.jobs"
log "converting $(($(wc -l <"$work/torcs.jobs") / 3)) torcs textures to DDS (2 at a time)"

export work
convert_one() {
  local format=$1 source=$2 target=$3
  local tga
  tga=$work/$(basename "$target" .dds).tga
  convert "$source" "$tga"
  local flags=(-nocuda)
  case $format in
    bc1) flags+=(-fast -bc1) ;; # the thorough DXT1 compressor differs from run to run
    bc3) flags+=(-alpha -bc3) ;;
    rgb) flags+=(-rgb) ;;
  esac
  if ! nvcompress "${flags[@]}" "$tga" "$target.part" >/dev/null 2>&1; then
    echo "nvcompress failed on $source" >&2
    return 1
  fi
  mv "$target.part" "$target"
  rm -f "$tga"
}
export -f convert_one
xargs -d '\n' -n 3 -P 2 bash -c 'convert_one "$@"' _ <"$work/torcs.jobs"

# ---------------------------------------------------------------- openarena files
# pk3 | extension | take every k-th member (path order)
selection=(
  "pak0.pk3 md3 1"
  "pak2-players.pk3 md3 2"
  "pak4-textures.pk3 tga 3"
  "pak4-textures.pk3 jpg 8"
)
for line in "${selection[@]}"; do
  read -r pk3 ext every <<<"$line"
  unzip -Z1 "$baseoa/$pk3" | grep -i "\.$ext\$" | sort |
    awk -v k="$every" '(NR - 1) % k == 0' >"$work/members"
  count=$(wc -l <"$work/members")
  log "taking $count .$ext files of $pk3"
  dir=$work/oa/$pk3
  mkdir -p "$dir"
  # unzip takes member names as patterns: escape the pattern characters.
  sed 's/[][*?\\]/\\&/g' "$work/members" | xargs -d '\n' unzip -q -o "$baseoa/$pk3" -d "$dir"
  while IFS= read -r member; do
    name=oa_${member//\//_}
    lower=${name,,}
    if [[ -e $work/names/$lower ]]; then continue; fi
    mkdir -p "$work/names" && : >"$work/names/$lower"
    mv "$dir/$member" "$stage/$name"
  done <"$work/members"
done

# ---------------------------------------------------------------- checks and manifest
dups=$(cd "$stage" && ls | tr 'a-z' 'A-Z' | sort | uniq -d | head -n 5)
if [[ -n $dups ]]; then
  log "names that clash ignoring case: $dups"
  exit 1
fi
{
  echo "$recipe"
  (cd "$stage" && find . -maxdepth 1 -type f -printf '%f\n' | sort | while IFS= read -r f; do
    printf '%s\t%s\t%s\n' "$f" "$(stat -c %s "$f")" "$(md5sum <"$f" | cut -d' ' -f1)"
  done)
} >"$work/manifest"

rm -rf "$corpus"
mv "$stage" "$corpus"
mv "$work/manifest" "$manifest"
rm -rf "$work"

elapsed=$(($(date +%s) - started))
files=$(($(wc -l <"$manifest") - 1))
bytes=$(tail -n +2 "$manifest" | awk -F'\t' '{s += $2} END {print s}')
log "corpus built in ${elapsed}s: $files files, $((bytes / 1000000)) MB in $corpus"
