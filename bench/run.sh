#!/usr/bin/env bash
# Runs the benchmarks against the modules of a build.
#   bench/run.sh [BUILD]    (FRAMES, VARS, REPEATS override the sizes)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

frames=${FRAMES:-200000}
vars=${VARS:-20}
repeats=${REPEATS:-3}

echo "== qon_read_dataset against Octave's own readers"
octave --no-gui --no-window-system -q --norc --eval \
  "addpath('$build/toolbox'); addpath('$root/bench'); read_dataset_bench('$work', $frames, $vars, $repeats)" \
  2> >(grep -v -e 'X11 DISPLAY' -e 'disabling GUI' -e 'ignoring const execution_exception' >&2)
