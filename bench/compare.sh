#!/usr/bin/env bash
# Times whole runs of quillfern-cli on generated case files and prints every
# figure beside its baseline, measured in the same run:
#   (a) a folder tree of 10,000 typical ordinary case files, against the copy
#       floor: find + cat reading the same files and writing a file as large
#       as the command script; and the memory that 7,500 more files cost;
#   (b) one ordinary case of 100,000 persons, 100,000 relations and 10
#       pedigrees, at 1x, 2x and 4x: time per doubling, peak memory;
#   (c) one DVI case of 10,000 families of 10 persons, at 1x, 2x and 4x.
# Run scripts/setup first (it installs GNU time and builds ./build); this
# script rebuilds the two programs it needs if they are out of date.
#
# Environment: BUILD_DIR (the build to measure; default build, which
# scripts/setup configures as RelWithDebInfo; it must be an optimized build),
# RUNS (runs per figure, best one counts; default 3),
# SCALE (divides every size, for a quick try; default 1),
# BENCH_DIR (where the generated files go; default a new folder in TMPDIR,
# removed at the end; about 600 MB are needed).
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${RUNS:-3}
scale=${SCALE:-1}
build=${BUILD_DIR:-build}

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
cmake --build "$build" --target quillfern-cli quillfern-casegen >/dev/null
cli=$(cd "$build" && pwd)/cli/quillfern-cli
gen=$(cd "$build" && pwd)/bench/quillfern-casegen

if [ -n "${BENCH_DIR:-}" ]; then
  mkdir -p "$BENCH_DIR"
  work=$(cd "$BENCH_DIR" && pwd)/quillfern-bench.$$
  mkdir "$work"
else
  work=$(mktemp -d "${TMPDIR:-/tmp}/quillfern-bench.XXXXXX")
fi
trap 'rm -rf "$work"' EXIT

# ---------------------------------------------------------------- helpers

# measure CMD...: runs CMD $runs times; sets wall and cpu (seconds, the best
# run of each) and rss (kB, the largest of all runs).
measure() {
  local best_wall="" best_cpu="" max_rss=0 r t0 t1 w c m
  for ((r = 0; r < runs; r++)); do
    t0=$(date +%s%N)
    if ! /usr/bin/time -v -o "$work/time.txt" "$@" >/dev/null 2>"$work/err.txt"; then
      echo "compare.sh: failed: $*" >&2
      cat "$work/err.txt" >&2
      exit 1
    fi
    t1=$(date +%s%N)
    w=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", (b - a) / 1e9 }')
    c=$(awk -F': ' '/User time|System time/ { s += $2 } END { printf "%.3f", s }' "$work/time.txt")
    m=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")
    if [ -z "$best_wall" ] || awk -v a="$w" -v b="$best_wall" 'BEGIN { exit !(a < b) }'; then best_wall=$w; fi
    if [ -z "$best_cpu" ] || awk -v a="$c" -v b="$best_cpu" 'BEGIN { exit !(a < b) }'; then best_cpu=$c; fi
    if ((m > max_rss)); then max_rss=$m; fi
  done
  wall=$best_wall cpu=$best_cpu rss=$max_rss
}

# ratio A B: A / B with two decimals ("-" when B is 0).
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b == 0) print "-"; else printf "%.2f", a / b }'; }

# verdict VALUE LIMIT: "met" when VALUE <= LIMIT, else "MISSED".
verdict() { awk -v a="$1" -v b="$2" 'BEGIN { print (a != "-" && a <= b) ? "met" : "MISSED" }'; }

max() { awk -v a="$1" -v b="$2" 'BEGIN { print (a + 0 > b + 0) ? a : b }'; }

mb() { awk -v a="$1" 'BEGIN { printf "%.1f", a / 1e6 }'; }

# Bytes of the statements in a script: the script less its carriage returns
# (the header, preambles and plot blocks, a few hundred bytes, stay in).
statement_bytes() {
  local size crs
  size=$(stat -c %s "$1")
  crs=$(tr -cd '\r' <"$1" | wc -c)
  echo $((size - crs))
}

# Checks that the summary line says the case converted.
expect_converted() {
  if ! grep -q "^$1 of .* files converted" "$work/err.txt"; then
    echo "compare.sh: expected $1 converted files:" >&2
    cat "$work/err.txt" >&2
    exit 1
  fi
}

load() { cut -d' ' -f1-3 /proc/loadavg; }

echo "Quillfern whole-run benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "machine: $(nproc) cores, $(free -h | awk '/^Mem:/ { print $2 }') memory," \
  "load average $(load) at the start"
echo "quillfern-cli from $build ($build_type build)"
echo "best of $runs runs; wall = elapsed seconds, cpu = user + system seconds;" \
  "peak memory = maximum resident set"
[ "$scale" = 1 ] || echo "SCALE=$scale: every size divided by $scale"
echo

# ------------------------------------------- (a) a tree of 10,000 files

files=$((10000 / scale))
small=$((files / 4))
"$gen" tree --files "$files" --per-folder 100 --seed 1 --output "$work/tree"
"$gen" tree --files "$small" --per-folder 100 --seed 1 --output "$work/tree-small"
input=$(find "$work/tree" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')

measure "$cli" --recursive --output "$work/tree.R" "$work/tree"
expect_converted "$files"
a_wall=$wall a_cpu=$cpu a_rss=$rss
script=$(stat -c %s "$work/tree.R")

# The copy floor: list the tree, read every file, and write as many bytes as
# the script has (the files themselves, then zeros to make up the size, or
# the first bytes of the files when the script is the smaller).
cat >"$work/floor.sh" <<'EOF'
set -eo pipefail
if (( $3 >= $4 )); then
  find "$1" -type f -print0 | xargs -0 cat >"$2"
  head -c $(( $3 - $4 )) /dev/zero >>"$2"
else
  find "$1" -type f -print0 | xargs -0 cat | { head -c "$3" >"$2"; cat >/dev/null; }
fi
EOF
measure bash "$work/floor.sh" "$work/tree" "$work/floor.out" "$script" "$input"
f_wall=$wall f_cpu=$cpu
[ "$(stat -c %s "$work/floor.out")" = "$script" ] || { echo "compare.sh: copy floor wrote the wrong size" >&2; exit 1; }
rm -f "$work/floor.out"

measure "$cli" --recursive --output "$work/tree-small.R" "$work/tree-small"
expect_converted "$small"
s_rss=$rss
rm -f "$work/tree.R" "$work/tree-small.R"

# What the extra files' names take in the list of names: the paths plus,
# per name, a string object (32 bytes), a vector slot's share and the heap
# block's header (about 64 bytes in all).
names=$(find "$work/tree" -type f | awk '{ s += length($0) + 1 } END { print s }')
names_small=$(find "$work/tree-small" -type f | awk '{ s += length($0) + 1 } END { print s }')
extra=$((files - small))
name_cost=$(((names - names_small) / extra + 64))
growth=$(awk -v a="$a_rss" -v b="$s_rss" -v n="$extra" 'BEGIN { printf "%d", (a - b) * 1024 / n }')

echo "(a) folder tree of $files ordinary case files: $(mb "$input") MB read, script $(mb "$script") MB"
printf '    %-34s %8s %8s\n' "" "wall s" "cpu s"
printf '    %-34s %8s %8s\n' "quillfern-cli --recursive" "$a_wall" "$a_cpu"
printf '    %-34s %8s %8s\n' "copy floor (find, cat, write)" "$f_wall" "$f_cpu"
a_ratio_wall=$(ratio "$a_wall" "$f_wall")
a_ratio_cpu=$(ratio "$a_cpu" "$f_cpu")
printf '    %-34s %7sx %7sx   goal <= 2x: wall %s, cpu %s\n' "ratio to the copy floor" \
  "$a_ratio_wall" "$a_ratio_cpu" "$(verdict "$a_ratio_wall" 2)" "$(verdict "$a_ratio_cpu" 2)"
echo "    peak memory: $((a_rss / 1024)) MB with $files files, $((s_rss / 1024)) MB with $small files:"
echo "    $growth bytes per extra file, against about $name_cost bytes for its name in the list of names"
echo "    goal: no growth beyond the list of names (within 2x of it): $(verdict "$growth" $((2 * name_cost)))"
echo

# --------------------------------------- (b) and (c): one case, 1x 2x 4x

# one_case LABEL KIND ARGS...: generates and times the case at 1x, 2x, 4x.
one_case() {
  local label=$1 kind=$2 k size stmt prev_wall="" prev_cpu="" rw rc mem_ratio
  shift 2
  echo "$label"
  printf '    %-5s %9s %13s %8s %8s %9s %9s %11s %8s\n' size "case MB" "statements MB" \
    "wall s" "cpu s" "x wall" "x cpu" "peak MB" "x input"
  for k in 1 2 4; do
    mkdir -p "$work/$kind$k"
    "$gen" "$kind" $("$kind"_args $k) --seed 1 --output "$work/$kind$k/case.kvr"
    measure "$cli" --output "$work/$kind$k.R" "$work/$kind$k"
    expect_converted 1
    size=$(stat -c %s "$work/$kind$k/case.kvr")
    stmt=$(statement_bytes "$work/$kind$k.R")
    rm -rf "$work/$kind$k.R" "$work/$kind$k"
    rw=-; rc=-
    if [ -n "$prev_wall" ]; then rw=$(ratio "$wall" "$prev_wall"); rc=$(ratio "$cpu" "$prev_cpu"); fi
    mem_ratio=$(ratio "$((rss * 1024))" "$((size + stmt))")
    printf '    %-5s %9s %13s %8s %8s %9s %9s %11s %7sx\n' "${k}x" "$(mb "$size")" "$(mb "$stmt")" \
      "$wall" "$cpu" "$rw" "$rc" "$((rss / 1024))" "$mem_ratio"
    printf -v "${kind}_wall_$k" %s "$wall"
    printf -v "${kind}_cpu_$k" %s "$cpu"
    printf -v "${kind}_mem_$k" %s "$mem_ratio"
    prev_wall=$wall prev_cpu=$cpu
  done
}

ordinary_args() { echo --persons $((100000 * $1 / scale)) --relations $((100000 * $1 / scale)) --pedigrees 10; }
dvi_args() { echo --families $((10000 * $1 / scale)) --family-size 10; }

# goals KIND: the doubling and memory verdicts of one case kind.
goals() {
  local kind=$1 w1 w2 w4 c1 c2 c4 m1 m2 m4 worst_wall worst_cpu worst_mem
  w1=${kind}_wall_1 w2=${kind}_wall_2 w4=${kind}_wall_4
  c1=${kind}_cpu_1 c2=${kind}_cpu_2 c4=${kind}_cpu_4
  m1=${kind}_mem_1 m2=${kind}_mem_2 m4=${kind}_mem_4
  worst_wall=$(max "$(ratio "${!w2}" "${!w1}")" "$(ratio "${!w4}" "${!w2}")")
  worst_cpu=$(max "$(ratio "${!c2}" "${!c1}")" "$(ratio "${!c4}" "${!c2}")")
  worst_mem=$(max "${!m1}" "$(max "${!m2}" "${!m4}")")
  echo "    goal: each doubling <= 2.2x the time: wall $(verdict "$worst_wall" 2.2) (worst ${worst_wall}x)," \
    "cpu $(verdict "$worst_cpu" 2.2) (worst ${worst_cpu}x)"
  echo "    goal: peak memory <= 3x case file + statements: $(verdict "$worst_mem" 3) (worst ${worst_mem}x)"
}

one_case "(b) one ordinary case: $((100000 / scale)) persons, $((100000 / scale)) relations, 10 pedigrees, times 1, 2, 4" ordinary
goals ordinary
echo "    goal: 1x converts in under 0.5 s: wall $(verdict "$ordinary_wall_1" 0.5) ($ordinary_wall_1 s)," \
  "cpu $(verdict "$ordinary_cpu_1" 0.5) ($ordinary_cpu_1 s)"
echo

one_case "(c) one DVI case: $((10000 / scale)) families of 10 persons, times 1, 2, 4" dvi
goals dvi
echo

echo "load average $(load) at the end"
