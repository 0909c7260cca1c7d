#!/usr/bin/env bash
# The reader's own measurements, apart from `make bench`: qon_read_dataset
# against dlmread and fread on a recording of 20 variables (six significant
# digits), the time per MB at 1x, 4x and 16x the size, and the peak memory
# of the binary read. Each figure is the min/median/max of RUNS reads.
#   bench/reader_profile.sh [BUILD]     FRAMES=200000 RUNS=5 GROWTH=1
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
frames=${FRAMES:-200000}
runs=${RUNS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run() {
  octave --no-gui --no-window-system -q --norc --eval \
    "addpath('$build/toolbox'); addpath('$root/bench'); reader_profile('$work', $frames, $runs, '$1')" \
    2> >(grep -v -e 'X11 DISPLAY' -e 'disabling GUI' -e 'ignoring const execution_exception' >&2)
}

# Repeats the data section of rows.txt k times under a header that says so.
grow() {
  local k=$1 out=$2
  sed -n '1,/^\$END_HEADER/p' "$work/rows.txt" | sed "s/^\$N .*/\$N $((frames * k))/" >"$out"
  for ((i = 0; i < k; i++)); do cat "$work/plain.txt" >>"$out"; done
}

tool="$build/bin/qon_dataset"
run make
cat "$work/plain.txt" >>"$work/rows.txt"
"$tool" convert "$work/rows.txt" "$work/columns.txt" --layout ascii-columns >/dev/null
"$tool" convert "$work/rows.txt" "$work/bincols.dat" --layout binary-columns >/dev/null
"$tool" convert "$work/rows.txt" "$work/binrows.dat" --layout binary-rows >/dev/null
# The samples alone, for fread.
tail -c $((frames * 20 * 4)) "$work/bincols.dat" >"$work/raw.f32"

echo "== $frames frames x 20 variables, ratios qon / peer"
run ratios
if [ "${GROWTH:-1}" = 1 ]; then
  echo "== growth: time per MB"
  for k in 4 16; do
    grow $k "$work/rows$k.txt"
    "$tool" convert "$work/rows$k.txt" "$work/bincols$k.dat" --layout binary-columns >/dev/null
  done
  for f in rows.txt rows4.txt rows16.txt bincols.dat bincols4.dat bincols16.dat; do run "growth $f"; done
  echo "== peak memory of the binary read (bound: 3 x samples as floats + the result)"
  for k in "" 16; do run "peak bincols$k.dat"; done
fi
