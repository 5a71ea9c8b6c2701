#!/bin/sh
# The first command (scripts/run-examples) configures without the tests and
# builds only the command line and the dialog. Checks that such a build
# folder configures with neither GoogleTest nor Google Benchmark to be
# found, and that its build is at most half of the whole one's:
#   lean_build.sh SOURCE-DIR FULL-BUILD-DIR WORK-DIR
set -eu
source=$1 full=$2 work=$3
rm -rf "$work"
if ! cmake -S "$source" -B "$work" -G Ninja -DBUILD_TESTING=OFF \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >"$work.log" 2>&1; then
  cat "$work.log"
  echo "lean_build.sh: the build without tests does not configure without GoogleTest"
  exit 1
fi
lean=$(ninja -C "$work" -t commands quillfern-cli quillfern | wc -l)
whole=$(ninja -C "$full" -t commands all | wc -l)
echo "lean_build.sh: $lean build commands for the two programs, $whole for everything"
if [ $((lean * 2)) -gt "$whole" ]; then
  echo "lean_build.sh: the first command's build is more than half of the whole"
  exit 1
fi
rm -rf "$work" "$work.log"
