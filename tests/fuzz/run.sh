#!/usr/bin/env bash
# Runs every fuzz target of a QON_FUZZ build for a bounded time each, from
# its seeds, the inputs of past findings and the corpus of earlier runs.
#   tests/fuzz/run.sh <build dir> [seconds per target] [executions per target]
# A finding is left in <build dir>/fuzz/findings/<target>/ and fails the run.
set -uo pipefail
build=$1
seconds=${2:-60}
runs=${3:-0}
here=$(cd "$(dirname "$0")" && pwd)
fixtures=$here/../fixtures
targets=${FUZZ_TARGETS:-dataset_read dataset_roundtrip dataset_pieces pipe_poll datalog_receive}

status=0
for name in $targets; do
  dir=$build/fuzz
  seeds=()
  case $name in
    dataset_read | dataset_roundtrip | dataset_pieces) seeds=("$dir/seeds/dataset" "$fixtures") ;;
    pipe_poll) seeds=("$dir/seeds/pipe") ;;
    datalog_receive) seeds=("$dir/seeds/datalog") ;;
  esac
  [ -d "$here/regressions/$name" ] && seeds+=("$here/regressions/$name")
  mkdir -p "$dir/corpus/$name" "$dir/findings/$name"
  log=$dir/$name.log
  args=(-max_total_time="$seconds" -rss_limit_mb=1024 -malloc_limit_mb=512 -timeout=10
        -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$dir/findings/$name/")
  [ "$runs" -gt 0 ] && args+=(-runs="$runs")
  if "$dir/fuzz_$name" "${args[@]}" "$dir/corpus/$name" "${seeds[@]}" >"$log" 2>&1; then
    execs=$(awk '/stat::number_of_executed_units/ {print $2}' "$log")
    took=$(awk '/Done [0-9]+ runs in/ {print $(NF-1)}' "$log")
    echo "fuzz: $name: ${execs:-?} executions in ${took:-?} s, no finding"
  else
    echo "fuzz: $name: finding, see $log and $dir/findings/$name/"
    status=1
  fi
done
exit $status
