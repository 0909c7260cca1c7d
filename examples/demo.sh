#!/usr/bin/env bash
# make demo: the main job end to end with the modules and tools of a build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
octave --no-gui --no-window-system -q --norc --eval \
  "addpath('$build/toolbox'); addpath('$root/examples'); qon_demo('$root', '$build/bin')" \
  2> >(grep -v -e 'X11 DISPLAY' -e 'disabling GUI' -e 'ignoring const execution_exception' >&2)
