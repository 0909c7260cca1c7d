#!/usr/bin/env bash
# make package: the Octave package, a source tarball for pkg install with
# the sources of the commands and of the reference tools, their help files,
# the demo and the build.
#   package/make_package.sh BUILD [OUT]    OUT defaults to BUILD/package
# BUILD is a configured build folder: its package/sources.mk, written by
# CMake, says what each command and tool is made of. Prints the path of the
# tarball.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: make_package.sh BUILD [OUT]}
out=${2:-$build/package}
sources="$build/package/sources.mk"
if [ ! -f "$sources" ]; then
  echo "make_package.sh: $sources is missing: configure the build with Octave first (make build)" >&2
  exit 2
fi
name=$(sed -n 's/^Name: *//p' "$root/package/DESCRIPTION")
version=$(sed -n 's/^Version: *//p' "$root/package/DESCRIPTION")

stage=$(mktemp -d "${TMPDIR:-/tmp}/qon_package.XXXXXX")
trap 'rm -rf "$stage"' EXIT
top="$stage/$name-$version"
mkdir -p "$top/inst" "$top/src"
cp "$root/package/DESCRIPTION" "$root/package/INDEX" "$top/"
cp "$root/LICENSE" "$top/COPYING"
# Each command's help, and the toolbox's own .m files.
cp "$root"/mex/*/*.m "$top/inst/"
# help qon lists the toolbox, as help on the toolbox folder does.
cp "$root/mex/common/Contents.m" "$top/inst/qon.m"
# The demo, with the recording it reads, runs from the installed package.
cp "$root/examples/qon_demo.m" "$top/inst/"
cp "$root/examples/walk.txt" "$top/inst/qon_demo_walk.txt"
cp "$root/package/src/Makefile" "$sources" "$top/src/"
# Every source and header of the libraries, the gateways and the tools,
# where the build has them.
(cd "$root" && find core mex tools \( -name '*.cpp' -o -name '*.h' \) -print0 |
   xargs -0 cp --parents -t "$top/src")

mkdir -p "$out"
out=$(cd "$out" && pwd)
tarball="$out/$name-$version.tar.gz"
tar -C "$stage" --owner=0 --group=0 --sort=name -czf "$tarball" "$name-$version"
echo "$tarball"
