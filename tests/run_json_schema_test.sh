#!/bin/sh
# The JSON outcome of real runs checked against docs/run.schema.json: a run
# without R over the examples (one file rejected), and a drawing run over
# cases the stand-in Kestrova package refuses, so that drawn, refused and
# rejected records all meet the schema.
#   run_json_schema_test.sh CLI SCHEMA EXAMPLES REFUSALS R-LIBRARY WORK
set -eu
cli=$1 schema=$2 examples=$3 refusals=$4 library=$5 work=$6
rm -rf "$work"
mkdir -p "$work"
cp -R "$refusals" "$work/refusals"

validate() {  # document expected-statuses...
  python3 - "$schema" "$@" <<'PY'
import json, sys
import jsonschema
schema = json.load(open(sys.argv[1]))
jsonschema.Draft202012Validator.check_schema(schema)
document = json.load(open(sys.argv[2]))
jsonschema.Draft202012Validator(schema).validate(document)
statuses = {p["status"] for f in document["files"] for p in f["pictures"]}
statuses |= {f["status"] for f in document["files"]}
for wanted in sys.argv[3:]:
    if wanted not in statuses:
        sys.exit(f"{sys.argv[2]}: no record with status {wanted!r} in {statuses}")
PY
}

"$cli" --recursive -o "$work/examples.R" --json "$work/examples.json" "$examples"
validate "$work/examples.json" converted rejected "not drawn"

if ! command -v Rscript >/dev/null; then
  echo "Rscript is missing: the drawing run is not checked"
  exit 77
fi
status=0
R_LIBS="$library" "$cli" --draw -o "$work/refusals.R" \
  --json "$work/refusals.json" "$work/refusals" || status=$?
[ "$status" -eq 0 ] || { echo "quillfern-cli --draw ended with $status" >&2; exit 1; }
validate "$work/refusals.json" drawn refused
python3 - "$work/refusals.json" <<'PY'
import json, sys
provenance = json.load(open(sys.argv[1]))["provenance"]
assert provenance["r"]["state"] == "started", provenance
assert provenance["packages"][0]["name"] == "Kestrova", provenance
PY

# A check of the folder just drawn: every picture current; then with one
# picture gone, its record and the folder's counts meet the schema too.
R_LIBS="$library" "$cli" --check -o "$work/check.R" \
  --json "$work/check.json" "$work/refusals" >/dev/null
validate "$work/check.json"
first=$(find "$work/refusals/Pedigree plots" -name '*.png' | sort | head -n 1)
mv "$first" "$work/refusals/Pedigree plots/old name.png"
status=0
R_LIBS="$library" "$cli" --check -o "$work/check.R" \
  --json "$work/check-changed.json" "$work/refusals" >/dev/null || status=$?
[ "$status" -eq 7 ] || { echo "quillfern-cli --check ended with $status" >&2; exit 1; }
validate "$work/check-changed.json"
python3 - "$work/check-changed.json" <<'PY'
import json, sys
check = json.load(open(sys.argv[1]))["check"]
assert check["counts"]["missing"] == 1 and check["counts"]["left_over"] == 1, check
PY
