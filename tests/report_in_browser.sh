#!/bin/sh
# Draws the pictures of a case folder with quillfern-cli --draw, opens the
# report in headless Chromium and checks that every thumbnail loaded; takes
# a screenshot of the report.
#
#   report_in_browser.sh --cli PATH --library DIR --cases DIR --work DIR
#       --pictures N [--screenshot FILE] [--folder-name NAME]
#
# --library holds the Kestrova package; --pictures is the number of
# thumbnails the report must show. The cases are copied into a folder whose
# name (by default) holds a blank, "#", "%" and a letter beyond ASCII, so
# that the links must be encoded to work. The report itself carries no script: the check
# runs on a copy with one added. Exit status 77 (skipped) where Chromium or
# R is missing.
set -eu

screenshot=""
folderName="cases Æ #1 %"
while [ $# -gt 0 ]; do
  case "$1" in
    --cli) cli=$2; shift 2 ;;
    --library) library=$2; shift 2 ;;
    --cases) source=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --pictures) pictures=$2; shift 2 ;;
    --screenshot) screenshot=$2; shift 2 ;;
    --folder-name) folderName=$2; shift 2 ;;
    *) echo "report_in_browser.sh: unknown option $1" >&2; exit 2 ;;
  esac
done

chromium=${CHROMIUM:-chromium}
if ! command -v "$chromium" >/dev/null 2>&1; then
  echo "Chromium not found: the report is not checked in a browser"
  exit 77
fi
if ! command -v Rscript >/dev/null 2>&1; then
  echo "Rscript not found: nothing is drawn to check"
  exit 77
fi

rm -rf "$work"
mkdir -p "$work/out"
cases="$work/$folderName"
mkdir -p "$cases"
cp -R "$source/." "$cases"

R_LIBS="$library" R_LIBS_USER=/nonexistent \
  "$cli" --draw --recursive --output "$work/out/Rcommands.R" "$cases"
report="$work/out/Rcommands.html"

# Offline and inert: no script, no style sheet or font from elsewhere, no
# address of another machine.
if grep -n -i -E '<script|<link|<iframe|<object|url\(|https?:' "$report"; then
  echo "FAILED: the report holds a script or an outside resource"
  exit 1
fi

# Runs Chromium headless with a profile of its own that is removed after.
browse() {
  profile=$(mktemp -d)
  status=0
  timeout 300 "$chromium" --headless --no-sandbox --disable-gpu \
    --disable-quic --no-first-run --disable-background-networking \
    --disable-component-update --disable-sync --user-data-dir="$profile" \
    "$@" 2>"$work/chromium.log" || status=$?
  rm -rf "$profile"
  return $status
}

# The copy marks on its body how many images loaded once the page has.
checked="$work/out/checked.html"
check="$work/check.js.html"
cat >"$check" <<'SCRIPT'
<script>
window.addEventListener("load", function () {
  var images = Array.prototype.slice.call(document.images);
  var broken = images.filter(function (image) {
    return !(image.complete && image.naturalWidth > 0);
  });
  document.body.setAttribute("data-check", "loaded " +
      (images.length - broken.length) + " broken " + broken.length +
      broken.map(function (image) {
        return " " + image.getAttribute("src");
      }).join(""));
  // Each count of the summary that is a link narrows the cases shown to
  // those of its kind, and following the contents link shows all again.
  var shown = function () {
    return Array.prototype.filter.call(
        document.querySelectorAll("section[id]"), function (s) {
          return getComputedStyle(s).display !== "none";
        });
  };
  var all = shown().length;
  var problems = [];
  var links = document.querySelectorAll('table.summary a[href^="#show-"]');
  Array.prototype.forEach.call(links, function (link) {
    var name = link.getAttribute("href").substring(6);
    var kind = name === "converted" || name === "rejected" ? name
                                                           : "has-" + name;
    location.hash = "#show-" + name;
    var visible = shown();
    var wrong = visible.filter(function (s) {
      return !s.classList.contains(kind);
    });
    var expected = document.querySelectorAll("section." + kind).length;
    if (wrong.length > 0 || visible.length !== expected || expected === 0)
      problems.push(name + ": " + visible.length + " of " + expected);
  });
  location.hash = "#contents";
  if (shown().length !== all) problems.push("contents: " + shown().length);
  document.body.setAttribute("data-filters", links.length + " filters" +
      (problems.length ? " " + problems.join(", ") : " ok"));
});
</script>
SCRIPT
awk -v check="$check" '
  $0 == "</body>" { while ((getline line < check) > 0) print line }
  { print }' "$report" >"$checked"

browse --virtual-time-budget=10000 --dump-dom "file://$checked" >"$work/dom.html"
result=$(sed -n 's/.*data-check="\([^"]*\)".*/\1/p' "$work/dom.html")
if [ "$result" != "loaded $pictures broken 0" ]; then
  echo "FAILED: thumbnails: ${result:-no result from the page}"
  cat "$work/chromium.log"
  exit 1
fi
echo "every thumbnail loaded: $result"

# Copied elsewhere, away from the pictures, it still shows every thumbnail:
# it carries them.
mkdir -p "$work/moved"
cp "$checked" "$work/moved/checked.html"
browse --virtual-time-budget=10000 --dump-dom "file://$work/moved/checked.html" >"$work/moved-dom.html"
moved=$(sed -n 's/.*data-check="\([^"]*\)".*/\1/p' "$work/moved-dom.html")
if [ "$moved" != "loaded $pictures broken 0" ]; then
  echo "FAILED: thumbnails of a copied report: ${moved:-no result from the page}"
  exit 1
fi
echo "a copied report shows every thumbnail: $moved"

# Printed (Chromium's print to PDF), every case file's SHA-256 is there,
# beside its section, and R's output of a run that went well is not.
if command -v pdftotext >/dev/null 2>&1; then
  browse --no-pdf-header-footer --print-to-pdf="$work/report.pdf" \
    "file://$report" >/dev/null
  pdftotext -layout "$work/report.pdf" "$work/report.txt"
  tr -d ' \n' <"$work/report.txt" >"$work/report-joined.txt"
  digests=0
  for file in $(cd "$cases" && find . -type f \( -name '*.kvr' -o -name '*.txt' \) | sed 's|^\./||' | tr ' ' '?'); do
    for path in "$cases"/$file; do
      digest=$(sha256sum "$path" | cut -d' ' -f1)
      grep -q "$digest" "$work/report-joined.txt" ||
        { echo "FAILED: the printed report lacks the SHA-256 of $path"; exit 1; }
      digests=$((digests + 1))
    done
  done
  if grep -q "R's output" "$work/report.txt"; then
    echo "FAILED: the printed report shows R's output of a run that went well"
    exit 1
  fi
  echo "printed: $(pdfinfo "$work/report.pdf" 2>/dev/null | sed -n 's/^Pages: *//p') pages, $digests SHA-256 digests"
fi
filters=$(sed -n 's/.*data-filters="\([^"]*\)".*/\1/p' "$work/dom.html")
case "$filters" in
  [1-9]*" filters ok") echo "the summary's links narrow the report: $filters" ;;
  *) echo "FAILED: the summary's links: ${filters:-no result from the page}"
     exit 1 ;;
esac

if [ -n "$screenshot" ]; then
  mkdir -p "$(dirname "$screenshot")"
  browse --hide-scrollbars --window-size=1000,1250 \
    --screenshot="$screenshot" "file://$report" >/dev/null
  [ -s "$screenshot" ] || { echo "FAILED: no screenshot"; exit 1; }
  echo "screenshot: $screenshot"
fi
