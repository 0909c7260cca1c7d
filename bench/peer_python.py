"""A peer of the benchmarks that stays up between its reads: pandas' C
reader and numpy. Each line on the standard input is one of

    pandas FILE                          pandas.read_csv, C engine, no header
    loadtxt FILE                         numpy.loadtxt
    fromfile-columns FILE OFFSET FRAMES VARS   big-endian floats, one variable after another
    fromfile-rows FILE OFFSET FRAMES VARS      big-endian floats, one frame after another

the text files blank-separated numbers, the binary ones read from OFFSET
and widened to doubles (as every other side returns them). Each answer is
one line "SECONDS ROWS COLUMNS SUM", the seconds those of the read alone,
or "missing WHAT" for a method whose package is not installed. The first
line it prints is "ready", followed by the Debian package it lacks when
pandas is not there, or "missing WHAT" when numpy is not there.
"""
import sys
import time

try:
    import numpy as np
except ImportError:
    print("missing python3-numpy", flush=True)
    sys.exit(0)
try:
    import pandas as pd
except ImportError:
    pd = None


def pandas_read(path):
    return pd.read_csv(path, sep=" ", header=None, engine="c")


def binary(path, offset, frames, vars, rows):
    raw = np.fromfile(path, dtype=">f4", count=frames * vars, offset=offset)
    shaped = raw.reshape(frames, vars) if rows else raw.reshape(vars, frames).T
    return shaped.astype(np.float64)


def answer(words):
    method, path = words[0], words[1]
    if method == "pandas" and pd is None:
        return "missing python3-pandas"
    start = time.perf_counter()
    if method == "pandas":
        x = pandas_read(path)
    elif method == "loadtxt":
        x = np.loadtxt(path)
    elif method in ("fromfile-columns", "fromfile-rows"):
        offset, frames, vars = (int(w) for w in words[2:5])
        x = binary(path, offset, frames, vars, method == "fromfile-rows")
    else:
        return "missing method " + method
    seconds = time.perf_counter() - start
    total = float(np.asarray(x, dtype=np.float64).sum())
    return "%.6f %d %d %.17g" % (seconds, x.shape[0], x.shape[1], total)


def main():
    print("ready" if pd is not None else "ready python3-pandas", flush=True)
    for line in sys.stdin:
        words = line.split()
        if len(words) < 2:
            continue
        print(answer(words), flush=True)


main()
