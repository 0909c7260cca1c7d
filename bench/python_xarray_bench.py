"""The xarray backend against qon.load on the same files, in one process,
the sides taking turns in every round.

    python_xarray_bench.py BUILD FOLDER FRAMES VARS REPEATS FILES FILE_FRAMES FILE_VARS WORKERS

- xarray.open_dataset(engine="qon") of the FRAMES x VARS ASCII rows file
  against qon.load of it (goal: at most 1.5 times its time), and whether
  Recording.to_xarray copies any values (it must not);
- xarray.open_mfdataset(parallel=True) of FILES files of FILE_FRAMES x
  FILE_VARS on a local Dask cluster of WORKERS worker processes, against
  qon.load of the same list: files per second of each, no goal.

BUILD is the build tree (its python/ holds the package, its
bench/qon_bench_files writes the large recording); the files go to FOLDER.
Each figure is one line as the other benchmarks print them.
"""
import gc
import os
import subprocess
import sys
import time

import numpy as np


def median(values):
    v = sorted(values)
    n = len(v)
    return v[n // 2] if n % 2 else (v[n // 2 - 1] + v[n // 2]) / 2


def side_text(name, samples, unit="s"):
    v = sorted(samples)
    return "%s %.4g/%.4g/%.4g %s" % (name, v[0], median(v), v[-1], unit)


def line(kind, label, a, b, most=None):
    """a's median over b's: how many times b's time a takes."""
    ratio = median(a[1]) / median(b[1])
    verdict = "-" if most is None else ("met" if ratio <= most else "NOT MET")
    goal_text = "-" if most is None else "<= %g" % most
    print("%-60s %s  %s  ratio %6.2f  goal %-10s %s" % (
        "%s  %s" % (kind, label), side_text(*a), side_text(*b), ratio, goal_text, verdict), flush=True)


def unavailable(label, why, goal):
    print("%-60s %s  goal %-10s NOT MEASURED" % (label, why, goal), flush=True)


def rounds(sides, repeats):
    """Each side once to warm up, then REPEATS rounds of every side in turn;
    the garbage of one side is collected before the next is timed."""
    times = {name: [] for name in sides}
    for k in range(repeats + 1):
        for name, run in sides.items():
            gc.collect()
            start = time.perf_counter()
            run()
            if k:
                times[name].append(time.perf_counter() - start)
    return times


def open_dataset_figures(qon, xr, build, folder, frames, vars, repeats):
    subprocess.run([os.path.join(build, "bench", "qon_bench_files"), folder, str(frames), str(vars), "plain",
                    "ascii-rows"], check=True, stdout=subprocess.DEVNULL)
    rows = os.path.join(folder, "ascii_rows.txt")
    os.remove(os.path.join(folder, "plain.txt"))
    print("  %d frames x %d variables, %.1f MB of ASCII rows" % (frames, vars, os.path.getsize(rows) / 1e6),
          flush=True)
    ds = xr.open_dataset(rows, engine="qon")
    recording = qon.load(rows)
    if not all(np.array_equal(ds[n].values, recording[n]) for n in recording):
        sys.exit("xarray.open_dataset gives other numbers than qon.load")
    del ds
    times = rounds({"open_dataset": lambda: xr.open_dataset(rows, engine="qon"),
                    "qon.load": lambda: qon.load(rows)}, repeats)
    line("fig 22a", "xarray.open_dataset ascii rows, time / qon.load", ("open_dataset", times["open_dataset"]),
         ("qon.load", times["qon.load"]), most=1.5)
    wrapped = recording.to_xarray()
    copies = sum(not np.shares_memory(wrapped[n].values, recording.values) for n in recording)
    print("%-60s %d of %d variables copied  goal %-10s %s" % (
        "fig 22b  Recording.to_xarray copies of the values", copies, len(recording.names), "0",
        "met" if copies == 0 else "NOT MET"), flush=True)
    os.remove(rows)


def many_files_figures(qon, xr, folder, count, frames, vars, workers, repeats):
    try:
        import distributed
    except ImportError as e:
        unavailable("fig 22c  open_mfdataset on %d worker processes" % workers, "dask.distributed unavailable "
                    "(%s; Debian python3-distributed)" % e, "-")
        return
    trials = os.path.join(folder, "trials")
    os.makedirs(trials, exist_ok=True)
    rng = np.random.default_rng(22)
    paths = []
    for k in range(count):
        paths.append(os.path.join(trials, "trial%03d.txt" % k))
        qon.save(paths[-1], ["v%d" % i for i in range(vars)], rng.standard_normal((frames, vars)), dt=0.01,
                 layout="ascii-rows")
    with distributed.LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                                  dashboard_address=None, host="127.0.0.1") as cluster, \
            distributed.Client(cluster):
        def on_the_cluster():
            ds = xr.open_mfdataset(paths, engine="qon", combine="nested", concat_dim="trial", parallel=True)
            ds.load()
        times = rounds({"open_mfdataset": on_the_cluster, "qon.load(list)": lambda: qon.load(paths)}, repeats)
    rates = {name: [count / t for t in samples] for name, samples in times.items()}
    print("%-60s %s  %s  ratio %6.2f  goal %-10s -" % (
        "fig 22c  %d files of %d x %d, files per second" % (count, frames, vars),
        side_text("open_mfdataset on %d processes" % workers, rates["open_mfdataset"], "files/s"),
        side_text("qon.load(list)", rates["qon.load(list)"], "files/s"),
        median(rates["open_mfdataset"]) / median(rates["qon.load(list)"]), "-"), flush=True)
    for p in paths:
        os.remove(p)


def main():
    build, folder = sys.argv[1], sys.argv[2]
    frames, vars, repeats, count, file_frames, file_vars, workers = (int(a) for a in sys.argv[3:10])
    sys.path.insert(0, os.path.join(build, "python"))
    try:
        import qon
        import xarray as xr
    except ImportError as e:
        unavailable("fig 22a  xarray.open_dataset ascii rows, time / qon.load", "unavailable (%s)" % e, "<= 1.5")
        return
    open_dataset_figures(qon, xr, build, folder, frames, vars, repeats)
    many_files_figures(qon, xr, folder, count, file_frames, file_vars, workers, repeats)


if __name__ == "__main__":
    main()
