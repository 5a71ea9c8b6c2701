#!/usr/bin/env bash
# Times drawing in real R with the tests' stand-in Kestrova package
# (tests/r/Kestrova, installed into a library of the benchmark's own):
#   (a) a folder of generated typical cases (about 1,000 pictures) drawn
#       by quillfern-cli --draw --redraw on 1 and on up to N R processes,
#       and the same script sourced plainly in Rscript, in turn, RUNS times
#       each;
#   (b) a second run on that unchanged folder;
#   (c) a run on an unchanged folder of about 10,000 pictures (drawn once
#       first), with --rscript naming a program that only tells where R's
#       packages are (what tells whether a picture is current) and fails
#       anything else, so that the run fails should it need to draw;
#   (d) the default (no --jobs) against --jobs 1, in pairs, RUNS pairs
#       each, on folders of about 10, 57, 100 and 350 pictures and on (a)'s;
#   (e) the time left that a --verbose run of (a)'s folder tells once 10%
#       of its pictures have started, against the time it then took;
# with pictures per second, the ratios the goals speak of, and the peak
# memory (GNU time's largest process: quillfern-cli or one R process).
#
# Environment: BUILD_DIR (default build; an optimized build), RUNS (default
# 3; medians count), JOBS (N; default nproc), FILES (case files of (a);
# default 250), BIG_FILES (case files of (c); default 2500), BENCH_DIR
# (where the generated files go; default a new folder in TMPDIR, removed
# at the end).
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${RUNS:-3}
build=${BUILD_DIR:-build}
n=${JOBS:-$(nproc)}
files=${FILES:-250}
big_files=${BIG_FILES:-2500}

for program in /usr/bin/time Rscript; do
  if ! command -v "$program" >/dev/null; then
    echo "draw_bench.sh: $program is missing; run scripts/setup first" >&2
    exit 1
  fi
done
cmake --build "$build" --target quillfern-cli quillfern-casegen >/dev/null
cli=$(cd "$build" && pwd)/cli/quillfern-cli
gen=$(cd "$build" && pwd)/bench/quillfern-casegen

if [ -n "${BENCH_DIR:-}" ]; then
  mkdir -p "$BENCH_DIR"
  work=$(cd "$BENCH_DIR" && pwd)/quillfern-draw-bench.$$
  mkdir "$work"
else
  work=$(mktemp -d "${TMPDIR:-/tmp}/quillfern-draw-bench.XXXXXX")
fi
trap 'rm -rf "$work"' EXIT

sh tests/r/install_stand_in.sh tests/r/Kestrova "$work/r-library" >/dev/null 2>&1
export R_LIBS="$work/r-library" R_LIBS_USER=/nonexistent

# Runs "$@" under GNU time; prints "wall-seconds peak-kilobytes
# cpu-seconds" (cpu: user and system time of the program and all its
# children, the steadier figure on a shared machine).
timed() {
  /usr/bin/time -f '%e %M %U %S' -o "$work/time" "$@" >"$work/out" 2>&1 ||
    { echo "draw_bench.sh: failed: $*" >&2; cat "$work/out" >&2; exit 1; }
  awk '{ printf "%s %s %.2f\n", $1, $2, $3 + $4 }' "$work/time"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

"$gen" tree --files "$files" --per-folder 50 --output "$work/cases" >/dev/null
script="$work/Rcommands.R"
"$cli" --draw --recursive --jobs "$n" --output "$script" "$work/cases" \
  >"$work/out" 2>&1
pictures=$(sed -n 's/^[0-9]* of \([0-9]*\) pictures\{0,1\} drawn.*/\1/p' "$work/out")
echo "(a) $files case files, $pictures pictures; $n processes against 1; $runs runs each"
if [ "${PAIRS_ONLY:-}" != 1 ]; then

# The one R process of the 1-process runs is timed on its own, so that the
# program's share (conversion, fingerprints, report, the keeper) can be
# told from R's, whatever the load does to the totals.
rscript=$(command -v Rscript)
# Only the drawing is timed: the run also asks R once where its packages
# are (Rscript -e), which is not the drawing's R.
cat >"$work/timed-rscript" <<EOF
#!/bin/sh
[ "\$1" = -e ] && exec '$rscript' "\$@"
exec /usr/bin/time -a -f '%U %S' -o '$work/r-of-one' '$rscript' "\$@"
EOF
chmod +x "$work/timed-rscript"

: >"$work/one" && : >"$work/many" && : >"$work/plain" && : >"$work/same"
: >"$work/r-of-one"
for run in $(seq "$runs"); do
  timed "$cli" --draw --redraw --recursive --jobs 1 \
    --rscript "$work/timed-rscript" --output "$script" \
    "$work/cases" >>"$work/one"
  timed "$cli" --draw --redraw --recursive --jobs "$n" --output "$script" \
    "$work/cases" >>"$work/many"
  timed "$cli" --draw --recursive --jobs "$n" --output "$script" \
    "$work/cases" >>"$work/same"
  # Last: R's own pictures carry no fingerprint, so the next run draws all.
  timed Rscript -e "source('$script')" >>"$work/plain"
done
for what in one many plain same; do
  eval "${what}_s=\$(cut -d' ' -f1 <\"\$work/$what\" | median)"
  eval "${what}_kb=\$(cut -d' ' -f2 <\"\$work/$what\" | sort -n | tail -1)"
  eval "${what}_cpu=\$(cut -d' ' -f3 <\"\$work/$what\" | median)"
done
echo "  1 process:        ${one_s} s (cpu ${one_cpu} s), $(ratio "$pictures" "$one_s") pictures/s, peak ${one_kb} KB"
echo "  up to $n processes: ${many_s} s (cpu ${many_cpu} s), $(ratio "$pictures" "$many_s") pictures/s, peak ${many_kb} KB per process"
echo "  plain Rscript:    ${plain_s} s (cpu ${plain_cpu} s), peak ${plain_kb} KB"
echo "  speed-up with $n: $(ratio "$one_s" "$many_s")x (goal >= $(awk -v n="$n" 'BEGIN { print 0.9 * n }')x)"
echo "  1 process against plain sourcing: $(ratio "$one_s" "$plain_s")x wall, $(ratio "$one_cpu" "$plain_cpu")x cpu (goal <= 1.1x)"
# Per run: the program's own cpu is its total less its R process's.
own_cpu=$(paste -d' ' "$work/one" "$work/r-of-one" |
  awk '{ printf "%.2f\n", $3 - $4 - $5 }' | median)
r_cpu=$(awk '{ printf "%.2f\n", $1 + $2 }' "$work/r-of-one" | median)
echo "    of which R ${r_cpu} s cpu ($(ratio "$r_cpu" "$plain_cpu")x plain), the program itself ${own_cpu} s cpu ($(ratio "$own_cpu" "$plain_cpu")x plain)"
echo "(b) unchanged folder of $pictures pictures: ${same_s} s (cpu ${same_cpu} s), peak ${same_kb} KB"

"$gen" tree --files "$big_files" --per-folder 100 --output "$work/big" >/dev/null
"$cli" --draw --recursive --jobs "$n" --output "$work/big.R" "$work/big" \
  >"$work/out" 2>&1
big=$(sed -n 's/^[0-9]* of \([0-9]*\) pictures\{0,1\} drawn.*/\1/p' "$work/out")
cat >"$work/no-drawing-rscript" <<EOF
#!/bin/sh
[ "\$1" = -e ] && exec '$rscript' "\$@"
echo "no R for drawing in (c)" >&2
exit 1
EOF
chmod +x "$work/no-drawing-rscript"
: >"$work/big-same"
for run in $(seq "$runs"); do
  timed "$cli" --draw --recursive --rscript "$work/no-drawing-rscript" \
    --output "$work/big.R" "$work/big" >>"$work/big-same"
done
big_s=$(cut -d' ' -f1 <"$work/big-same" | median)
big_kb=$(cut -d' ' -f2 <"$work/big-same" | sort -n | tail -1)
big_cpu=$(cut -d' ' -f3 <"$work/big-same" | median)
echo "(c) unchanged folder of $big pictures ($big_files case files), not drawing: ${big_s} s (cpu ${big_cpu} s; goal <= 1 s), peak ${big_kb} KB"
grep 'pictures drawn' "$work/out" || true
fi

# (d) Paired: each default run right after a --jobs 1 run of the same
# folder, so that both see about the same load.
echo "(d) the default against --jobs 1, $runs pairs each (goal: >= 0.95x)"
for size in small:3 s57:15 medium:26 m350:90 large:; do
  name=${size%%:*}
  count=${size#*:}
  folder="$work/cases"
  if [ -n "$count" ]; then
    folder="$work/$name"
    "$gen" tree --files "$count" --per-folder 50 --output "$folder" >/dev/null
  fi
  : >"$work/pair-one" && : >"$work/pair-default"
  for run in $(seq "$runs"); do
    timed "$cli" --draw --redraw --recursive --jobs 1 \
      --output "$work/pair.R" "$folder" >>"$work/pair-one"
    timed "$cli" --draw --redraw --recursive \
      --output "$work/pair.R" "$folder" >>"$work/pair-default"
  done
  drawn=$(sed -n 's/^[0-9]* of \([0-9]*\) pictures\{0,1\} drawn.*/\1/p' "$work/out")
  pair_one=$(cut -d' ' -f1 <"$work/pair-one" | median)
  pair_default=$(cut -d' ' -f1 <"$work/pair-default" | median)
  echo "  $drawn pictures: --jobs 1 ${pair_one} s, default ${pair_default} s: $(ratio "$pair_one" "$pair_default")x"
done

# (e) Each --verbose line is stamped as it comes; the first that tells the
# time left at 10% of the pictures or more is set against the end.
"$cli" --draw --redraw --recursive --verbose --output "$script" \
  "$work/cases" 2>&1 |
  while IFS= read -r line; do
    printf '%s %s\n' "$(date +%s.%N)" "$line"
  done >"$work/told"
end=$(tail -1 "$work/told" | cut -d' ' -f1)
awk -v end="$end" -v total="$pictures" '
  $2 == "drawing" && $4 == "about" && !seen {
    split($3, count, "/"); started = count[1] + 0
    if (started * 10 < total) next
    seen = 1
    told = $5 + 0; unit = $6
    if (unit == "min") told *= 60
    printf "(e) at %d of %d pictures started, told \"about %s %s left\"; it took %.1f s\n",
      started, total, $5, unit, end - $1
  }
  $2 == "drawing" && $4 == "a" && !seen {
    split($3, count, "/"); started = count[1] + 0
    if (started * 10 < total) next
    seen = 1
    printf "(e) at %d of %d pictures started, told \"a few seconds left\" (under 10 s); it took %.1f s\n",
      started, total, end - $1
  }
  END { if (!seen) print "(e) no time left was told by 10% of the pictures" }
' "$work/told"
