"""Recordings as xarray Datasets, and the xarray backend "qon".

    xarray.open_dataset("walk.txt", engine="qon")
    xarray.open_mfdataset("trials/*.dat", engine="qon", combine="nested",
                          concat_dim="trial", parallel=True)

A Dataset holds one data variable per variable of the recording, on the
dimension "time", whose coordinate is each frame's time in seconds. The
variables' attrs carry units and range, the Dataset's attrs the recording's
texts and numbers. xarray finds the backend through the installed package's
entry point; it needs xarray (Debian: python3-xarray), an optional
dependency of qon.
"""

import os

import numpy as np

try:
    import xarray
    from xarray.backends import BackendEntrypoint
except ImportError as missing:  # the package works without xarray
    xarray = None
    BackendEntrypoint = object
    _MISSING = missing

from . import _qon
from ._tables import DIMENSION
# The recording's parts a Dataset carries in its attrs.
ATTRS = ("title", "when", "source", "model", "individual", "dt", "layout", "scrambled", "frames_declared",
         "in_mark", "out_mark", "comments", "params", "repairs", "file")
# What the header's first line may take at most (the reader's own bound).
FIRST_LINE_LIMIT = 1000


def require_xarray(what):
    if xarray is None:
        raise ImportError("%s needs xarray (Debian: python3-xarray): %s" % (what, _MISSING)) from None


def _keys(names):
    """A data variable's key per name: the name, unless another variable
    took it or it is the dimension's, then the name with a number."""
    keys, taken = [], {DIMENSION}
    for name in names:
        key, n = name, 1
        while key in taken:
            n += 1
            key = "%s_%d" % (name, n)
        taken.add(key)
        keys.append(key)
    return keys


def to_dataset(recording, drop_variables=None):
    """The Dataset of RECORDING; its values' columns are wrapped, not copied."""
    require_xarray("Recording.to_xarray()")
    drop = set([drop_variables] if isinstance(drop_variables, str) else drop_variables or ())
    values = recording.values
    data = {}
    for k, (name, key) in enumerate(zip(recording.names, _keys(recording.names))):
        if name in drop or key in drop:
            continue
        attrs = {"units": recording.units[k], "range": np.asarray(recording.range[k], dtype=np.float64)}
        if key != name:
            attrs["name"] = name
        data[key] = xarray.Variable((DIMENSION,), values[:, k], attrs=attrs)
    attrs = {}
    for part in ATTRS:
        value = getattr(recording, part)
        attrs[part] = list(value) if isinstance(value, list) else value
    time = xarray.Variable((DIMENSION,), recording.time, attrs={"units": "s"})
    return xarray.Dataset(data, coords={DIMENSION: time}, attrs=attrs)


def opens_header(path):
    """Whether the file at PATH begins as a dataset file, plain or scrambled."""
    try:
        with open(path, "rb") as f:
            line = f.readline(FIRST_LINE_LIMIT)
    except (OSError, TypeError, ValueError):
        return False
    return _qon.opens_header(line.rstrip(b"\r\n"))


class QonBackendEntrypoint(BackendEntrypoint):
    """Reads dataset files (any layout, plain or scrambled) with qon.load."""

    description = "Dataset files of the qon toolbox (motion and simulation recordings)"
    open_dataset_parameters = ("filename_or_obj", "drop_variables")

    # A recording holds no CF encoding: xarray's decoding options, which it
    # hands on when they are given, have nothing to undo here.
    def open_dataset(self, filename_or_obj, *, drop_variables=None, mask_and_scale=None, decode_times=None,
                     decode_timedelta=None, use_cftime=None, concat_characters=None, decode_coords=None):
        from ._load import load

        path = os.fspath(filename_or_obj) if isinstance(filename_or_obj, os.PathLike) else filename_or_obj
        if not isinstance(path, str):
            raise TypeError("the qon backend reads a file by its path (a str or os.PathLike), not %s"
                            % type(filename_or_obj).__name__)
        return to_dataset(load(path), drop_variables)

    def guess_can_open(self, filename_or_obj):
        if not isinstance(filename_or_obj, (str, os.PathLike)):
            return False
        return os.path.isfile(filename_or_obj) and opens_header(filename_or_obj)
