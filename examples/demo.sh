#!/usr/bin/env bash
# make demo: reads the bundled recording from Octave with the modules of a build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
octave --no-gui --no-window-system -q --norc --eval \
  "addpath('$build/toolbox'); addpath('$root/examples'); qon_demo('$root')" \
  2> >(grep -v -e 'X11 DISPLAY' -e 'disabling GUI' -e 'ignoring const execution_exception' >&2)
