#!/usr/bin/env bash
# Runs the Octave-level tests of a sanitizer build (-DQON_SANITIZE=ON with
# the modules). Octave itself is not instrumented: the address sanitizer's
# runtime must be the first library of the process, so it is preloaded,
# with the undefined-behaviour runtime beside it. Octave's own memory is
# still held when it exits, so leak checks are off here; the unit tests
# check leaks.
#   tests/sanitize/octave_tests.sh <build dir> [jobs]
set -euo pipefail
build=$1
jobs=${2:-2}
cxx=${CXX:-g++}
asan=$($cxx -print-file-name=libasan.so)
ubsan=$($cxx -print-file-name=libubsan.so)
for lib in "$asan" "$ubsan"; do
  if [ ! -e "$lib" ]; then
    echo "test-sanitize: no sanitizer runtime $lib" >&2
    exit 1
  fi
done
export LD_PRELOAD="$asan $ubsan"
export ASAN_OPTIONS=detect_leaks=0
export UBSAN_OPTIONS=print_stacktrace=1
exec ctest --test-dir "$build" --output-on-failure -j "$jobs" -L octave
