#!/bin/sh
# The seam between the libraries and the hosts: no source under core/
# includes a host's header (mex.h, matrix.h, Octave's, pybind11's,
# Python.h), and no source outside mex/ includes mex.h. Prints each
# include that crosses it and ends with status 1; 0 when none does.
#   seam_check.sh [ROOT]    ROOT defaults to the checkout this script is in
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
cd "$root" || exit 2
include='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]'
host="${include}(mex\.h|matrix\.h|octave/|pybind11/|Python\.h)"
sources() {
  find . -path ./.git -prune -o -path './build*' -prune -o -type f \
    \( -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.h' -o -name '*.hpp' \) -print | sed 's|^\./||'
}
found=$( {
  sources | grep '^core/' | while read -r f; do grep -H -n -E "$host" "$f"; done
  sources | grep -v '^mex/' | while read -r f; do grep -H -n -E "${include}mex\.h" "$f"; done
} | sort -u)
if [ -n "$found" ]; then
  echo "A host's header where no host belongs (core/ knows no host; mex.h belongs to mex/):" >&2
  echo "$found" >&2
  exit 1
fi
echo "the seam holds: core/ includes no host's header, and only mex/ includes mex.h"
