#!/usr/bin/env bash
# Checks the goals of pictures sized to their pedigrees (bench/label_fit.R)
# with this build's quillfern-cli and the tests' stand-in Kestrova package.
# Environment: BUILD_DIR (default build), RUNS (default 3), WORK (where the
# generated files go; default a new folder in TMPDIR, removed at the end).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
cmake --build "$build" --target quillfern-cli >/dev/null
work=${WORK:-$(mktemp -d "${TMPDIR:-/tmp}/quillfern-label-fit.XXXXXX")}
exec Rscript bench/label_fit.R --cli "$(cd "$build" && pwd)/cli/quillfern-cli" \
  --package tests/r/Kestrova --work "$work" --runs "${RUNS:-3}" \
  --typical examples/cases --typical tests/r/cases/ordinary \
  --typical tests/r/cases/dvi --typical tests/r/cases/dvi-apart \
  --typical tests/r/cases/names --typical tests/r/cases/nested \
  --typical tests/r/cases/refusals
