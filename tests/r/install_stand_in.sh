#!/bin/sh
# Installs the stand-in Kestrova package into a library of its own for the
# drawing-run tests:  install_stand_in.sh PACKAGE-DIR LIBRARY-DIR
# An installation newer than every file of the package is kept, so that
# tests already using the library are not disturbed. Where R is not
# installed the step is reported as skipped (exit status 77).
if ! command -v R >/dev/null 2>&1; then
  echo "R not found: the drawing-run tests are skipped"
  exit 77
fi
installed="$2/Kestrova/DESCRIPTION"
if [ -f "$installed" ] && [ -z "$(find "$1" -newer "$installed")" ]; then
  echo "the stand-in package is installed in $2"
  exit 0
fi
rm -rf "$2" && mkdir -p "$2" || exit 1
exec R CMD INSTALL --no-docs --library="$2" "$1"
