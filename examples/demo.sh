#!/usr/bin/env bash
# make demo: starts the reference acceptor and data-log server on loopback,
# runs examples/demo.m in Octave without a window system, and stops both
# peers on every path. Exits with Octave's status.
#   examples/demo.sh [BUILD [OUT]]    OUT defaults to BUILD/demo
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
out=${2:-$build/demo}
mkdir -p "$out"
out=$(cd "$out" && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/qon_demo.XXXXXX")
acceptor=""
server=""
stop_peers() {
  if [ -n "$acceptor" ]; then
    kill "$acceptor" 2>/dev/null || true
    wait "$acceptor" 2>/dev/null || true
  fi
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap stop_peers EXIT
trap 'exit 130' INT TERM HUP

# Any free port; the acceptor names it in its port file once it listens.
"$build/bin/qon_acceptor" --port 0 --port-file "$work/acceptor.port" \
  --trace "$work/acceptor.trace" --record "$work/recorded%d.dat" \
  --request-after "300:show_progress frame 300" --timeout 300 --no-stdin &
acceptor=$!
for _ in $(seq 1000); do
  [ -s "$work/acceptor.port" ] && break
  kill -0 "$acceptor" 2>/dev/null || { echo "demo: qon_acceptor did not start" >&2; exit 1; }
  sleep 0.01
done
[ -s "$work/acceptor.port" ] || { echo "demo: qon_acceptor does not listen" >&2; exit 1; }
port=$(cat "$work/acceptor.port")

# datalog_client always uses port 5050, so the server takes a loopback
# address of its own, 127.x.y.z at random, until one is free.
for _ in $(seq 20); do
  host="127.$((RANDOM % 254 + 1)).$((RANDOM % 254 + 1)).$((RANDOM % 254 + 1))"
  if server=$("$build/bin/qon_datalog_server" --background --lifetime 300 --bind "$host" \
                --file "$root/examples/walk.txt" 2>"$work/server.err"); then
    break
  fi
  server=""
done
[ -n "$server" ] || { echo "demo: qon_datalog_server did not start: $(cat "$work/server.err")" >&2; exit 1; }

# Octave's standard error passes through a filter of the lines it prints
# without a display; the pipeline ends only when both have, so nothing comes
# after the demo's last line.
set +e
{
  QON_TOOLBOX="$build/toolbox" QON_DEMO_OUT="$out" \
  QON_DEMO_ACCEPTOR="127.0.0.1,$((port - 2050))" QON_DEMO_TRACE="$work/acceptor.trace" \
  QON_DEMO_RECORDED="$work/recorded1.dat" QON_DEMO_DATALOG="$host" \
    octave --no-gui --no-window-system -q --norc "$root/examples/demo.m" </dev/null 2>&1 1>&3 3>&- |
    grep -v -e 'X11 DISPLAY' -e 'disabling GUI' -e 'ignoring const execution_exception' >&2
} 3>&1
status=${PIPESTATUS[0]}
set -e
exit "$status"
