#!/usr/bin/env bash
# The default number of reading threads against --jobs 1 on a folder tree of
# 10,000 typical case files, with the program held to 2, 4, 8, ... of the
# machine's processors (taskset), in pairs: the default and --jobs 1 run in
# turn, and the figure is the median of the ratios of each pair (below 1:
# the default is faster).
#
# Environment: BUILD_DIR (default build; an optimized build), RUNS (pairs per
# figure, default 11), CORES (the processor lists to hold the program to,
# default "0-1 0-3 0-7" plus all processors), FILES (default 10000),
# BENCH_DIR (where the tree is generated; default a new folder in TMPDIR,
# removed at the end).
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${RUNS:-11}
build=${BUILD_DIR:-build}
files=${FILES:-10000}
all=$(($(nproc --all) - 1))
cores=${CORES:-"0-1 0-3 0-7 0-$all"}
cmake --build "$build" --target quillfern-cli quillfern-casegen >/dev/null
cli=$(cd "$build" && pwd)/cli/quillfern-cli
gen=$(cd "$build" && pwd)/bench/quillfern-casegen

if [ -n "${BENCH_DIR:-}" ]; then
  mkdir -p "$BENCH_DIR"
  work=$(cd "$BENCH_DIR" && pwd)/quillfern-jobs.$$
  mkdir "$work"
else
  work=$(mktemp -d "${TMPDIR:-/tmp}/quillfern-jobs.XXXXXX")
fi
trap 'rm -rf "$work"' EXIT
"$gen" tree --files "$files" --per-folder 100 --seed 1 --output "$work/tree"

# Microseconds of one run of the program held to "$list".
once() {
  local list=$1 start end
  shift
  start=$(date +%s%N)
  taskset -c "$list" "$cli" "$@" --recursive --output "$work/tree.R" "$work/tree" \
    >/dev/null 2>&1
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
}

median() {
  sort -g | awk '{ v[NR] = $1 }
    END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

echo "default against --jobs 1, $files files, medians of $runs pairs," \
  "load average $(cut -d' ' -f1-3 /proc/loadavg) at the start"
printf '%-12s %10s %12s %14s %8s\n' processors "default s" "--jobs 1 s" "default/jobs1" worst
for list in $cores; do
  count=$(taskset -c "$list" nproc)
  once "$list" >/dev/null
  once "$list" --jobs 1 >/dev/null
  d=() o=() r=()
  for ((i = 0; i < runs; i++)); do
    x=$(once "$list")
    y=$(once "$list" --jobs 1)
    d+=("$x") o+=("$y")
    r+=("$(awk -v a="$x" -v b="$y" 'BEGIN { printf "%.3f", a / b }')")
  done
  printf '%-12s %10.3f %12.3f %13.2fx %7.2fx\n' "$count ($list)" \
    "$(printf '%s\n' "${d[@]}" | median | awk '{ print $1 / 1e6 }')" \
    "$(printf '%s\n' "${o[@]}" | median | awk '{ print $1 / 1e6 }')" \
    "$(printf '%s\n' "${r[@]}" | median)" \
    "$(printf '%s\n' "${r[@]}" | sort -g | tail -1)"
done
