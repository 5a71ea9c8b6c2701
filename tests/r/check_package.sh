#!/bin/sh
# Builds the R package with scripts/r-package and checks it as CRAN would,
# offline, running its testthat tests against quillfern-cli:
#   check_package.sh --cli QUILLFERN-CLI --build BUILD-DIR
# Fails on any ERROR or WARNING of R CMD check and on any failed test; the
# NOTEs are listed (the developer guide says why each is there). Where R is not
# installed the test is reported as skipped (exit status 77).
set -eu
while [ $# -gt 0 ]; do
  case $1 in
    --cli) cli=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    *) echo "check_package.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
if ! command -v R >/dev/null 2>&1; then
  echo "R not found: the R package is not checked"
  exit 77
fi
root=$(cd "$(dirname "$0")/../.." && pwd)
version=$(sed -n 's/^project(Quillfern VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")

# The core is compiled once, by R CMD check (R CMD build compiles nothing:
# the vignette is made without running its code); a compiler cache makes
# that cheap when little changed. It is compiled with the warnings CRAN
# asks for, any of which fails the check, and without
# R's default debug information, which takes time and makes the library
# large enough for a NOTE of its own (see the developer guide).
makevars=$build/rpkg/Makevars.user
mkdir -p "$build/rpkg"
compiler=$(R CMD config CXX20)
if command -v ccache >/dev/null 2>&1; then
  compiler="ccache $compiler"
  export CCACHE_NOHASHDIR=true
fi
printf 'CXX20 = %s\nCXX20FLAGS = -O2 -Wall -pedantic\n' "$compiler" > "$makevars"
export R_MAKEVARS_USER="$makevars"
export MAKEFLAGS=-j2 LC_ALL=C.UTF-8

"$root/scripts/r-package" "$build"
check=$build/rpkg/check
rm -rf "$check"
mkdir -p "$check"
cd "$check"
status=0
QUILLFERN_CLI=$cli _R_CHECK_CRAN_INCOMING_REMOTE_=false \
  _R_CHECK_SYSTEM_CLOCK_=0 \
  R CMD check --as-cran --no-manual "$build/quillfern_$version.tar.gz" ||
  status=$?
log=quillfern.Rcheck/00check.log
for out in quillfern.Rcheck/tests/testthat.Rout quillfern.Rcheck/tests/testthat.Rout.fail; do
  [ -f "$out" ] && { echo "== $out"; tail -n 40 "$out"; }
done
[ -f "$log" ] || { echo "check_package.sh: R CMD check left no log"; exit 1; }
if [ $status -ne 0 ] || grep -q -E '\.\.\. (ERROR|WARNING)$' "$log"; then
  echo "check_package.sh: R CMD check found errors or warnings:"
  grep -A 20 -E '\.\.\. (ERROR|WARNING)$' "$log"
  exit 1
fi
grep -A 10 -E '\.\.\. NOTE$' "$log" || true
# The comparison with the command line must have run.
if grep -q 'QUILLFERN_CLI does not name' quillfern.Rcheck/tests/testthat.Rout; then
  echo "check_package.sh: the script was not compared with quillfern-cli"
  exit 1
fi
tail -n 1 "$log"
