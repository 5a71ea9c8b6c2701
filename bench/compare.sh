#!/usr/bin/env bash
# Times whole runs of quillfern-cli on generated case files against the I/O
# floor (quillfern-iofloor: walks the same files, reads every one whole and
# writes as many bytes as the script has, in 256 KiB blocks), the two run in
# turn so that both see the same machine, and prints every figure beside
# the floor's as ratios:
#   (a) a folder tree of 10,000 typical ordinary case files;
#   (b) one ordinary case of 100,000 persons, 100,000 relations and 10
#       pedigrees, at 1x, 2x and 4x;
#   (c) one DVI case of 10,000 families of 10 persons, at 1x, 2x and 4x;
# with the time each doubling costs and the peak memory above the case
# file's size.
# Run scripts/setup first (it installs GNU time and builds ./build); this
# script rebuilds the programs it needs if they are out of date.
#
# Environment: BUILD_DIR (the build to measure; default build, which
# scripts/setup configures as RelWithDebInfo; it must be an optimized build),
# RUNS (runs of each program per figure, medians count; default 11),
# SCALE (divides every size, for a quick try; default 1),
# JOBS (quillfern-cli --jobs; default: one per core, as the program chooses),
# BENCH_DIR (where the generated files go; default a new folder in TMPDIR,
# removed at the end; about 400 MB are needed).
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${RUNS:-11}
scale=${SCALE:-1}
build=${BUILD_DIR:-build}
jobs=()
[ -z "${JOBS:-}" ] || jobs=(--jobs "$JOBS")

if [ ! -x /usr/bin/time ]; then
  echo "compare.sh: /usr/bin/time is missing; run scripts/setup first" >&2
  exit 1
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  echo "compare.sh: $build is not configured; running scripts/setup" >&2
  scripts/setup
fi
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
case "$build_type" in
  Release | RelWithDebInfo) ;;
  *)
    echo "compare.sh: $build is a '$build_type' build; timings need an optimized one." >&2
    echo "Run scripts/setup (it configures $build as RelWithDebInfo) or set BUILD_DIR." >&2
    exit 1
    ;;
esac
cmake --build "$build" --target quillfern-cli quillfern-casegen quillfern-iofloor >/dev/null
cli=$(cd "$build" && pwd)/cli/quillfern-cli
gen=$(cd "$build" && pwd)/bench/quillfern-casegen
floor=$(cd "$build" && pwd)/bench/quillfern-iofloor

if [ -n "${BENCH_DIR:-}" ]; then
  mkdir -p "$BENCH_DIR"
  work=$(cd "$BENCH_DIR" && pwd)/quillfern-bench.$$
  mkdir "$work"
else
  work=$(mktemp -d "${TMPDIR:-/tmp}/quillfern-bench.XXXXXX")
fi
trap 'rm -rf "$work"' EXIT

# ---------------------------------------------------------------- helpers

# time_once CMD...: runs CMD once; sets w and c (wall and user + system
# seconds) and m (peak resident kB).
time_once() {
  local t0 t1
  t0=$(date +%s%N)
  if ! /usr/bin/time -v -o "$work/time.txt" "$@" >/dev/null 2>"$work/err.txt"; then
    echo "compare.sh: failed: $*" >&2
    cat "$work/err.txt" >&2
    exit 1
  fi
  t1=$(date +%s%N)
  w=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", (b - a) / 1e9 }')
  c=$(awk -F': ' '/User time|System time/ { s += $2 } END { printf "%.3f", s }' "$work/time.txt")
  m=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")
}

# The median of the numbers on standard input ("-" entries left out).
median() {
  awk '$1 != "-"' | sort -g | awk '{ v[NR] = $1 }
    END { if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2];
          else printf "%.4f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# pair: runs the commands in the arrays "a" (quillfern-cli) and "b" (the
# floor) in turn, $runs times each after one unmeasured run of each; sets
# a_wall a_cpu b_wall b_cpu (medians), r_wall r_cpu (medians of the ratios
# of each pair) and a_rss (kB, the largest of quillfern-cli's runs).
pair() {
  local i aw=() ac=() bw=() bc=() rw=() rc=()
  time_once "${a[@]}"
  time_once "${b[@]}"
  a_rss=0
  for ((i = 0; i < runs; i++)); do
    time_once "${a[@]}"
    aw+=("$w") ac+=("$c")
    if ((m > a_rss)); then a_rss=$m; fi
    time_once "${b[@]}"
    bw+=("$w") bc+=("$c")
    rw+=("$(ratio "${aw[i]}" "$w")") rc+=("$(ratio "${ac[i]}" "$c")")
  done
  a_wall=$(printf '%s\n' "${aw[@]}" | median)
  a_cpu=$(printf '%s\n' "${ac[@]}" | median)
  b_wall=$(printf '%s\n' "${bw[@]}" | median)
  b_cpu=$(printf '%s\n' "${bc[@]}" | median)
  r_wall=$(printf '%s\n' "${rw[@]}" | median)
  r_cpu=$(printf '%s\n' "${rc[@]}" | median)
}

# ratio A B: A / B with two decimals ("-" when B is 0).
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b == 0) print "-"; else printf "%.2f", a / b }'; }

# verdict VALUE LIMIT: "met" when VALUE <= LIMIT, else "MISSED".
verdict() { awk -v a="$1" -v b="$2" 'BEGIN { print (a != "-" && a != "" && a <= b) ? "met" : "MISSED" }'; }

max() { awk -v a="$1" -v b="$2" 'BEGIN { print (a + 0 > b + 0) ? a : b }'; }

mb() { awk -v a="$1" 'BEGIN { printf "%.1f", a / 1e6 }'; }

# MiB of peak memory above a file of "$2" bytes, for a peak of "$1" kB.
above() { awk -v k="$1" -v s="$2" 'BEGIN { printf "%.1f", (k * 1024 - s) / 1048576 }'; }

# Checks that the summary line says the files converted.
expect_converted() {
  "$cli" "${jobs[@]}" --recursive --output "$work/check.R" "$2" 2>"$work/err.txt"
  if ! grep -q "^$1 of .* files converted" "$work/err.txt"; then
    echo "compare.sh: expected $1 converted files:" >&2
    cat "$work/err.txt" >&2
    exit 1
  fi
  script=$(stat -c %s "$work/check.R")
  rm -f "$work/check.R"
}

load() { cut -d' ' -f1-3 /proc/loadavg; }

echo "Quillfern whole-run benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "machine: $(nproc) cores, $(free -h | awk '/^Mem:/ { print $2 }') memory," \
  "load average $(load) at the start"
echo "quillfern-cli ${jobs[*]:-(one thread per core)} from $build ($build_type build)"
echo "medians of $runs runs of each program, run in turn; wall = elapsed seconds," \
  "cpu = user + system seconds; ratio = median of the ratios of each pair;" \
  "peak = maximum resident set above the largest case file"
[ "$scale" = 1 ] || echo "SCALE=$scale: every size divided by $scale"
echo

# ------------------------------------------- (a) a tree of 10,000 files

files=$((10000 / scale))
"$gen" tree --files "$files" --per-folder 100 --seed 1 --output "$work/tree"
input=$(find "$work/tree" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')
largest=$(find "$work/tree" -type f -printf '%s\n' | sort -n | tail -1)
expect_converted "$files" "$work/tree"
a=("$cli" "${jobs[@]}" --recursive --output "$work/tree.R" "$work/tree")
b=("$floor" "$script" "$work/floor.out" "$work/tree")
pair
rm -f "$work/tree.R" "$work/floor.out"
tree_ratio=$r_wall tree_above=$(above "$a_rss" "$largest")

echo "(a) folder tree of $files ordinary case files: $(mb "$input") MB read, script $(mb "$script") MB"
printf '    %-26s %8s %8s\n' "" "wall s" "cpu s"
printf '    %-26s %8s %8s\n' "quillfern-cli --recursive" "$a_wall" "$a_cpu"
printf '    %-26s %8s %8s\n' "I/O floor" "$b_wall" "$b_cpu"
printf '    %-26s %7sx %7sx   goal <= 1.25x wall: %s\n' "ratio to the floor" \
  "$r_wall" "$r_cpu" "$(verdict "$r_wall" 1.25)"
echo "    peak memory $((a_rss / 1024)) MiB, $tree_above MiB above the largest case file" \
  "($((largest / 1024)) KiB): goal <= 16 MiB: $(verdict "$tree_above" 16)"
echo

# --------------------------------------- (b) and (c): one case, 1x 2x 4x

# one_case LABEL KIND GOAL: generates and times the case at 1x, 2x, 4x;
# GOAL is the ratio to the floor the 1x case must stay within.
one_case() {
  local label=$1 kind=$2 goal=$3 k size prev_wall="" prev_cpu="" dw dc worst_wall=0 worst_cpu=0 worst_above=0 up
  echo "$label"
  printf '    %-4s %7s %8s %8s %8s %7s %8s %8s %7s %8s %8s %9s\n' size "case MB" "script MB" \
    "wall s" "floor s" "ratio" "cpu s" "floor s" "ratio" "x wall" "x cpu" "peak+ MiB"
  for k in 1 2 4; do
    mkdir -p "$work/$kind$k"
    "$gen" "$kind" $("$kind"_args $k) --seed 1 --output "$work/$kind$k/case.kvr"
    size=$(stat -c %s "$work/$kind$k/case.kvr")
    expect_converted 1 "$work/$kind$k"
    a=("$cli" "${jobs[@]}" --output "$work/$kind$k.R" "$work/$kind$k")
    b=("$floor" "$script" "$work/floor.out" "$work/$kind$k")
    pair
    rm -rf "$work/$kind$k.R" "$work/$kind$k" "$work/floor.out"
    dw=-; dc=-
    if [ -n "$prev_wall" ]; then
      dw=$(ratio "$a_wall" "$prev_wall"); dc=$(ratio "$a_cpu" "$prev_cpu")
      worst_wall=$(max "$worst_wall" "$dw"); worst_cpu=$(max "$worst_cpu" "$dc")
    fi
    up=$(above "$a_rss" "$size")
    worst_above=$(max "$worst_above" "$up")
    printf '    %-4s %7s %8s %8s %8s %6sx %8s %8s %6sx %8s %8s %9s\n' "${k}x" "$(mb "$size")" \
      "$(mb "$script")" "$a_wall" "$b_wall" "$r_wall" "$a_cpu" "$b_cpu" "$r_cpu" "$dw" "$dc" "$up"
    [ "$k" != 1 ] || one_ratio=$r_wall
    prev_wall=$a_wall prev_cpu=$a_cpu
  done
  echo "    goal: 1x within ${goal}x the floor (wall): $(verdict "$one_ratio" "$goal") (${one_ratio}x)"
  echo "    goal: each doubling <= 2.1x the time: wall $(verdict "$worst_wall" 2.1) (worst ${worst_wall}x)," \
    "cpu $(verdict "$worst_cpu" 2.1) (worst ${worst_cpu}x)"
  echo "    goal: peak memory <= 16 MiB above the case file: $(verdict "$worst_above" 16) (worst $worst_above MiB)"
}

ordinary_args() { echo --persons $((100000 * $1 / scale)) --relations $((100000 * $1 / scale)) --pedigrees 10; }
dvi_args() { echo --families $((10000 * $1 / scale)) --family-size 10; }

one_case "(b) one ordinary case: $((100000 / scale)) persons, $((100000 / scale)) relations, 10 pedigrees, times 1, 2, 4" ordinary 2.5
echo
one_case "(c) one DVI case: $((10000 / scale)) families of 10 persons, times 1, 2, 4" dvi 2
echo

echo "load average $(load) at the end"
