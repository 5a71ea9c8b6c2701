#!/usr/bin/env bash
# What one typical picture costs at screen and print quality, through the
# drawing driver and in plain R (bench/picture_time.R), with the tests'
# stand-in Kestrova package. Environment: PICTURES (default 40), RUNS
# (default 7), WORK (where the files go; default a new folder in TMPDIR,
# removed at the end).
set -euo pipefail
cd "$(dirname "$0")/.."
work=${WORK:-$(mktemp -d "${TMPDIR:-/tmp}/quillfern-picture-time.XXXXXX")}
exec Rscript bench/picture_time.R --package tests/r/Kestrova \
  --driver driver/draw_driver.R --keep-going batch/keep_going.R \
  --work "$work" --pictures "${PICTURES:-40}" --runs "${RUNS:-7}"
