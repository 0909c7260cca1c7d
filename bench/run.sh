#!/usr/bin/env bash
# Runs every benchmark against the modules and tools of a build; each one
# prints its figures and the ratio qon / peer.
#   bench/run.sh [BUILD]
# Sizes, with their defaults:
#   FRAMES=200000 VARS=20 REPEATS=3   qon_read_dataset
#   PIPE_FRAMES=20000 PIPE_VARS=10    qon_sendpipe
#   GETS=5000 GET_VARS=20             datalog_client
#   TIMER_SECONDS=5                   mex_timer (each side)
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

# One Octave per benchmark, so that no module state carries over. Its
# standard error loses the lines a display-less Octave always prints.
bench_octave() {
  octave --no-gui --no-window-system -q --norc --eval \
    "addpath('$build/toolbox'); addpath('$root/bench'); $1" \
    2> >(grep -v -e 'X11 DISPLAY' -e 'disabling GUI' -e 'ignoring const execution_exception' >&2)
}

echo "== qon_read_dataset against Octave's own readers"
bench_octave "read_dataset_bench('$work', ${FRAMES:-200000}, ${VARS:-20}, ${REPEATS:-3})" || status=1

echo
echo "== qon_sendpipe against octave-sockets"
bench_octave "sendpipe_bench('$build/bin', ${PIPE_FRAMES:-20000}, ${PIPE_VARS:-10})" || status=1

echo
echo "== datalog_client against octave-instrument-control"
# The client writes its address and each selection to the process's own
# standard output, past evalc; those texts are not figures.
bench_octave "datalog_bench('$build/bin', ${GETS:-5000}, ${GET_VARS:-20})" |
  sed -E -e 's/addr:[0-9.]+ port:[0-9]+//' -e 's/\tadded [0-9]+ streams! //g' -e '/^$/d' || status=1

echo
echo "== mex_timer against Octave's add_input_event_hook"
python3 "$root/bench/mex_timer_period.py" octave "$build/toolbox" "${TIMER_SECONDS:-5}" || status=1

exit $status
