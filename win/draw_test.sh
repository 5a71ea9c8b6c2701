#!/bin/sh
# quillfern-cli.exe --draw under Wine, with the stand-in Rscript.exe where
# R for Windows puts it, in a Wine prefix made afresh for the test:
#   draw_test.sh WINE PREFIX WORK CLI_EXE STAND_IN_RSCRIPT
# On a folder "Saker Ø" holding "Łódź 2024.kvr":
# 1. no R anywhere: exit status 3 and what to install;
# 2. R found by each of: its registry keys, the newest under
#    Program Files\R, the PATH, --rscript; each found copy is the one that
#    works, every other one reports the package missing;
# 3. the progress lines, the pictures under the names png() gives them, the
#    report and the pictures it links;
# 4. a refused pedigree, the package missing (3) and R failing (4).
set -eu
export LC_ALL=C.UTF-8
here=$(cd "$(dirname "$0")" && pwd)
wine=$1
prefix=$2
work=$3
cli_exe=$4
stand_in=$5

wineserver="$(dirname "$wine")/wineserver${wine##*wine}"
export WINEPREFIX="$prefix"
drive_c=$prefix/drive_c

. "$here/wine_test_checks.sh"

# The Windows name of a Linux path, on Wine's drive Z:.
windows_path() {
  printf 'Z:%s' "$1" | tr / '\\'
}

# A fresh prefix, once Wine has let go of the last one.
if [ -d "$prefix" ]; then
  "$wineserver" -k 2>/dev/null || true
  timeout 300 "$wineserver" -w || true
fi
rm -rf "$prefix" "$work"
mkdir -p "$work/out"

cases="$work/Saker Ø"
mkdir "$cases"
# A paternity case whose second hypothesis has a "%" in its name, which
# png() reads as a format unless doubled.
cat >"$cases/Łódź 2024.kvr" <<'EOF'
#Output from the kinship program
Case export
3.0.2
"Sprawa 2024"
3
"Halina Łęcka"
Reference
15 (Consider dropouts)
Identifiler
#FALSE#
1 (Peak heights)
1
12
1200
"Jędrzej Łęcki"
Reference
15 (Consider dropouts)
Identifiler
#TRUE#
1 (Peak heights)
1
12
1100
"Żelisław Ąbek"
Reference
15 (Consider dropouts)
Identifiler
#TRUE#
1 (Peak heights)
1
15
900
Relations
Common to all hypotheses
--
1
0
1
2
Hypothesis
"H1: Ojcem jest Żelisław"
0
0
1
2 (Direct)
1
Hypothesis
"H2: 100% obcy"
0
0
0
EOF
echo "notatki" >"$cases/notatki.txt"
pictures="$cases/Pedigree plots"
first="Łódź 2024 - H1- Ojcem jest Żelisław.png"
second="Łódź 2024 - H2- 100% obcy.png"

# Installs the stand-in as Rscript.exe in the folder $1 of drive C:, told
# to behave as $2 says (see the stand-in), normally when empty.
install_r() {
  mkdir -p "$drive_c/$1"
  cp "$stand_in" "$drive_c/$1/Rscript.exe"
  if [ -n "${2:-}" ]; then
    echo "$2" >"$drive_c/$1/stand_in_r_mode.txt"
  else
    rm -f "$drive_c/$1/stand_in_r_mode.txt"
  fi
}

# Runs quillfern-cli.exe --draw on the cases with the arguments given;
# leaves its output in $work/stdout, $work/stderr and its exit status in
# $status. The pictures of the run before are removed first.
draw() {
  rm -rf "$pictures" "$work/out"
  mkdir "$work/out"
  status=0
  "$here/../cmake/run-under-wine" "$wine" "$prefix" "$cli_exe" --draw \
    -o "$(windows_path "$work/out/Rcommands.R")" "$@" \
    "$(windows_path "$cases")" >"$work/stdout" 2>"$work/stderr" ||
    status=$?
  tr -d '\r' <"$work/stderr" >"$work/messages"
}

expect_status() {
  [ "$status" = "$1" ] || {
    fail "$2: exit status $status, not $1"
    cat "$work/stderr"
  }
}

# The first of the three is the listing file the script numbers too.
script_line="1 of 2 files converted, command script written to \"$(windows_path "$work/out/Rcommands.R")\""
report_line="report written to \"$(windows_path "$work/out/Rcommands.html")\""

# A run that drew both pictures with the R at $1 (a Windows path).
drew_with() {
  expect_status 0 "$2"
  same "$2: the messages" <"$work/messages" "$script_line
drawing 1/2: Łódź 2024.kvr (2 pictures)
2 of 2 pictures drawn
$report_line"
  for picture in "$first" "$second"; do
    head -c 8 "$pictures/$picture" 2>/dev/null | od -An -c | tr -d ' ' |
      grep -qx '211PNG\\r\\n032\\n' || fail "$2: no PNG \"$picture\""
  done
  grep -qF "stand-in R at $1" "$work/out/Rcommands.html" ||
    fail "$2: not drawn with $1"
}

echo "== no R anywhere"
draw
expect_status 3 "no R"
same "no R: the message" <"$work/messages" "$script_line
quillfern-cli: R was not found: no Rscript program on the PATH or where R installs it. Install R for Windows from CRAN (cran.r-project.org), then the Kestrova package in R (install.packages(\"Kestrova\")), and try again.
$report_line"

echo "== the newest R under Program Files"
install_r "Program Files/R/R-4.3.2/bin" package-missing
install_r "Program Files/R/R-4.10.1/bin"
draw
drew_with 'C:\Program Files\R\R-4.10.1\bin\Rscript.exe' "Program Files"

echo "== the progress, the pictures and the report"
ls "$pictures" | same "the pictures" "$first
$second"
# Every picture the report shows is there, by the address it links (the
# thumbnail itself is carried in the report).
report=$work/out/Rcommands.html
sed -n 's/.*<a href="\([^"]*\)"><img src="data:image\/png;base64,.*/\1/p' "$report" >"$work/links"
[ "$(wc -l <"$work/links")" = 2 ] || fail "the report shows $(wc -l <"$work/links") pictures"
while read -r link; do
  file=$(printf '%s' "$link" | perl -pe 's/%([0-9A-Fa-f]{2})/chr hex $1/ge')
  [ -f "$work/out/$file" ] || fail "the report links \"$link\", which is not there"
done <"$work/links"

echo "== R's registry keys"
# As R's installer writes them; the newest under Program Files does not
# load the package.
for key in 'HKLM\SOFTWARE\R-core\R' 'HKLM\SOFTWARE\R-core\R64'; do
  for sub in "" '\4.3.2'; do
    "$here/../cmake/run-under-wine" "$wine" "$prefix" reg add "$key$sub" \
      /v InstallPath /d 'C:\Program Files\R\R-4.3.2' /f >/dev/null
  done
  "$here/../cmake/run-under-wine" "$wine" "$prefix" reg add "$key" \
    /v "Current Version" /d 4.3.2 /f >/dev/null
done
install_r "Program Files/R/R-4.3.2/bin"
install_r "Program Files/R/R-4.10.1/bin" package-missing
draw
drew_with 'C:\Program Files\R\R-4.3.2\bin\Rscript.exe' "the registry"

echo "== the PATH"
install_r "Program Files/R/R-4.3.2/bin" package-missing
install_r "R on the PATH/bin"
export WINEPATH='C:\Tools;C:\R on the PATH\bin'
draw
unset WINEPATH
drew_with 'C:\R on the PATH\bin\Rscript.exe' "the PATH"

echo "== --rscript"
install_r "R on the PATH/bin" package-missing
install_r "R för Ståle"
draw --rscript 'C:\R för Ståle\Rscript.exe'
drew_with 'C:\R för Ståle\Rscript.exe' "--rscript"

echo "== a refused pedigree"
install_r "R för Ståle" "refuse 100%"
draw --rscript 'C:\R för Ståle\Rscript.exe'
expect_status 0 "a refused pedigree"
grep -qx "2 of 2 pictures drawn, 1 pedigree refused by the Kestrova package and drawn the keep-going way" \
  "$work/messages" || fail "a refused pedigree: the summary"
grep -qF "The pedigree has no links." "$work/out/Rcommands.html" ||
  fail "a refused pedigree: the report"

echo "== the package missing"
draw --rscript 'C:\R on the PATH\bin\Rscript.exe'
expect_status 3 "the package missing"
grep -qxF 'quillfern-cli: The Kestrova R package is not installed in the R at "C:\R on the PATH\bin\Rscript.exe". Install it in R with install.packages("Kestrova") and try again.' \
  "$work/messages" || fail "the package missing: the message"

echo "== R failing"
install_r "R för Ståle" fail
draw --rscript 'C:\R för Ståle\Rscript.exe'
expect_status 4 "R failing"
# Every R the run starts fails in its first picture: the failure names
# the cases that ended R, and what R said as the first ended.
grep -q "^quillfern-cli: R ended while it drew .* (exit status 1): stand-in failure drawing $first\.\( The run stopped there: .*\)\?\$" \
  "$work/messages" || fail "R failing: the message"

timeout 300 "$wineserver" -w || fail "Wine did not end"
if [ -s "$work/failures" ]; then
  cat "$work/stderr"
  exit 1
fi
echo "drawn under Wine with R found each way"
