# The checks the shell tests under Wine share, sourced by them; $work names
# the test's own folder.

# Failures go to a file: checks at the end of a pipeline run in a subshell.
fail() {
  printf 'FAIL: %s\n' "$*"
  printf '%s\n' "$*" >>"$work/failures"
}

# Compares the text on standard input with the expected text $2; $1 names it.
same() {
  printf '%s\n' "$2" >"$work/expected"
  cat >"$work/actual"
  if ! cmp -s "$work/expected" "$work/actual"; then
    fail "$1"
    diff -u "$work/expected" "$work/actual" || true
  fi
}
