#!/usr/bin/env bash
# Makes the Octave package, installs it with pkg into a temporary prefix and
# calls each command of the installed package once. HOME points into the
# prefix too, so nothing of the user's own Octave set-up is read or touched.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/qon_package_test.XXXXXX")
trap 'rm -rf "$work"' EXIT
tarball=$("$root/package/make_package.sh" "$QON_BUILD" "$work/dist")
mkdir -p "$work/home"
HOME="$work/home" octave --no-gui --no-window-system -q --norc --eval \
  "addpath('$here'); addpath('$root/tests/octave'); exit(qon_package_check('$tarball', '$work/prefix'))" \
  </dev/null 2> >(grep -v -e 'X11 DISPLAY' -e 'disabling GUI' -e 'ignoring const execution_exception' >&2)
