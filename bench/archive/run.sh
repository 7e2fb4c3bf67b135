#!/usr/bin/env bash
# Archive benchmark: gtrtool pack and extract against one-thread zlib loops (and,
# with --zip, against zip/unzip), on two folders in the same run: the mixed folder
# (every 4th file of the corpus, in the corpus's name order) and the whole corpus.
#
# Usage: bench/archive/run.sh [--runs N] [--threads N] [--zip]
#   --runs N      timed runs of each command on each folder, the median counts (default 5)
#   --threads N   passed to gtrtool (default 0: all cores)
#   --zip         also time zip -9 and unzip, once per folder
# Environment: ARVENOR_BENCH_BUILD  build folder (default <repo>/build-bench)
#              ARVENOR_BENCH_OUT    corpus and outputs (default <repo>/bench/out)
#
# Builds the corpus (make-corpus.sh) and the programs when needed. The runs
# alternate between gtrtool and its loop, the one that goes first changing from
# run to run; each starts with its input read once into the page cache and with no
# dirty pages left from the run before, so that the machine's load and the cache
# treat both alike. Reports the median and best wall time of each command, its CPU
# use (CPU time over wall time, of the median run) and its peak resident memory,
# and the ratios of the medians against the targets. Exits 1 when a check or a
# target fails.
set -euo pipefail
export LC_ALL=C

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
out=${ARVENOR_BENCH_OUT:-$repo/bench/out}
build=${ARVENOR_BENCH_BUILD:-$repo/build-bench}
runs=5
threads=0
with_zip=0
while (($#)); do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --threads) threads=$2; shift 2 ;;
    --zip) with_zip=1; shift ;;
    -h|--help) sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown argument: $1 (see --help)" >&2; exit 2 ;;
  esac
done

# Targets: medians against the one-thread loops, on 2 cores.
pack_target=0.55
extract_target=0.60

log() { printf '[bench] %s\n' "$*" >&2; }

# ---------------------------------------------------------------- prerequisites
export ARVENOR_BENCH_OUT=$out
bash "$here/make-corpus.sh"

extra=(time)
((with_zip)) && extra+=(zip unzip)
"$repo/scripts/install-deps.sh" "${extra[@]}"

if [[ ! -f $build/CMakeCache.txt ]]; then
  log "configuring $build"
  cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DARVENOR_BUILD_GUI=OFF -DARVENOR_BUILD_TESTS=OFF >/dev/null
fi
log "building gtrtool and the zlib loops in $build"
cmake --build "$build" --target gtrtool zlib_pack_loop zlib_unpack_loop -j2 >"$out/build.log" 2>&1 ||
  { tail -n 30 "$out/build.log" >&2; log "build failed (log: $out/build.log)"; exit 1; }
gtrtool=$build/bin/gtrtool
pack_loop=$build/bench/archive/zlib_pack_loop
unpack_loop=$build/bench/archive/zlib_unpack_loop

corpus=$out/corpus
manifest=$out/corpus.manifest

# The mixed folder: every 4th file of the corpus in the manifest's (name) order,
# hard links to the corpus's files.
mixed=$out/mixed
mixed_manifest=$out/mixed.manifest
{ head -n1 "$manifest"; tail -n +2 "$manifest" | awk 'NR % 4 == 1'; } >"$mixed_manifest.new"
if ! cmp -s "$mixed_manifest.new" "$mixed_manifest" || [[ ! -d $mixed ]]; then
  rm -rf "$mixed"
  mkdir -p "$mixed"
  tail -n +2 "$mixed_manifest.new" | cut -f1 | while IFS= read -r f; do ln "$corpus/$f" "$mixed/$f"; done
  mv "$mixed_manifest.new" "$mixed_manifest"
else
  rm -f "$mixed_manifest.new"
fi

work=$out/archive-run
rm -rf "$work"
mkdir -p "$work"
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

# ---------------------------------------------------------------- timing
declare -A times cpu rss size files bytes largest
mb() { awk -v b="$1" 'BEGIN {printf "%.1f", b / 1e6}'; }
folder_bytes() { find "$1" -type f -printf '%s\n' | awk '{s += $1} END {print s + 0}'; }
warm() { find "$@" -type f -exec cat {} + >/dev/null; }

# timed LABEL DIR COMMAND...: runs COMMAND in DIR under /usr/bin/time and keeps
# its wall time, CPU time and peak resident set.
timed() {
  local label=$1 dir=$2
  shift 2
  sync
  local stats=$work/time.txt
  if ! (cd "$dir" && /usr/bin/time -o "$stats" -f '%e %U %S %M' "$@" >"$work/${label//\//-}.log" 2>&1); then
    log "$label failed:"; cat "$work/${label//\//-}.log" >&2; exit 1
  fi
  read -r wall user sys peak <"$stats"
  times[$label]+="$wall "
  cpu[$label]+="$(awk -v u="$user" -v s="$sys" 'BEGIN {printf "%.2f", u + s}') "
  ((peak > ${rss[$label]:-0})) && rss[$label]=$peak
  log "  $label: ${wall}s, $(awk -v u="$user" -v s="$sys" -v w="$wall" 'BEGIN {printf "%.0f", (w > 0) ? 100 * (u + s) / w : 0}')% CPU, ${peak} KB"
}

# C is the folder's name (mixed or corpus); its files are in $out/C.
run_pack() { # C TOOL
  local c=$1 src=$out/$1
  case $2 in
    gtrtool) rm -f "$work/$c.gtr"; warm "$src"
             timed "$c/gtrtool-pack" "$work" "$gtrtool" pack --threads "$threads" "$src" "$work/$c.gtr"
             size[$c/gtrtool-pack]=$(stat -c %s "$work/$c.gtr") ;;
    loop)    rm -f "$work/$c.data" "$work/$c.index"; warm "$src"
             timed "$c/zlib-loop" "$work" "$pack_loop" "$src" "$work/$c.data" "$work/$c.index"
             size[$c/zlib-loop]=$(stat -c %s "$work/$c.data") ;;
    zip)     rm -f "$work/$c.zip"; warm "$src"
             timed "$c/zip" "$out" zip -9 -q -r "$work/$c.zip" "$c"
             size[$c/zip]=$(stat -c %s "$work/$c.zip") ;;
  esac
}

run_extract() { # C TOOL
  local c=$1
  case $2 in
    gtrtool) rm -rf "$work/x-$c-gtrtool"; sync; warm "$work/$c.gtr"
             timed "$c/gtrtool-extract" "$work" "$gtrtool" extract --threads "$threads" "$work/$c.gtr" "$work/x-$c-gtrtool"
             size[$c/gtrtool-extract]=$(folder_bytes "$work/x-$c-gtrtool") ;;
    loop)    rm -rf "$work/x-$c-loop"; mkdir "$work/x-$c-loop"; sync; warm "$work/$c.data"
             timed "$c/inflate-loop" "$work" "$unpack_loop" "$work/$c.data" "$work/$c.index" "$work/x-$c-loop"
             size[$c/inflate-loop]=$(folder_bytes "$work/x-$c-loop") ;;
    unzip)   rm -rf "$work/x-$c-unzip"; mkdir "$work/x-$c-unzip"; sync; warm "$work/$c.zip"
             timed "$c/unzip" "$work" unzip -q -o "$work/$c.zip" -d "$work/x-$c-unzip"
             size[$c/unzip]=$(folder_bytes "$work/x-$c-unzip") ;;
  esac
}

started=$(date +%s)
for c in mixed corpus; do
  files[$c]=$(find "$out/$c" -maxdepth 1 -type f | wc -l)
  bytes[$c]=$(folder_bytes "$out/$c")
  largest[$c]=$(find "$out/$c" -maxdepth 1 -type f -printf '%s\n' | sort -n | tail -n1)
  for ((r = 1; r <= runs; r++)); do
    log "$c: pack, run $r of $runs"
    if ((r % 2)); then order=(gtrtool loop); else order=(loop gtrtool); fi
    for tool in "${order[@]}"; do run_pack "$c" "$tool"; done
  done
  ((with_zip)) && run_pack "$c" zip
  for ((r = 1; r <= runs; r++)); do
    log "$c: extract, run $r of $runs"
    if ((r % 2)); then order=(gtrtool loop); else order=(loop gtrtool); fi
    for tool in "${order[@]}"; do run_extract "$c" "$tool"; done
  done
  ((with_zip)) && run_extract "$c" unzip
  # One more pack on a single thread: the archive must not depend on the thread count.
  log "$c: pack on one thread"
  cp "$work/$c.gtr" "$work/$c-threads.gtr"
  rm -f "$work/$c.gtr"; warm "$out/$c"
  timed "$c/gtrtool-pack-1" "$work" "$gtrtool" pack --threads 1 "$out/$c" "$work/$c.gtr"
  size[$c/gtrtool-pack-1]=$(stat -c %s "$work/$c.gtr")
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)
elapsed=$(($(date +%s) - started))

sorted_times() { tr ' ' '\n' <<<"${times[$1]}" | grep . | sort -g; }
best() { sorted_times "$1" | head -n1; }
median() { sorted_times "$1" | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
all_times() { tr ' ' '\n' <<<"${times[$1]}" | grep . | paste -sd' '; }
# CPU use of the run closest to the median: CPU time over wall time.
cores() {
  local m; m=$(median "$1")
  paste <(tr ' ' '\n' <<<"${times[$1]}") <(tr ' ' '\n' <<<"${cpu[$1]}") | grep -v '^\s*$' |
    awk -v m="$m" '{d = $1 - m; if (d < 0) d = -d; if (!n || d < bd) {bd = d; w = $1; c = $2; n = 1}}
                   END {printf "%.2f", (w > 0) ? c / w : 0}'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.3f", (b > 0) ? a / b : 0}'; }

# ---------------------------------------------------------------- checks
failures=0
result() { # result OK TEXT
  if [[ $1 == 1 ]]; then printf '  PASS  %s\n' "$2"; else printf '  FAIL  %s\n' "$2"; failures=$((failures + 1)); fi
}
read_int32() { od -An -t d4 -j "$2" -N 4 "$1" | tr -d ' '; }
extracted_ok() { # FOLDER MANIFEST
  local expected
  expected=$(tail -n +2 "$2" | awk -F'\t' '{print toupper($1) "\t" $3}' | sort)
  [[ $(cd "$1" && find . -maxdepth 1 -type f -printf '%f\n' | sort | xargs -d '\n' md5sum |
         awk '{print $2 "\t" $1}') == "$expected" ]]
}

# ---------------------------------------------------------------- report
echo
echo "Archive benchmark, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, gtrtool --threads $threads"
echo "load average: before $load_before, after $load_after; $runs runs of each, ${elapsed}s in all"
if awk -v l="${load_before%% *}" -v c="$(nproc)" 'BEGIN {exit !(l > c / 2)}'; then
  echo "NOTE: the machine was busy (load average ${load_before%% *} on $(nproc) cores): other processes took"
  echo "      CPU time from these runs, the parallel ones most; the times are not representative."
fi
row() { # task label name
  printf '%-8s %-22s %9s %8s %6s %9s %10s   %s\n' "$1" "$2" "$(median "$3")" "$(best "$3")" "$(cores "$3")" \
    "$(awk -v k="${rss[$3]}" 'BEGIN {printf "%.1f", k * 1024 / 1e6}')" "$(mb "${size[$3]}")" "$(all_times "$3")"
}
checks=()
targets=()
for c in mixed corpus; do
  m=$manifest
  [[ $c == mixed ]] && m=$mixed_manifest
  echo
  echo "$c: ${files[$c]} files, $(mb "${bytes[$c]}") MB, largest file $(mb "${largest[$c]}") MB ($out/$c)"
  printf '%-8s %-22s %9s %8s %6s %9s %10s   %s\n' task command "median s" "best s" cores "peak MB" "output MB" "all runs (s)"
  row pack "gtrtool pack" "$c/gtrtool-pack"
  row pack "zlib level-9 loop" "$c/zlib-loop"
  row pack "gtrtool pack -t 1" "$c/gtrtool-pack-1"
  ((with_zip)) && row pack "zip -9 -r" "$c/zip"
  row extract "gtrtool extract" "$c/gtrtool-extract"
  row extract "inflate loop" "$c/inflate-loop"
  ((with_zip)) && row extract "unzip" "$c/unzip"
  pack_ratio=$(ratio "$(median "$c/gtrtool-pack")" "$(median "$c/zlib-loop")")
  extract_ratio=$(ratio "$(median "$c/gtrtool-extract")" "$(median "$c/inflate-loop")")
  echo "ratios of medians (of best times):"
  echo "  gtrtool pack / zlib loop       $pack_ratio ($(ratio "$(best "$c/gtrtool-pack")" "$(best "$c/zlib-loop")"))"
  echo "  gtrtool extract / inflate loop $extract_ratio ($(ratio "$(best "$c/gtrtool-extract")" "$(best "$c/inflate-loop")"))"
  echo "  gtrtool pack -t 1 / zlib loop  $(ratio "$(best "$c/gtrtool-pack-1")" "$(median "$c/zlib-loop")") (one run)"

  archive=$work/$c-threads.gtr
  entry_count=$(read_int32 "$archive" 16)
  data_start=$((24 + 256 * entry_count))
  ok=0; [[ $entry_count -eq ${files[$c]} ]] && ok=1
  checks+=("$ok" "$c: the archive holds one entry per file ($entry_count of ${files[$c]})")
  ok=0; cmp -s <(tail -c +$((data_start + 1)) "$archive") "$work/$c.data" && ok=1
  checks+=("$ok" "$c: the archive's data area (from byte $data_start) is byte-identical to the zlib loop's streams")
  ok=0; [[ $(stat -c %s "$archive") -eq $((data_start + $(stat -c %s "$work/$c.data"))) &&
           $(read_int32 "$archive" 20) -eq $(stat -c %s "$work/$c.data") ]] && ok=1
  checks+=("$ok" "$c: archive size = 24 + 256 x $entry_count + DataSize, DataSize = the loop's output size")
  ok=0; cmp -s "$archive" "$work/$c.gtr" && ok=1
  checks+=("$ok" "$c: gtrtool pack --threads 1 writes the same archive as --threads $threads")
  ok=0; extracted_ok "$work/x-$c-gtrtool" "$m" && ok=1
  checks+=("$ok" "$c: gtrtool extract gives back every file under its upper-cased name")
  ok=0; extracted_ok "$work/x-$c-loop" "$m" && ok=1
  checks+=("$ok" "$c: the inflate loop gives back the same files")

  ok=0; awk -v r="$pack_ratio" -v t="$pack_target" 'BEGIN {exit !(r <= t)}' && ok=1
  targets+=("$ok" "$c: pack time, median: gtrtool $pack_ratio x the zlib loop (at most $pack_target)")
  ok=0; awk -v r="$extract_ratio" -v t="$extract_target" 'BEGIN {exit !(r <= t)}' && ok=1
  targets+=("$ok" "$c: extract time, median: gtrtool $extract_ratio x the inflate loop (at most $extract_target)")
  # Memory: the compressors hold at most 64 MB (or 4 largest files) of files ahead of
  # the writer, plus one file, plus a file and its stream in each of the threads.
  pack_peak=$((${rss[$c/gtrtool-pack]} * 1024))
  held=$((67108864 > 4 * ${largest[$c]} ? 67108864 : 4 * ${largest[$c]}))
  memory_bound=$((${rss[$c/zlib-loop]} * 1024 + held + 8 * ${largest[$c]}))
  ok=0; ((pack_peak <= memory_bound)) && ok=1
  targets+=("$ok" "$c: pack peak memory $(mb "$pack_peak") MB, at most $(mb "$memory_bound") MB (the loop's peak + $(mb "$held") MB ahead of the writer + 8 x the largest file; folder $(mb "${bytes[$c]}") MB)")
done
echo
echo "(cores: CPU time over wall time of the run nearest the median; peak MB: the largest resident set of the runs)"
echo
echo "checks:"
for ((k = 0; k < ${#checks[@]}; k += 2)); do result "${checks[k]}" "${checks[k + 1]}"; done
echo
echo "targets:"
for ((k = 0; k < ${#targets[@]}; k += 2)); do result "${targets[k]}" "${targets[k + 1]}"; done
echo
if ((failures)); then echo "$failures FAILED"; exit 1; fi
echo "all passed"
