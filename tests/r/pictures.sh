#!/bin/sh
# Runs pictures.R. Where R is not installed the test is reported as
# skipped (exit status 77), never as passed.
if ! command -v Rscript >/dev/null 2>&1; then
  echo "Rscript not found: the R tests are skipped"
  exit 77
fi
exec Rscript "$(dirname "$0")/pictures.R" "$@"
