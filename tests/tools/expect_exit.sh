#!/bin/sh
# Runs a tool and checks how it ends: with STATUS, and with TEXT among what
# it printed: on standard output for status 0, else on standard error with
# nothing on standard output. A tool that takes a bad command line for a
# good one would go on serving: it is stopped after a few seconds.
#   expect_exit.sh STATUS TEXT TOOL [ARGUMENT]...
want=$1
text=$2
shift 2
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
timeout 5 "$@" >"$out" 2>"$err" </dev/null
status=$?
fail() {
  echo "FAIL: $*" >&2
  echo "--- standard output:" >&2
  cat "$out" >&2
  echo "--- standard error:" >&2
  cat "$err" >&2
  exit 1
}
[ "$status" -eq "$want" ] || fail "exit status $status, expected $want"
if [ "$want" -eq 0 ]; then
  grep -qF -- "$text" "$out" || fail "standard output lacks: $text"
else
  grep -qF -- "$text" "$err" || fail "standard error lacks: $text"
  [ ! -s "$out" ] || fail "standard output is not empty"
fi
exit 0
