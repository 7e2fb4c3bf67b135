#!/usr/bin/env bash
# PNG benchmark: `gtrtool png` over every picture of the corpus archive against the
# same work done one picture after the other in one process (png_loop: the entry
# inflated, DevIL's decode in that process, the PNG written), in the same run.
#
# Usage: bench/picture/png_run.sh [--runs N] [--threads N]
#   --runs N      timed runs of each command, the best counts (default 3)
#   --threads N   passed to gtrtool png (default 0: one per core)
# Environment: ARVENOR_BENCH_BUILD  build folder (default <repo>/build-bench)
#              ARVENOR_BENCH_OUT    corpus and outputs (default <repo>/bench/out)
#
# Builds the corpus (bench/archive/make-corpus.sh), packs it with gtrtool pack and
# builds the programs when needed. The runs take turns (gtrtool, loop, gtrtool on
# one thread, gtrtool, ...), each with the archive read once into the page cache
# before it. Exits 1 when a check or the target fails.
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
    -h|--help) sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown argument: $1 (see --help)" >&2; exit 2 ;;
  esac
done

log() { printf '[png-bench] %s\n' "$*" >&2; }

# ---------------------------------------------------------------- prerequisites
export ARVENOR_BENCH_OUT=$out
bash "$repo/bench/archive/make-corpus.sh"
"$repo/scripts/install-deps.sh" time

if [[ ! -f $build/CMakeCache.txt ]]; then
  log "configuring $build"
  cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DARVENOR_BUILD_GUI=OFF -DARVENOR_BUILD_TESTS=OFF >/dev/null
fi
log "building gtrtool, the picture helper and png_loop in $build"
cmake --build "$build" --target gtrtool arvenor-picture-decoder png_loop -j2 >"$out/png-build.log" 2>&1 ||
  { tail -n 30 "$out/png-build.log" >&2; log "build failed (log: $out/png-build.log)"; exit 1; }
gtrtool=$build/bin/gtrtool
loop=$build/bench/picture/png_loop

corpus=$out/corpus
work=$out/png-run
mkdir -p "$work"
archive=$work/corpus.gtr
if [[ ! -f $archive || $out/corpus.manifest -nt $archive ]]; then
  log "packing the corpus into $archive"
  rm -f "$archive"
  "$gtrtool" pack "$corpus" "$archive" >/dev/null
fi
pictures=$(find "$corpus" -maxdepth 1 -type f | grep -ciE '\.(dds|tga|bmp|jpe?g|png)$' || true)
picture_bytes=$(find "$corpus" -maxdepth 1 -type f -regextype posix-extended -iregex '.*\.(dds|tga|bmp|jpe?g|png)$' \
  -printf '%s\n' | awk '{s += $1} END {print s + 0}')
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

# ---------------------------------------------------------------- timing
declare -A times cpu
timed() { # timed LABEL OUTPUT COMMAND...
  local label=$1 target=$2
  shift 2
  rm -rf "$target"
  cat "$archive" >/dev/null
  sync
  local stats=$work/time.txt
  # Status 1: some pictures could not be written (the checks compare what was).
  local status=0
  /usr/bin/time -o "$stats" -f '%e %U %S' "$@" >"$work/$label.log" 2>&1 || status=$?
  if ((status > 1)); then
    log "$label failed ($status):"; tail -n 20 "$work/$label.log" >&2; exit 1
  fi
  read -r wall user sys < <(tail -n 1 "$stats")
  times[$label]+="$wall "
  cpu[$label]+="$(awk -v u="$user" -v s="$sys" 'BEGIN {printf "%.2f", u + s}') "
  log "  $label: ${wall}s wall, $(awk -v u="$user" -v s="$sys" 'BEGIN {printf "%.2f", u + s}')s CPU, load $(cut -d' ' -f1 /proc/loadavg)"
}

# How many cores this run can have: the same CPU-bound loop once alone and then on
# every core at once; N x (time alone) / (time of all at once) is N on an idle
# machine and near 1 when other programs hold the other cores.
spin() { awk 'BEGIN {for (i = 0; i < 4e7; i++) s += i}'; }
capacity() {
  local t0 t1 t2 n
  n=$(nproc)
  t0=$(date +%s.%N); spin; t1=$(date +%s.%N)
  for ((i = 0; i < n; i++)); do spin & done
  wait
  t2=$(date +%s.%N)
  awk -v n="$n" -v a="$t0" -v b="$t1" -v c="$t2" 'BEGIN {printf "%.2f", n * (b - a) / (c - b)}'
}
capacities=""

started=$(date +%s)
for ((r = 1; r <= runs; r++)); do
  cap=$(capacity)
  capacities+="$cap "
  log "run $r of $runs (cores free for it: $cap of $(nproc))"
  timed gtrtool "$work/png-gtrtool" "$gtrtool" png "$archive" -o "$work/png-gtrtool" --threads "$threads"
  timed loop "$work/png-loop" "$loop" "$archive" "$work/png-loop"
  timed gtrtool-1 "$work/png-gtrtool-1" "$gtrtool" png "$archive" -o "$work/png-gtrtool-1" --threads 1
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)
elapsed=$(($(date +%s) - started))

best() { tr ' ' '\n' <<<"${times[$1]}" | grep . | sort -g | head -n1; }
median() { tr ' ' '\n' <<<"${times[$1]}" | grep . | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
best_cpu() {
  local b; b=$(best "$1")
  paste <(tr ' ' '\n' <<<"${times[$1]}") <(tr ' ' '\n' <<<"${cpu[$1]}") | awk -v b="$b" '$1 == b {print $2; exit}'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.3f", (b > 0) ? a / b : 0}'; }
rate() { awk -v n="$pictures" -v t="$1" 'BEGIN {printf "%.1f", (t > 0) ? n / t : 0}'; }

# ---------------------------------------------------------------- checks
failures=0
result() {
  if [[ $1 == 1 ]]; then printf '  PASS  %s\n' "$2"; else printf '  FAIL  %s\n' "$2"; failures=$((failures + 1)); fi
}
# Pictures whose names differ only in the extension (x.tga, x.jpg) share one PNG name;
# which of them ends up in it depends on the order the threads finish in, so those
# names are left out of the comparison.
stems() { find "$corpus" -maxdepth 1 -type f -printf '%f\n' | grep -iE '\.(dds|tga|bmp|jpe?g|png)$' |
  sed -E 's/\.[^.]*$//' | tr 'a-z' 'A-Z' | sort; }
expected_png=$(stems | uniq | wc -l)
shared=$(stems | uniq -d)
count_png() { find "$1" -maxdepth 1 -type f -name '*.png' | wc -l; }
fingerprints() { # name and MD5 of each PNG whose name no two pictures share
  (cd "$1" && find . -maxdepth 1 -type f -name '*.png' -printf '%f\n' | sort | xargs -d '\n' md5sum) |
    awk -v shared="$shared" 'BEGIN {n = split(shared, s, "\n"); for (i = 1; i <= n; i++) skip[s[i] ".PNG"] = 1}
                             !(toupper($2) in skip)'
}
same_files() { [[ $(fingerprints "$1") == $(fingerprints "$2") ]]; }

# ---------------------------------------------------------------- report
echo
echo "PNG benchmark, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, gtrtool png --threads $threads"
echo "archive: $pictures pictures, $(awk -v b="$picture_bytes" 'BEGIN {printf "%.1f", b / 1e6}') MB of picture files ($archive)"
echo "load average: before $load_before, after $load_after; best of $runs runs, ${elapsed}s in all"
echo "cores free before each run (a CPU-bound loop on every core against one alone): $capacities(of $(nproc))"
echo
printf '%-34s %8s %9s %8s %6s %12s\n' command "best s" "median s" "cpu s" cores "pictures/s"
row() {
  printf '%-34s %8s %9s %8s %6s %12s\n' "$1" "$(best "$2")" "$(median "$2")" "$(best_cpu "$2")" \
    "$(awk -v a="$(best_cpu "$2")" -v b="$(best "$2")" 'BEGIN {printf "%.2f", (b > 0) ? a / b : 0}')" "$(rate "$(best "$2")")"
}
row "gtrtool png (threads: $threads)" gtrtool
row "png_loop (one process, DevIL in it)" loop
row "gtrtool png --threads 1" gtrtool-1
echo "(cpu s and cores: CPU time of the best run, and that over its wall time)"
if awk -v l="${load_before%% *}" -v c="$(nproc)" 'BEGIN {exit !(l > c / 2)}' ||
   awk -v caps="$capacities" -v c="$(nproc)" 'BEGIN {n = split(caps, v, " "); for (i = 1; i <= n; i++) if (v[i] < c - 0.5) exit 0; exit 1}'; then
  echo "NOTE: the machine was busy (load average ${load_before%% *} on $(nproc) cores, cores free: $capacities): other processes took"
  echo "      CPU time from these runs, the parallel ones most; the times are not representative."
fi
echo
png_ratio=$(ratio "$(best gtrtool)" "$(best loop)")
cpu_ratio=$(ratio "$(best_cpu gtrtool)" "$(best_cpu loop)")
echo "CPU time: gtrtool png uses $cpu_ratio x the loop's CPU time (helpers included); with every core"
echo "free for it, its time would be about $(awk -v r="$cpu_ratio" -v c="$(nproc)" 'BEGIN {printf "%.2f", r / c}') x the loop's"
echo
echo "ratios of best times:"
echo "  gtrtool png / one-process loop            $png_ratio (of medians: $(ratio "$(median gtrtool)" "$(median loop)"))"
echo "  gtrtool png --threads 1 / one-process loop $(ratio "$(best gtrtool-1)" "$(best loop)")"
echo
echo "checks:"
n=$(count_png "$work/png-gtrtool"); ok=0; [[ $n -eq $expected_png ]] && ok=1
result "$ok" "gtrtool png wrote one PNG per picture name ($n of $expected_png; $pictures pictures, $((pictures - expected_png)) sharing a name)"
ok=0; same_files "$work/png-gtrtool" "$work/png-loop" && ok=1
result "$ok" "its PNG files are byte-identical to the one-process loop's ($(fingerprints "$work/png-gtrtool" | wc -l) compared)"
ok=0; same_files "$work/png-gtrtool" "$work/png-gtrtool-1" && ok=1
result "$ok" "and to those of gtrtool png --threads 1"
echo
echo "target:"
ok=0; awk -v r="$png_ratio" 'BEGIN {exit !(r <= 0.60)}' && ok=1
result "$ok" "gtrtool png takes $png_ratio x the one-process loop's time (at most 0.60)"
echo
if ((failures)); then echo "$failures FAILED"; exit 1; fi
echo "all passed"
