#!/bin/sh
# The setup program under Wine, in a Wine prefix made afresh for it:
#   installer_test.sh WINE PREFIX WORK SETUP GUI_EXE CLI_EXE README \
#     LINUX_CLI EXAMPLES HOLD_FILE VERSION
# 1. a silent first installation: the files, the Start-menu shortcut, the
#    entry in Apps & features, the user's PATH untouched;
# 2. the installed quillfern-cli.exe writes the Linux build's script;
# 3. silent upgrades over an older installation: the files replaced in the
#    folder installed before; with /PATH the folder appended to the user's
#    PATH once, its other entries and its type kept; /NOPATH takes it out;
# 4. a silent uninstallation: nothing of the program is left, and of the
#    PATH just the program's entry;
# 5. a PATH that does not exist yet is made and removed again, and one too
#    long to be read whole, or to take the folder too, is left alone;
# 6. an uninstaller whose original is slow to let go of its own file, as on
#    a busy machine, still removes everything.
set -eu
export LC_ALL=C.UTF-8
here=$(cd "$(dirname "$0")" && pwd)
wine=$1
prefix=$2
work=$3
setup=$4
gui_exe=$5
cli_exe=$6
readme=$7
linux_cli=$8
examples=$9
hold_file=${10}
version=${11}  # the project's, as the uninstall entry must show it

run_under_wine=$here/../cmake/run-under-wine
wineserver="$(dirname "$wine")/wineserver${wine##*wine}"
export WINEPREFIX="$prefix"

install_dir="$prefix/drive_c/Program Files/Quillfern"
shortcut="$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Quillfern.lnk"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillfern'
user_key='HKCU\Software\Quillfern'

w() {
  "$run_under_wine" "$wine" "$prefix" "$@"
}

. "$here/wine_test_checks.sh"

# The values of a registry key, one "NAME  TYPE  DATA" a line, or "no key".
reg_values() {
  if w reg query "$1" >"$work/reg" 2>/dev/null; then
    tr -d '\r' <"$work/reg" | sed -n 's/^    //p'
  else
    echo "no key"
  fi
}

user_path() {
  reg_values 'HKCU\Environment' | grep '^Path ' || echo "no Path"
}

set_user_path() {
  w reg add 'HKCU\Environment' /v Path /t REG_EXPAND_SZ /d "$1" /f >/dev/null
}

install() {
  w "$setup" /S "$@" || fail "setup $* exited with $?"
}

# The uninstaller copies itself away and returns at once, so that the copy
# can delete the original; the copy is done when every Wine process of the
# prefix has ended.
uninstall() {
  w 'C:\Program Files\Quillfern\uninstall.exe' /S ||
    fail "the uninstaller exited with $?"
  uninstalled
}

uninstalled() {
  timeout 300 "$wineserver" -w || fail "Wine did not end"
  if [ -e "$install_dir" ]; then
    fail "the uninstaller left $install_dir: $(ls -A "$install_dir" | tr '\n' ' ')"
  fi
}

# A fresh prefix, once Wine has let go of the last one.
if [ -d "$prefix" ]; then
  "$wineserver" -k 2>/dev/null || true
  timeout 300 "$wineserver" -w || true
fi
rm -rf "$prefix" "$work"
mkdir -p "$work"

set_user_path '%USERPROFILE%\bin;C:\Tools'

echo "== a silent first installation"
install
(cd "$install_dir" && ls) | same "the installed files" "README.txt
quillfern-cli.exe
quillfern.exe
uninstall.exe"
cmp "$gui_exe" "$install_dir/quillfern.exe" || fail "quillfern.exe"
cmp "$cli_exe" "$install_dir/quillfern-cli.exe" || fail "quillfern-cli.exe"
cmp "$readme" "$install_dir/README.txt" || fail "README.txt"

# The link's target (ANSI, in its location block) and its icon (UTF-16, in
# its string data): quillfern.exe and the icon that program carries.
if [ -f "$shortcut" ]; then
  strings -a "$shortcut" | grep -x 'C:\\Program Files\\Quillfern\\quillfern.exe' \
    >/dev/null || fail "the shortcut's target"
  strings -a -e l "$shortcut" | grep 'C:\\Program Files\\Quillfern\\quillfern.exe$' \
    >/dev/null || fail "the shortcut's icon"
else
  fail "no Start-menu shortcut"
fi

# EstimatedSize is the installed programs' and README's size in KiB.
size=0
for f in "$gui_exe" "$cli_exe" "$readme"; do
  size=$((size + ($(wc -c <"$f") + 1023) / 1024))
done
estimated=$(printf '0x%x' "$size")
expected_key="DisplayIcon    REG_SZ    C:\\Program Files\\Quillfern\\quillfern.exe,0
DisplayName    REG_SZ    Quillfern
DisplayVersion    REG_SZ    $version
EstimatedSize    REG_DWORD    $estimated
InstallLocation    REG_SZ    C:\\Program Files\\Quillfern
NoModify    REG_DWORD    0x1
NoRepair    REG_DWORD    0x1
Publisher    REG_SZ    Quillfern
QuietUninstallString    REG_SZ    \"C:\\Program Files\\Quillfern\\uninstall.exe\" /S
UninstallString    REG_SZ    \"C:\\Program Files\\Quillfern\\uninstall.exe\""
reg_values "$uninstall_key" | same "the uninstall entry" "$expected_key"
user_path | same "PATH without /PATH" \
  'Path    REG_EXPAND_SZ    %USERPROFILE%\bin;C:\Tools'

echo "== the installed quillfern-cli.exe"
sh "$here/compare_cli_scripts.sh" "$linux_cli" "$work/cli" "$examples" \
  --recursive -- "$run_under_wine" "$wine" "$prefix" \
  'C:\Program Files\Quillfern\quillfern-cli.exe' ||
  fail "the installed quillfern-cli.exe"

echo "== a silent upgrade with /PATH"
# An older installation: another README and version. /D names another
# folder, but an installed Quillfern is replaced where it is.
echo "older" >"$install_dir/README.txt"
w reg add "$uninstall_key" /v DisplayVersion /d 0.9.0 /f >/dev/null
install /PATH '/D=C:\Elsewhere'
cmp "$readme" "$install_dir/README.txt" || fail "README.txt not replaced"
[ ! -e "$prefix/drive_c/Elsewhere" ] || fail "a second copy in C:\\Elsewhere"
reg_values "$uninstall_key" | same "the upgraded uninstall entry" "$expected_key"
user_path | same "PATH with /PATH" \
  'Path    REG_EXPAND_SZ    %USERPROFILE%\bin;C:\Tools;C:\Program Files\Quillfern'
# Once more, without a word about the PATH: the earlier choice stands, and
# the folder is not appended twice.
install
user_path | same "PATH after a second upgrade" \
  'Path    REG_EXPAND_SZ    %USERPROFILE%\bin;C:\Tools;C:\Program Files\Quillfern'
install /NOPATH
user_path | same "PATH with /NOPATH" \
  'Path    REG_EXPAND_SZ    %USERPROFILE%\bin;C:\Tools'
reg_values "$user_key" | same "no PATH entry to remember" "no key"
install /PATH
# The user has edited the PATH since: the uninstaller must find the entry
# in another place and case, and keep a longer one and an empty one.
set_user_path '%USERPROFILE%\bin;c:\program files\quillfern;C:\Program Files\Quillfern\old;;C:\Tools'

echo "== a silent uninstallation"
uninstall
[ ! -e "$shortcut" ] || fail "the shortcut is left"
left=$(cd "$prefix/drive_c" && find . -iname '*quillfern*')
[ -z "$left" ] || fail "left in drive C: $left"
reg_values "$uninstall_key" | same "the uninstall entry is gone" "no key"
reg_values "$user_key" | same "the user's settings are gone" "no key"
user_path | same "PATH after uninstalling" \
  'Path    REG_EXPAND_SZ    %USERPROFILE%\bin;C:\Program Files\Quillfern\old;;C:\Tools'
# Wine has written its registry out now that it ended. The PATH, checked
# above, keeps the user's own entry below the program's folder.
if grep -i quillfern "$prefix"/*.reg | grep -v '"Path"=str(2):'; then
  fail "the registry names Quillfern still"
fi

echo "== a PATH that is not there yet"
w reg delete 'HKCU\Environment' /v Path /f >/dev/null
install /PATH
user_path | same "a new PATH" \
  'Path    REG_EXPAND_SZ    C:\Program Files\Quillfern'
uninstall
user_path | same "the new PATH removed" "no Path"

# NSIS strings hold 1023 characters: a PATH of about 1000 could be read but
# not be read back with the folder added, one of 1100 not even be read.
for length in 1000 1100; do
  echo "== a PATH of $length characters"
  long='C:\Tools\0'
  i=1
  while [ "${#long}" -lt "$length" ]; do
    long="$long;C:\\Tools\\$i"
    i=$((i + 1))
  done
  set_user_path "$long"
  install /PATH
  user_path | same "a PATH of $length left alone" "Path    REG_EXPAND_SZ    $long"
  reg_values "$user_key" | same "no PATH entry to remember" "no key"
  uninstall
  user_path | same "a PATH of $length after uninstalling" \
    "Path    REG_EXPAND_SZ    $long"
done

echo "== an uninstaller whose original lets go of its file late"
# Another program holds uninstall.exe open as the original does until it
# has ended, and lets go only once the copy has deleted the other files:
# the copy must wait for it rather than leave the folder to a restart.
install
mkfifo "$work/hold-input"
w "$hold_file" 'C:\Program Files\Quillfern\uninstall.exe' \
  <"$work/hold-input" >"$work/hold-output" &
holder=$!
exec 8>"$work/hold-input"
# Bounded waits for a condition, 0.1 s apart: "$1" names what is awaited.
await() {
  what=$1
  shift
  deadline=$(($(date +%s) + 300))
  until "$@"; do
    if [ "$(date +%s)" -ge "$deadline" ]; then
      fail "no $what"
      return 1
    fi
    sleep 0.1
  done
}
readme_gone() { [ ! -e "$install_dir/README.txt" ]; }
if await "hold on uninstall.exe" grep -q "^held" "$work/hold-output"; then
  # Not the holder's input: the copy would keep it open.
  w 'C:\Program Files\Quillfern\uninstall.exe' /S 8>&- ||
    fail "the uninstaller exited with $?"
  await "removal of README.txt" readme_gone || true
fi
exec 8>&-
wait "$holder" || fail "the holder exited with $?"
uninstalled

# Nothing of the test's own goes on running.
timeout 300 "$wineserver" -w || fail "Wine did not end"
if [ -s "$work/failures" ]; then
  exit 1
fi
echo "installed, run, upgraded and removed"
