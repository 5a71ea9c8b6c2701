#!/bin/sh
# Installs the stand-in Kestrova package into a library of its own for the
# drawing-run tests:  install_stand_in.sh PACKAGE-DIR LIBRARY-DIR
# Where R is not installed the step is reported as skipped (exit status 77).
if ! command -v R >/dev/null 2>&1; then
  echo "R not found: the drawing-run tests are skipped"
  exit 77
fi
rm -rf "$2" && mkdir -p "$2" || exit 1
exec R CMD INSTALL --no-docs --library="$2" "$1"
