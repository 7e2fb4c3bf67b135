#!/usr/bin/env bash
# Archive benchmark: gtrtool pack and extract against zip/unzip and against
# one-thread zlib loops, all on the same corpus in the same run.
#
# Usage: bench/archive/run.sh [--runs N] [--threads N]
#   --runs N      timed runs of each command, the best counts (default 3)
#   --threads N   passed to gtrtool (default 0: all cores)
# Environment: ARVENOR_BENCH_BUILD  build folder (default <repo>/build-bench)
#              ARVENOR_BENCH_OUT    corpus and outputs (default <repo>/bench/out)
#
# Builds the corpus (make-corpus.sh) and the programs when needed. The runs of
# the commands alternate (pack: gtrtool, zip, loop, gtrtool, ...), each starting
# with its input read once into the page cache and with no dirty pages left from
# the run before, so that the machine's load and the cache treat them alike.
# Exits 1 when a check or a target fails.
set -euo pipefail
export LC_ALL=C

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
out=${ARVENOR_BENCH_OUT:-$repo/bench/out}
build=${ARVENOR_BENCH_BUILD:-$repo/build-bench}
runs=3
threads=0
while (($#)); do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --threads) threads=$2; shift 2 ;;
    -h|--help) sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown argument: $1 (see --help)" >&2; exit 2 ;;
  esac
done

log() { printf '[bench] %s\n' "$*" >&2; }

# ---------------------------------------------------------------- prerequisites
export ARVENOR_BENCH_OUT=$out
bash "$here/make-corpus.sh"

"$repo/scripts/install-deps.sh" time zip unzip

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
work=$out/archive-run
rm -rf "$work"
mkdir -p "$work"

files=$(find "$corpus" -maxdepth 1 -type f | wc -l)
corpus_bytes=$(tail -n +2 "$manifest" | awk -F'\t' '{s += $2} END {print s}')
largest=$(tail -n +2 "$manifest" | awk -F'\t' '$2 > m {m = $2} END {print m}')
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

# ---------------------------------------------------------------- timing
declare -A times cpu rss size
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
  if ! (cd "$dir" && /usr/bin/time -o "$stats" -f '%e %U %S %M' "$@" >"$work/$label.log" 2>&1); then
    log "$label failed:"; cat "$work/$label.log" >&2; exit 1
  fi
  read -r wall user sys peak <"$stats"
  times[$label]+="$wall "
  cpu[$label]+="$(awk -v u="$user" -v s="$sys" 'BEGIN {printf "%.2f", u + s}') "
  ((peak > ${rss[$label]:-0})) && rss[$label]=$peak
  log "  $label: ${wall}s, ${peak} KB"
}

run_pack() {
  case $1 in
    gtrtool) rm -f "$work/corpus.gtr"; warm "$corpus"
             timed gtrtool-pack "$work" "$gtrtool" pack --threads "$threads" "$corpus" "$work/corpus.gtr"
             size[gtrtool-pack]=$(stat -c %s "$work/corpus.gtr") ;;
    zip)     rm -f "$work/corpus.zip"; warm "$corpus"
             timed zip "$out" zip -9 -q -r "$work/corpus.zip" corpus
             size[zip]=$(stat -c %s "$work/corpus.zip") ;;
    loop)    rm -f "$work/loop.data" "$work/loop.index"; warm "$corpus"
             timed zlib-loop "$work" "$pack_loop" "$corpus" "$work/loop.data" "$work/loop.index"
             size[zlib-loop]=$(stat -c %s "$work/loop.data") ;;
  esac
}

run_extract() {
  case $1 in
    gtrtool) rm -rf "$work/x-gtrtool"; sync; warm "$work/corpus.gtr"
             timed gtrtool-extract "$work" "$gtrtool" extract --threads "$threads" "$work/corpus.gtr" "$work/x-gtrtool"
             size[gtrtool-extract]=$(folder_bytes "$work/x-gtrtool") ;;
    unzip)   rm -rf "$work/x-unzip"; mkdir "$work/x-unzip"; sync; warm "$work/corpus.zip"
             timed unzip "$work" unzip -q -o "$work/corpus.zip" -d "$work/x-unzip"
             size[unzip]=$(folder_bytes "$work/x-unzip") ;;
    loop)    rm -rf "$work/x-loop"; mkdir "$work/x-loop"; sync; warm "$work/loop.data"
             timed inflate-loop "$work" "$unpack_loop" "$work/loop.data" "$work/loop.index" "$work/x-loop"
             size[inflate-loop]=$(folder_bytes "$work/x-loop") ;;
  esac
}

started=$(date +%s)
for ((r = 1; r <= runs; r++)); do
  log "pack, run $r of $runs"
  for tool in gtrtool zip loop; do run_pack "$tool"; done
done
for ((r = 1; r <= runs; r++)); do
  log "extract, run $r of $runs"
  for tool in gtrtool unzip loop; do run_extract "$tool"; done
done

# One more pack on a single thread: the archive must not depend on the thread count.
log "pack on one thread"
cp "$work/corpus.gtr" "$work/corpus-threads.gtr"
rm -f "$work/corpus.gtr"; warm "$corpus"
timed gtrtool-pack-1 "$work" "$gtrtool" pack --threads 1 "$corpus" "$work/corpus.gtr"
size[gtrtool-pack-1]=$(stat -c %s "$work/corpus.gtr")
load_after=$(cut -d' ' -f1-3 /proc/loadavg)
elapsed=$(($(date +%s) - started))

best() { tr ' ' '\n' <<<"${times[$1]}" | grep . | sort -g | head -n1; }
median() { tr ' ' '\n' <<<"${times[$1]}" | grep . | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
# CPU time of the best run
best_cpu() {
  local b; b=$(best "$1")
  paste <(tr ' ' '\n' <<<"${times[$1]}") <(tr ' ' '\n' <<<"${cpu[$1]}") | awk -v b="$b" '$1 == b {print $2; exit}'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.3f", (b > 0) ? a / b : 0}'; }

# ---------------------------------------------------------------- checks
failures=0
result() { # result OK TEXT
  if [[ $1 == 1 ]]; then printf '  PASS  %s\n' "$2"; else printf '  FAIL  %s\n' "$2"; failures=$((failures + 1)); fi
}
read_int32() { od -An -t d4 -j "$2" -N 4 "$1" | tr -d ' '; }

archive=$work/corpus-threads.gtr
entry_count=$(read_int32 "$archive" 16)
data_start=$((24 + 256 * entry_count))
ok=0; [[ $entry_count -eq $files ]] && ok=1
check_count=("$ok" "the archive holds one entry per file ($entry_count of $files)")
ok=0; cmp -s <(tail -c +$((data_start + 1)) "$archive") "$work/loop.data" && ok=1
check_data=("$ok" "the archive's data area (from byte $data_start) is byte-identical to the zlib loop's streams")
ok=0; [[ $(stat -c %s "$archive") -eq $((data_start + $(stat -c %s "$work/loop.data"))) && $(read_int32 "$archive" 20) -eq $(stat -c %s "$work/loop.data") ]] && ok=1
check_size=("$ok" "archive size = 24 + 256 x $entry_count + DataSize, DataSize = the loop's output size")
ok=0; cmp -s "$archive" "$work/corpus.gtr" && ok=1
check_threads=("$ok" "gtrtool pack --threads 1 writes the same archive as --threads $threads")
# Extracted files against the corpus manifest, under upper-cased names.
expected=$(tail -n +2 "$manifest" | awk -F'\t' '{print toupper($1) "\t" $3}' | sort)
extracted_ok() {
  [[ $(cd "$1" && find . -maxdepth 1 -type f -printf '%f\n' | sort | xargs -d '\n' md5sum |
         awk '{print $2 "\t" $1}') == "$expected" ]]
}
ok=0; extracted_ok "$work/x-gtrtool" && ok=1
check_extract=("$ok" "gtrtool extract gives back every file of the corpus under its upper-cased name")
ok=0; extracted_ok "$work/x-loop" && ok=1
check_loop=("$ok" "the inflate loop gives back the same files")

# ---------------------------------------------------------------- report
echo
echo "Archive benchmark, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, gtrtool --threads $threads"
echo "corpus: $files files, $(mb "$corpus_bytes") MB, largest file $(mb "$largest") MB ($corpus)"
echo "load average: before $load_before, after $load_after; best of $runs runs, ${elapsed}s in all"
echo
printf '%-8s %-22s %8s %9s %8s %6s %9s %10s\n' task command "best s" "median s" "cpu s" cores "peak MB" "output MB"
row() { # task label name
  printf '%-8s %-22s %8s %9s %8s %6s %9s %10s\n' "$1" "$2" "$(best "$3")" "$(median "$3")" "$(best_cpu "$3")" \
    "$(awk -v a="$(best_cpu "$3")" -v b="$(best "$3")" 'BEGIN {printf "%.2f", (b > 0) ? a / b : 0}')" \
    "$(awk -v k="${rss[$3]}" 'BEGIN {printf "%.1f", k * 1024 / 1e6}')" "$(mb "${size[$3]}")"
}
row pack "gtrtool pack" gtrtool-pack
row pack "zip -9 -r" zip
row pack "zlib level-9 loop" zlib-loop
row pack "gtrtool pack -t 1" gtrtool-pack-1
row extract "gtrtool extract" gtrtool-extract
row extract "unzip" unzip
row extract "inflate loop" inflate-loop
echo "(cpu s and cores: CPU time of the best run, and that over its wall time; gtrtool pack -t 1: one run)"
if awk -v l="${load_before%% *}" -v c="$(nproc)" 'BEGIN {exit !(l > c / 2)}'; then
  echo "NOTE: the machine was busy (load average ${load_before%% *} on $(nproc) cores): other processes took"
  echo "      CPU time from these runs, the parallel ones most; the times are not representative."
fi
echo

pack_ratio=$(ratio "$(best gtrtool-pack)" "$(best zlib-loop)")
extract_ratio=$(ratio "$(best gtrtool-extract)" "$(best inflate-loop)")
echo "ratios of best times:"
echo "  gtrtool pack / zlib loop       $pack_ratio (of medians: $(ratio "$(median gtrtool-pack)" "$(median zlib-loop)"))"
echo "  zip -9 / zlib loop             $(ratio "$(best zip)" "$(best zlib-loop)")"
echo "  gtrtool pack -t 1 / zlib loop  $(ratio "$(best gtrtool-pack-1)" "$(best zlib-loop)")"
echo "  gtrtool extract / inflate loop $extract_ratio (of medians: $(ratio "$(median gtrtool-extract)" "$(median inflate-loop)"))"
echo "  unzip / inflate loop           $(ratio "$(best unzip)" "$(best inflate-loop)")"
echo
echo "checks:"
result "${check_count[@]}"
result "${check_data[@]}"
result "${check_size[@]}"
result "${check_threads[@]}"
result "${check_extract[@]}"
result "${check_loop[@]}"
echo
# Memory: what a bounded pool may hold is a few files and their compressed forms
# per thread; the bound is the loop's own peak plus 12 times the largest file,
# far below the corpus.
pack_peak=$((${rss[gtrtool-pack]} * 1024))
memory_bound=$((${rss[zlib-loop]} * 1024 + 12 * largest))
echo "targets:"
ok=0; awk -v r="$pack_ratio" 'BEGIN {exit !(r <= 0.60)}' && ok=1
result "$ok" "pack time: gtrtool $pack_ratio x the zlib loop (at most 0.60)"
ok=0; awk -v r="$extract_ratio" 'BEGIN {exit !(r <= 0.80)}' && ok=1
result "$ok" "extract time: gtrtool $extract_ratio x the inflate loop (at most 0.80)"
ok=0; ((pack_peak <= memory_bound)) && ok=1
result "$ok" "pack peak memory: $(mb "$pack_peak") MB, at most $(mb "$memory_bound") MB (loop's peak + 12 x largest file; corpus $(mb "$corpus_bytes") MB)"
echo
if ((failures)); then echo "$failures FAILED"; exit 1; fi
echo "all passed"
