#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, only when
# some are missing. Quiet and quick when everything is already there.
#   cmake/bootstrap.sh [--bench | --fuzz]
# --bench also installs the peers that the benchmarks compare against: the
# Octave packages for TCP from Octave code, R with data.table, and
# fast_float for the reader's floor (pandas, which make test needs too, is
# always there); make test never asks for them.
# --fuzz also installs clang and its sanitizer and libFuzzer runtimes, for
# make fuzz only.
set -euo pipefail

packages=(cmake g++ make googletest libgtest-dev octave liboctave-dev python3)
# The demo's pictures: Octave plots without a display through gnuplot,
# which needs a font to measure its texts; print -dpng goes through
# Ghostscript (qon_plot's test prints so).
packages+=(gnuplot-nox fonts-freefont-otf ghostscript)
# The tests measure a tool's peak memory with GNU time.
packages+=(time)
# The Python module: pybind11 and NumPy of Debian's own python3, which
# builds it, and pytest, which tests it.
packages+=(python3-dev pybind11-dev python3-pybind11 python3-numpy python3-pytest python3-venv python3-setuptools python3-pip)
# What the package plugs into, optional for its users and tested here: pandas
# and xarray in and out, Dask's cluster behind open_mfdataset, matplotlib for
# plots, and python3-build for the source tarball.
packages+=(python3-pandas python3-xarray python3-dask python3-distributed python3-matplotlib python3-build)
if [ "${1:-}" = "--bench" ]; then
  packages+=(octave-sockets octave-instrument-control)
  packages+=(r-base-core r-cran-data.table libfast-float-dev)
fi
if [ "${1:-}" = "--fuzz" ]; then
  packages+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "bootstrap: installing ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
if ! $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null; then
  # A benchmark peer that cannot be had leaves the others: the benchmark
  # says which one is missing.
  [ "${1:-}" = "--bench" ] || exit 1
  for p in "${missing[@]}"; do
    $sudo apt-get install -y -qq --no-install-recommends "$p" >/dev/null ||
      echo "bootstrap: $p could not be installed"
  done
fi
