"""qon.load against pandas.read_csv (C engine) and numpy.loadtxt on the same
recording, as float64 and as float32, in one process, the sides taking
turns in every round.

    python_load_bench.py BUILD FOLDER FRAMES VARS REPEATS

BUILD is the build tree (its python/ holds the package, its
bench/qon_bench_files writes the recording); the files go to FOLDER: the
ASCII rows that qon.load reads and the same numbers without a header for
the peers. Each figure is one line as the other benchmarks print them.
"""
import os
import subprocess
import sys
import time

import numpy as np


def side_text(name, samples, unit="s"):
    v = sorted(samples)
    return "%s %.4g/%.4g/%.4g %s" % (name, v[0], median(v), v[-1], unit)


def median(values):
    v = sorted(values)
    n = len(v)
    return v[n // 2] if n % 2 else (v[n // 2 - 1] + v[n // 2]) / 2


def line(kind, label, a, b, goal=None):
    """b's median over a's: how many times faster a is."""
    ratio = median(b[1]) / median(a[1])
    verdict = "-" if goal is None else ("met" if ratio >= goal else "NOT MET")
    goal_text = "-" if goal is None else ">= %g" % goal
    print("%-60s %s  %s  ratio %6.2f  goal %-10s %s" % (
        "%s  %s" % (kind, label), side_text(*a), side_text(*b), ratio, goal_text, verdict), flush=True)


def timed(read):
    start = time.perf_counter()
    x = read()
    return time.perf_counter() - start, x


def main():
    build, folder, frames, vars, repeats = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), \
        int(sys.argv[5])
    sys.path.insert(0, os.path.join(build, "python"))
    try:
        import qon
    except ImportError as e:
        print("%-60s qon unavailable (%s)  goal %-10s NOT MEASURED" % (
            "fig 6  python ascii rows, speed-up over pandas.read_csv C", e, ">= 10"))
        return
    try:
        import pandas as pd
    except ImportError:
        pd = None
    subprocess.run([os.path.join(build, "bench", "qon_bench_files"), folder, str(frames), str(vars), "plain",
                    "ascii-rows"], check=True, stdout=subprocess.DEVNULL)
    rows = os.path.join(folder, "ascii_rows.txt")
    plain = os.path.join(folder, "plain.txt")
    mb = os.path.getsize(rows) / 1e6
    print("  %d frames x %d variables, %.1f MB of ASCII rows; qon.load on %d threads" % (
        frames, vars, mb, os.cpu_count() or 1), flush=True)

    sides = {}
    for dtype in (np.float64, np.float32):
        key = np.dtype(dtype).name
        sides["qon " + key] = lambda d=dtype: qon.load(rows, dtype=d).values
        if pd is not None:
            sides["pandas " + key] = lambda d=dtype: pd.read_csv(plain, sep=" ", header=None, engine="c",
                                                                 dtype=d).to_numpy()
        sides["loadtxt " + key] = lambda d=dtype: np.loadtxt(plain, dtype=d)
    times = {name: [] for name in sides}
    for _ in range(repeats):
        for name, read in sides.items():
            seconds, x = timed(read)
            times[name].append(seconds)
            if x.shape != (frames, vars):
                sys.exit("%s gave %s, not %d x %d" % (name, x.shape, frames, vars))
    # Every side gives the same numbers, to the float's precision.
    reference = sides["qon float64"]()
    for name, read in sides.items():
        x = read().astype(np.float64)
        if not np.allclose(x, reference, rtol=1e-6, atol=0):
            sys.exit("%s gives other numbers than qon.load" % name)

    for key in ("float64", "float32"):
        qon_side = ("qon.load " + key, times["qon " + key])
        if pd is None:
            print("%-60s peer unavailable (Debian package python3-pandas)  goal %-10s NOT MEASURED" % (
                "fig 6  python ascii rows %s, speed-up over pandas.read_csv C" % key, ">= 10"))
        else:
            line("fig 6", "python ascii rows %s, speed-up over pandas.read_csv C" % key, qon_side,
                 ("pandas " + key, times["pandas " + key]), goal=10)
        line("extra", "python ascii rows %s, speed-up over numpy.loadtxt" % key, qon_side,
             ("loadtxt " + key, times["loadtxt " + key]))
    os.remove(rows)
    os.remove(plain)


main()
