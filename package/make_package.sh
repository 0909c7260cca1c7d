#!/usr/bin/env bash
# make package: the Octave package, a source tarball for pkg install with
# the sources of the commands and of the reference tools, their help files,
# the demo and the build.
#   package/make_package.sh [OUT]    OUT defaults to build/package
# Prints the path of the tarball.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build/package}
name=$(sed -n 's/^Name: *//p' "$root/package/DESCRIPTION")
version=$(sed -n 's/^Version: *//p' "$root/package/DESCRIPTION")
folders=(core/support core/dataset/include core/dataset/streams core/dataset/record core/dataset/read
         core/dataset/text core/dataset/layouts core/dataset/pieces core/dataset/write core/pipes core/datalog
         core/commands/read_dataset core/commands/load core/commands/save core/commands/sendpipe
         core/commands/datalog_client core/commands/timer
         mex/common mex/qon_read_dataset mex/qon_load mex/qon_save mex/qon_sendpipe mex/datalog_client mex/mex_timer
         tools/options tools/qon_acceptor tools/qon_datalog_server tools/qon_dataset)

stage=$(mktemp -d "${TMPDIR:-/tmp}/qon_package.XXXXXX")
trap 'rm -rf "$stage"' EXIT
top="$stage/$name-$version"
mkdir -p "$top/inst" "$top/src"
cp "$root/package/DESCRIPTION" "$root/package/INDEX" "$top/"
cp "$root/LICENSE" "$top/COPYING"
cp "$root"/mex/*/*.m "$top/inst/"
# help qon lists the toolbox, as help on the toolbox folder does.
cp "$root/mex/common/Contents.m" "$top/inst/qon.m"
# The demo, with the recording it reads, runs from the installed package.
cp "$root/examples/qon_demo.m" "$top/inst/"
cp "$root/examples/walk.txt" "$top/inst/qon_demo_walk.txt"
cp "$root/package/src/Makefile" "$top/src/"
shopt -s nullglob
for folder in "${folders[@]}"; do
  mkdir -p "$top/src/$folder"
  cp "$root/$folder"/*.cpp "$root/$folder"/*.h "$top/src/$folder/" 2>/dev/null || true
done

mkdir -p "$out"
out=$(cd "$out" && pwd)
tarball="$out/$name-$version.tar.gz"
tar -C "$stage" --owner=0 --group=0 --sort=name -czf "$tarball" "$name-$version"
echo "$tarball"
