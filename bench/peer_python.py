"""A peer of the benchmarks that stays up between its requests: pandas' C
reader and writer, numpy, and the package qon. Each line on the standard
input is one of

    pandas FILE                          pandas.read_csv, C engine, no header
    loadtxt FILE                         numpy.loadtxt
    fromfile-columns FILE OFFSET FRAMES VARS   big-endian floats, one variable after another
    fromfile-rows FILE OFFSET FRAMES VARS      big-endian floats, one frame after another
    matrix FILE FRAMES VARS              take the float32 matrix of FILE (little-endian
                                         floats, one variable after another) as the one to write
    savetxt FILE                         numpy.savetxt of it, "%.9g" (which reads back whole)
    to_csv FILE                          pandas' DataFrame.to_csv of it, blank-separated
    qon-save FILE                        qon.save of it, ASCII rows
    qon-small FOLDER COUNT               qon.save of it, ASCII rows, to COUNT files one
                                         after another

the text files blank-separated numbers, the binary ones read from OFFSET
and widened to doubles (as every other side returns them). Each answer is
one line "SECONDS ROWS COLUMNS SUM" (for a write, SUM is the bytes
written), the seconds those of the read or the write alone, or "missing
WHAT" for a method whose package is not installed. qon is imported from
QON_PYTHON (a build's python folder). The first line it prints is
"ready", followed by the Debian package it lacks when pandas is not
there, or "missing WHAT" when numpy is not there.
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

import gc
import os

if os.environ.get("QON_PYTHON"):
    sys.path.insert(0, os.environ["QON_PYTHON"])
try:
    import qon
except ImportError:
    qon = None

# The matrix the writes write, and its variables' names.
written = {"values": None, "names": None}


def pandas_read(path):
    return pd.read_csv(path, sep=" ", header=None, engine="c")


def binary(path, offset, frames, vars, rows):
    raw = np.fromfile(path, dtype=">f4", count=frames * vars, offset=offset)
    shaped = raw.reshape(frames, vars) if rows else raw.reshape(vars, frames).T
    return shaped.astype(np.float64)


def take_matrix(path, frames, vars):
    x = np.fromfile(path, dtype="<f4", count=frames * vars).reshape(vars, frames).T
    written["values"] = np.asfortranarray(x)
    written["names"] = ["v%02d" % (k + 1) for k in range(vars)]
    return "0 %d %d %.17g" % (frames, vars, float(x.astype(np.float64).sum()))


def write(method, path, words):
    x = written["values"]
    if method == "savetxt":
        np.savetxt(path, x, fmt="%.9g")
    elif method == "to_csv":
        pd.DataFrame(x).to_csv(path, sep=" ", header=False, index=False)
    elif method == "qon-save":
        qon.save(path, written["names"], x, layout="ascii-rows")
    else:
        for k in range(int(words[2])):
            qon.save(os.path.join(path, "qon%d.txt" % k), written["names"], x, layout="ascii-rows")


def write_answer(words):
    method, path = words[0], words[1]
    if method == "to_csv" and pd is None:
        return "missing python3-pandas"
    if method.startswith("qon") and qon is None:
        return "missing qon (QON_PYTHON names no build of it)"
    gc.collect()
    start = time.perf_counter()
    write(method, path, words)
    seconds = time.perf_counter() - start
    x = written["values"]
    size = os.path.getsize(path) if os.path.isfile(path) else 0
    return "%.6f %d %d %d" % (seconds, x.shape[0], x.shape[1], size)


def answer(words):
    method, path = words[0], words[1]
    if method == "matrix":
        return take_matrix(path, int(words[2]), int(words[3]))
    if method in ("savetxt", "to_csv", "qon-save", "qon-small"):
        return write_answer(words)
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
