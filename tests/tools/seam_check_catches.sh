#!/bin/sh
# seam_check.sh against small trees of its own: each include that crosses
# the seam is caught and named, and a tree that keeps it passes.
#   seam_check_catches.sh SEAM_CHECK
check=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/qon_seam.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
# expect STATUS FILE LINE: a tree of one file FILE holding LINE.
expect() {
  tree="$work/tree$failures$(date +%N)"
  mkdir -p "$tree/$(dirname "$2")"
  printf '%s\n' "$3" > "$tree/$2"
  out=$(sh "$check" "$tree" 2>&1)
  status=$?
  if [ "$status" != "$1" ]; then
    echo "FAIL: $2 holding '$3' gave status $status, not $1: $out" >&2
    failures=$((failures + 1))
  elif [ "$1" = 1 ] && ! echo "$out" | grep -q "$2:1:"; then
    echo "FAIL: $2 holding '$3' was refused without naming it: $out" >&2
    failures=$((failures + 1))
  fi
}
expect 1 core/support/peer_wait.cpp '#include "mex.h"'
expect 1 core/dataset/read/read.cpp '#include <mex.h>'
expect 1 core/commands/load/loaded_file.h '  #  include "matrix.h"'
expect 1 core/commands/timer/timer_wait.cpp '#include <octave/oct.h>'
expect 1 core/pipes/pipe.h '#include <pybind11/pybind11.h>'
expect 1 core/datalog/socket.h '#include <Python.h>'
expect 1 python/src/module.cpp '#include "mex.h"'
expect 1 tools/qon_acceptor/main.cpp '#include "mex.h"'
expect 0 mex/qon_load/qon_load.cpp '#include "mex.h"'
expect 0 mex/common/octave_matrix.cpp '#include <octave/oct.h>'
expect 0 python/src/module.cpp '#include <pybind11/pybind11.h>'
expect 0 core/support/logger.h '// the gateways include "mex.h"; this does not'
[ "$failures" = 0 ] || exit 1
echo "every include across the seam is caught"
