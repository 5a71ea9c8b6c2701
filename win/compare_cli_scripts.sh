#!/bin/sh
# Converts one folder with the Linux quillfern-cli and with quillfern-cli.exe
# under Wine and compares the two command scripts byte for byte.
#   compare_cli_scripts.sh LINUX_CLI WORK FOLDER [OPTION...] -- RUNNER...
# RUNNER... runs quillfern-cli.exe (Wine and its arguments, then the .exe).
# Wine shows the Linux file system as drive Z:, so the folder /x/y is Z:\x\y
# there, and where the Linux script names /x/y in a mainDir line, the
# Windows one must name Z:/x/y: the Windows path written with "/". Every
# other byte must be the same. The .exe writes once to a file and once to
# standard output, which must carry the same bytes.
set -eu
linux_cli=$1
work=$2
folder=$(cd "$3" && pwd)
shift 3
options=""
while [ "$1" != "--" ]; do
  options="$options $1"
  shift
done
shift

windows_path() {
  printf 'Z:%s' "$1" | tr / '\\'
}

rm -rf "$work"
mkdir -p "$work"
# shellcheck disable=SC2086
"$linux_cli" $options --output "$work/linux.R" "$folder"
# shellcheck disable=SC2086
"$@" $options --output "$(windows_path "$work")\\windows.R" \
  "$(windows_path "$folder")"
# shellcheck disable=SC2086
"$@" $options "$(windows_path "$folder")" >"$work/stdout.R"

sed 's|^mainDir <- "/|mainDir <- "Z:/|' "$work/linux.R" >"$work/expected.R"
status=0
if ! cmp "$work/expected.R" "$work/windows.R"; then
  diff -u "$work/expected.R" "$work/windows.R" | head -40 || true
  status=1
fi
if ! cmp "$work/windows.R" "$work/stdout.R"; then
  echo "standard output differs from the written script"
  status=1
fi
if ! grep -q '^mainDir <- "Z:/' "$work/windows.R"; then
  echo "no case converted: nothing was compared"
  status=1
fi
[ "$status" -eq 0 ] && echo "same script: $folder$options"
exit "$status"
