#!/usr/bin/env bash
# Runs every fuzz target of a QON_FUZZ build, side by side, each until it
# has made its executions or its time is up, from its seeds, the inputs of
# past findings and the corpus of earlier runs.
#   tests/fuzz/run.sh <build dir> [seconds per target] [executions per target]
# A finding is left in <build dir>/fuzz/findings/<target>/ and fails the run.
set -uo pipefail
build=$1
seconds=${2:-600}
runs=${3:-0}
here=$(cd "$(dirname "$0")" && pwd)
fixtures=$here/../fixtures
targets=${FUZZ_TARGETS:-dataset_read dataset_roundtrip dataset_pieces pipe_poll datalog_receive datalog_server acceptor}
dir=$build/fuzz

# One target; its verdict goes to <target>.verdict.
fuzz_one() {
  local name=$1 seeds=()
  case $name in
    dataset_read | dataset_roundtrip | dataset_pieces) seeds=("$dir/seeds/dataset" "$fixtures") ;;
    pipe_poll | acceptor) seeds=("$dir/seeds/pipe") ;;
    datalog_receive) seeds=("$dir/seeds/datalog") ;;
    datalog_server) seeds=("$dir/seeds/datalog_server") ;;
  esac
  [ -d "$here/regressions/$name" ] && seeds+=("$here/regressions/$name")
  mkdir -p "$dir/corpus/$name" "$dir/findings/$name"
  local log=$dir/$name.log
  local args=(-max_total_time="$seconds" -rss_limit_mb=1024 -malloc_limit_mb=512 -timeout=10
              -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$dir/findings/$name/")
  [ "$runs" -gt 0 ] && args+=(-runs="$runs")
  if "$dir/fuzz_$name" "${args[@]}" "$dir/corpus/$name" "${seeds[@]}" >"$log" 2>&1; then
    local execs took
    execs=$(awk '/stat::number_of_executed_units/ {print $2}' "$log")
    took=$(awk '/Done [0-9]+ runs in/ {print $(NF-1)}' "$log")
    echo "fuzz: $name: ${execs:-?} executions in ${took:-?} s, no finding" >"$dir/$name.verdict"
  else
    echo "fuzz: $name: finding, see $log and $dir/findings/$name/" >"$dir/$name.verdict"
  fi
}

for name in $targets; do
  rm -f "$dir/$name.verdict"
  fuzz_one "$name" &
done
wait
status=0
for name in $targets; do
  cat "$dir/$name.verdict" 2>/dev/null || echo "fuzz: $name: did not run"
  grep -q "no finding" "$dir/$name.verdict" 2>/dev/null || status=1
done
exit $status
