"""What qon.save takes from a pandas DataFrame or an xarray Dataset.

Neither library is imported here: a DataFrame or a Dataset can only come
from one already imported.
"""

import sys

import numpy as np

# The dimension of a recording's frames in a Dataset.
DIMENSION = "time"

# What a Dataset's attrs may give the file (as to_xarray puts them there).
DATASET_PARTS = ("title", "when", "source", "model", "individual", "dt", "layout", "scrambled", "in_mark",
                 "out_mark", "comments", "params")


def _instance(value, module, name):
    found = sys.modules.get(module)
    return found is not None and isinstance(value, getattr(found, name))


def is_table(value):
    return _instance(value, "pandas", "DataFrame") or _instance(value, "xarray", "Dataset")


def _seconds(times):
    """TIMES in seconds as float64: numbers as they are, timedeltas converted,
    datetimes from the first; None for anything else."""
    times = np.asarray(times)
    if times.dtype.kind == "m":
        return times / np.timedelta64(1, "s")
    if times.dtype.kind == "M":
        return (times - times[:1]) / np.timedelta64(1, "s")
    if times.dtype.kind in "iuf":
        return times.astype(np.float64)
    return None


def _spacing(times):
    """The step in seconds of evenly spaced TIMES, or None."""
    times = _seconds(times)
    if times is None or times.ndim != 1 or times.size < 2:
        return None
    step = times[1] - times[0]
    if not step > 0 or not np.allclose(np.diff(times), step, rtol=1e-6, atol=0):
        return None
    return float(step)


def _agrees(given, dt):
    return isinstance(given, (int, float, np.number)) and bool(np.isclose(given, dt, rtol=1e-6, atol=0))


def _column_names(labels, what):
    names = list(labels)
    for n in names:
        if not isinstance(n, str):
            raise TypeError("the %s of a recording must be str, not %s (%r)" % (what, type(n).__name__, n))
    return names


def _frame_parts(frame):
    names = _column_names(frame.columns, "column labels")
    dtypes = set(frame.dtypes)
    dtype = np.float32 if dtypes == {np.dtype(np.float32)} else np.float64
    parts = {"names": names, "values": np.asfortranarray(frame.to_numpy(dtype=dtype))}
    units = frame.attrs.get("units")
    if isinstance(units, dict):
        parts["units"] = [str(units.get(n, "")) for n in names]
    dt = _spacing(frame.index.to_numpy())
    if dt is not None:
        parts["dt"] = dt
    return parts


def _dataset_parts(dataset):
    keys = [k for k in dataset.data_vars]
    for key in keys:
        if dataset[key].dims != (DIMENSION,):
            raise ValueError("data variable %r lies on %s; a recording's variables lie on (%r,) alone"
                             % (key, dataset[key].dims, DIMENSION))
    names = _column_names([dataset[k].attrs.get("name", k) for k in keys], "data variables' names")
    columns = [dataset[k].values for k in keys]
    dtype = np.float32 if columns and all(c.dtype == np.float32 for c in columns) else np.float64
    values = np.empty((dataset.sizes.get(DIMENSION, 0), len(keys)), dtype=dtype, order="F")
    for k, column in enumerate(columns):
        values[:, k] = column
    parts = {"names": names, "values": values,
             "units": [str(dataset[k].attrs.get("units", "")) for k in keys]}
    if all("range" in dataset[k].attrs for k in keys):
        parts["range"] = np.array([np.asarray(dataset[k].attrs["range"], dtype=np.float64) for k in keys])
    for part in DATASET_PARTS:
        if part in dataset.attrs:
            parts[part] = dataset.attrs[part]
    # The time coordinate tells the frames' spacing as they are now (a
    # Dataset thinned out keeps its attrs); the attrs' dt, exact, where the
    # two agree.
    if DIMENSION in dataset.coords:
        dt = _spacing(dataset[DIMENSION].values)
        if dt is not None and not _agrees(parts.get("dt"), dt):
            parts["dt"] = dt
    return parts


def table_parts(table):
    """The parts of a recording a DataFrame or a Dataset gives."""
    return _frame_parts(table) if _instance(table, "pandas", "DataFrame") else _dataset_parts(table)
