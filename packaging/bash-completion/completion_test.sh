#!/usr/bin/env bash
# Checks the bash completion of quillfern-cli against the program itself:
# every option its --help names is offered, and each option's values.
#   completion_test.sh COMPLETION-SCRIPT QUILLFERN-CLI
set -euo pipefail
script=$1 cli=$2
fail() { echo "completion_test: $*" >&2; exit 1; }
# shellcheck source=/dev/null
source "$script"
complete -p quillfern-cli >/dev/null || fail "no completion for quillfern-cli"

# The words offered for the command line "$@", the last word being the
# one completed.
offered() {
  COMP_WORDS=(quillfern-cli "$@")
  COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 ))
  COMPREPLY=()
  _quillfern_cli
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
}

options=$("$cli" --help | grep -oE '(^|[ ,])--?[a-zA-Z][a-z-]*' |
  sed -E 's/^[ ,]//' | sort -u)
all=" $(offered -) "
for option in $options; do
  case " $all " in *" $option "*) ;; *) fail "--help names $option, completion does not offer it" ;; esac
done
[ "$(offered --picture '')" = "print screen svg " ] || fail "--picture offers: $(offered --picture '')"
[ "$(offered --size s)" = "script " ] || fail "--size s offers: $(offered --size s)"
[ "$(offered --pic)" = "--picture " ] || fail "--pic offers: $(offered --pic)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/cases" && : >"$work/file.kvr"
[ "$(offered "$work/ca")" = "$work/cases " ] || fail "a folder is not offered: $(offered "$work/ca")"
[ "$(offered -o "$work/fi")" = "$work/file.kvr " ] || fail "-o offers: $(offered -o "$work/fi")"
echo "completion_test: $(echo "$options" | wc -w) options offered, values and paths complete"
