"""qon.load: dataset files read whole, on the machine's cores."""

import os
import warnings

import numpy as np

from . import _qon
from ._recording import Recording

# Files named one by one in the warning of a call that read many.
NAMED_IN_WARNING = 5


class RepairWarning(UserWarning):
    """The reader repaired damaged data of a file, or the file did not give
    what it promised; the recording's repairs list each case."""


def _path(value, what):
    if isinstance(value, os.PathLike):
        value = os.fspath(value)
    if isinstance(value, bytes):
        value = os.fsdecode(value)
    if not isinstance(value, str):
        raise TypeError("%s must be a path (str or os.PathLike), not %s" % (what, type(value).__name__))
    if "\0" in value:
        raise ValueError("%s holds a zero character, which names no file" % what)
    return value


def _single(dtype):
    try:
        kind = np.dtype(dtype)
    except TypeError:
        raise TypeError("dtype must be numpy.float64 or numpy.float32, not %r" % (dtype,)) from None
    if kind == np.float64:
        return False
    if kind == np.float32:
        return True
    raise ValueError("dtype must be numpy.float64 or numpy.float32, not %s" % kind)


def _warn_of_repairs(paths, totals):
    repaired = [(p, n) for p, n in zip(paths, totals) if n > 0]
    if not repaired:
        return
    if len(paths) == 1:
        n = totals[0]
        text = "%s: %d %s by the reader, listed in the field repairs" % (
            paths[0], n, "repair" if n == 1 else "repairs")
    else:
        text = "%d of %d files needed repairs by the reader (listed in their field repairs):" % (
            len(repaired), len(paths))
        named = repaired[:NAMED_IN_WARNING]
        text += ",".join(" %s (%d)" % (p, n) for p, n in named)
        if len(repaired) > len(named):
            text += " and %d more" % (len(repaired) - len(named))
    warnings.warn(text, RepairWarning, stacklevel=4)


def _read(paths, single):
    parts = _qon.load_files(paths, single)
    totals = [p["repairs_total"] for p in parts]
    recordings = [Recording._from_core(p) for p in parts]
    _warn_of_repairs(paths, totals)
    return recordings


def load(path, dtype=np.float64):
    """Read dataset files whole.

    path: the path of one file, which gives one Recording; a list or tuple
    of paths, or a pattern such as 'trials/*.dat' (*, ? and [...], when no
    file has that very name), which gives a list of Recordings, the files of
    a pattern in sorted order. Many files are read at once on the machine's
    cores, without the GIL.

    dtype: numpy.float64 (the default) gives the values widened to doubles,
    as Octave's qon_load; numpy.float32 gives the file's own floats, bit for
    bit, in half the memory.

    Raises FileNotFoundError (or another OSError) for a file that cannot be
    opened or is no regular file, and for a pattern that matches no file;
    qon.HeaderError for a file whose header the reader refuses; MemoryError
    when the values do not fit in memory. Of many files, the first that
    fails raises, and nothing is returned. When the reader repaired damaged
    data, or a file did not give what it promised (fewer frames than its
    $N; in ASCII rows a line that goes on after a frame's numbers, a frame
    that takes numbers from the next lines, a number that cannot be read),
    one qon.RepairWarning tells which files; their repairs list each case,
    one text each, naming the frame or the line (both counted from 1). The
    values are those the reader gives either way.

    A Recording's dt is the text of the header's $DT read in double
    precision (0.01 for $DT 0.01), and its time the frame times, k * dt for
    frame k from 0, as Octave's qon_load gives them.
    """
    single = _single(dtype)
    if isinstance(path, (list, tuple)):
        paths = [_path(p, "path %d of the list" % i) for i, p in enumerate(path)]
        return _read(paths, single) if paths else []
    path = _path(path, "path")
    matches = _qon.expand_pattern(path)
    if matches is None:
        return _read([path], single)[0]
    if not matches:
        raise FileNotFoundError("no file matches '%s'" % path)
    return _read(matches, single)
