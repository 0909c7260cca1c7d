#!/usr/bin/env bash
# Runs every benchmark against the modules and tools of a build. Each
# figure is one line that starts with "fig" (or "extra"): both sides'
# samples as min/median/max, the ratio of the medians, the goal and whether
# it is met. Those lines also go to BUILD/bench/results.txt.
#   bench/run.sh [BUILD]
# Sizes, with their defaults:
#   FRAMES=200000 VARS=20 REPEATS=5 GROWTH_REPEATS=3   qon_read_dataset
#   FRAMES, VARS, REPEATS                              writing (qon_save, qon.save, convert)
#   LOAD_FRAMES=100000 LOAD_FILES=20                   qon_load (and VARS)
#   FRAMES, VARS, REPEATS                              qon.load in Python
#   FRAMES, VARS, REPEATS, XR_FILES=200 XR_FILE_FRAMES=1000 XR_FILE_VARS=10
#   XR_WORKERS=4                                       xarray backend, Dask
#   PIPE_FRAMES=100000 PIPE_VARS=10 PEER_FRAMES=10000  qon_sendpipe
#   GETS=10000 GET_VARS=100 PEER_GETS=300 GET_ROUNDS=9 datalog_client
#   TIMER_SECONDS=5                                    mex_timer (each side)
# The reader's peers run in Debian's R and Python (PYTHON=/usr/bin/python3,
# RSCRIPT=Rscript: a python3 earlier on PATH may lack pandas); the reader's
# one-thread figures set READER_THREADS_VAR (QON_READER_THREADS) to 1, the
# writer's WRITER_THREADS_VAR (QON_WRITER_THREADS).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
results=$build/bench/results.txt
# The recordings are large (the 16x ones about 800 MB together); they are
# deleted as soon as their figures are taken, and in any case on exit.
work=$(mktemp -d "${BENCH_TMP:-${TMPDIR:-/tmp}}/qon-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$build/bench"
log=$work/log
: > "$log"
status=0
repeats=${REPEATS:-5}

# One Octave per benchmark, so that no module state carries over. Its
# standard error loses the lines a display-less Octave always prints.
bench_octave() {
  octave --no-gui --no-window-system -q --norc --eval \
    "addpath('$build/toolbox'); addpath('$build/bench/toolbox'); addpath('$root/bench'); $1" \
    2> >(grep -v -e 'X11 DISPLAY' -e 'disabling GUI' -e 'ignoring const execution_exception' >&2)
}

keep() { tee -a "$log"; }

echo "== qon_read_dataset against data.table, pandas, numpy, Octave's readers and the floors; growth"
frames=${FRAMES:-200000}
vars=${VARS:-20}
python=${PYTHON:-/usr/bin/python3}
rscript=${RSCRIPT:-Rscript}
threads_var=${READER_THREADS_VAR:-QON_READER_THREADS}
bench_octave "read_dataset_bench('$build/bench', '$work', $frames, $vars, $repeats, ${GROWTH_REPEATS:-3}, '$python', '$rscript', '$threads_var')" | keep || status=1
bench_octave "read_dataset_memory('$work/ascii_rows_16x.txt', $((16 * frames)), $vars, 'ascii rows')" | keep || status=1
bench_octave "read_dataset_memory('$work/binary_columns_16x.dat', $((16 * frames)), $vars, 'binary columns')" | keep || status=1
# The reader tells of each of the 100,000 variables without data on the
# error stream: those lines are no figures.
bench_octave "read_dataset_header('$work', $repeats)" 2>/dev/null | keep || status=1

echo
echo "== writing: qon_save, qon.save and qon_dataset convert against fwrite, Octave, numpy, pandas and the floors"
QON_PYTHON=$build/python bench_octave "write_bench('$build/bench', '$build/bin', '$work', $frames, $vars, $repeats, '$python', '$rscript', '${WRITER_THREADS_VAR:-QON_WRITER_THREADS}')" | keep || status=1
bench_octave "write_memory('$work/matrix_16x.f32', $((16 * frames)), $vars, '$work/write_16x.txt')" | keep || status=1

echo
echo "== qon_load: many files at once, and against qon_read_dataset"
bench_octave "load_bench('$build/bench/qon_bench_files', '$work', ${LOAD_FRAMES:-100000}, $vars, ${LOAD_FILES:-20}, $repeats)" | keep || status=1

echo
echo "== qon.load (Python) against pandas.read_csv (C engine) and numpy.loadtxt"
"$python" "$root/bench/python_load_bench.py" "$build" "$work" "$frames" "$vars" "$repeats" | keep || status=1

echo
echo "== the xarray backend (Python) against qon.load; many files on a local Dask cluster"
PYTHONPATH=$build/python "$python" "$root/bench/python_xarray_bench.py" "$build" "$work" "$frames" "$vars" "$repeats" \
  "${XR_FILES:-200}" "${XR_FILE_FRAMES:-1000}" "${XR_FILE_VARS:-10}" "${XR_WORKERS:-4}" 2>/dev/null | keep || status=1

echo
echo "== qon_sendpipe against a C++ send and an empty MEX call, sockets and instrument-control"
bench_octave "sendpipe_bench('$build/bin', ${PIPE_FRAMES:-100000}, ${PIPE_VARS:-10}, ${PEER_FRAMES:-10000}, $repeats)" | keep || status=1

echo
echo "== datalog_client against a C++ loopback request and reply"
# The client writes its address and each selection to the process's own
# standard output, past evalc; those texts are not figures.
# More and shorter rounds than elsewhere: a round trip is what a loaded
# machine disturbs most.
bench_octave "datalog_bench('$build/bin', ${GETS:-10000}, ${GET_VARS:-100}, ${PEER_GETS:-300}, ${GET_ROUNDS:-9})" |
  sed -E -e 's/addr:[0-9.]+ port:[0-9]+//' -e 's/\tadded [0-9]+ streams! //g' \
         -e 's/^(Connected|[0-9]+ variables logged\.\.\.)//' -e '/^$/d' | keep || status=1

echo
echo "== mex_timer against Octave's add_input_event_hook"
python3 "$root/bench/mex_timer_period.py" octave "$build/toolbox" "${TIMER_SECONDS:-5}" | keep || status=1

{
  grep -E '^(fig|extra)' "$log"
  sed -n -E 's/^ratio of mean \|error\| qon \/ peer: ([0-9.]+).*/extra  mex_timer 130 ms, mean |error| \/ input event hook ratio \1  goal -/p' "$log"
} > "$results"
echo
echo "== results ($results)"
cat "$results"
exit $status
