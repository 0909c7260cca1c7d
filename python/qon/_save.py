"""qon.save: a dataset file written with the project's writer."""

import collections.abc
import numbers
import os
import re

import numpy as np

from . import _qon
from ._recording import Recording
from ._tables import is_table, table_parts

TEXTS = ("title", "when", "source", "model", "individual")
OPTIONS = TEXTS + ("dt", "layout", "scrambled", "in_mark", "out_mark", "units", "range", "params", "comments")


def _checked(value, what):
    """VALUE, a str that a file can hold."""
    if not isinstance(value, str):
        raise TypeError("%s must be a str, not %s" % (what, type(value).__name__))
    if "\0" in value:
        raise ValueError("%s holds a zero character, which a file cannot" % what)
    return value


def _text(value, what):
    """A header text: None or "" for none."""
    return None if value is None else _checked(value, what) or None


def _texts(value, what, one_text=False):
    if one_text and isinstance(value, str):
        value = [value]
    if isinstance(value, (str, bytes)) or not isinstance(value, collections.abc.Iterable):
        raise TypeError("%s must be a list of str, not %s" % (what, type(value).__name__))
    return [_checked(t, "%s[%d]" % (what, i)) for i, t in enumerate(value)]


def _number(value, what):
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        raise TypeError("%s must be a real number, not %s" % (what, type(value).__name__))
    return float(value)


def _flag(value, what):
    if isinstance(value, (bool, np.bool_)):
        return bool(value)
    return _number(value, what) != 0


def _counted(n, word):
    """N and the word, in the singular for one: "1 name", "2 names"."""
    return "%d %s%s" % (n, word, "" if n == 1 else "s")


def _values(values, count):
    try:
        a = np.asarray(values)
    except Exception as e:
        raise TypeError("values must be a real matrix of numbers: %s" % e) from None
    if a.dtype not in (np.float32, np.float64):
        if a.dtype.kind not in "biuf":
            raise TypeError("values must be real numbers (float64 or float32), not %s" % a.dtype)
        a = a.astype(np.float64)
    if a.ndim == 1 and count == 1:
        a = a.reshape(-1, 1)
    if a.ndim != 2:
        raise ValueError("values must be a matrix of frames x variables (2 dimensions), not %d" % a.ndim)
    columns = a.shape[1] if a.size or count else 0
    if columns != count:
        raise ValueError("%s but %s of values" % (_counted(count, "name"), _counted(columns, "column")))
    return np.asfortranarray(a)


def _range(value, count):
    if value is None:
        return None
    a = np.asarray(value)
    if a.dtype.kind not in "biuf" or a.shape != (count, 2):
        raise ValueError("range must be a %dx2 matrix: a lower and an upper end per name" % count)
    return np.asfortranarray(a, dtype=np.float64)


def _param(p, i):
    label = "params[%d]" % i
    if isinstance(p, collections.abc.Mapping):
        if "name" not in p:
            raise TypeError("%s needs a name" % label)
        fields = [p["name"], p.get("value", 0.0), p.get("units"), p.get("constant", False)]
    elif isinstance(p, (tuple, list)) and 1 <= len(p) <= 4:
        fields = list(p) + [0.0, None, False][len(p) - 1:]
    else:
        raise TypeError("%s must be a qon.Param, a (name, value, units, constant) tuple or a dict, not %s"
                        % (label, type(p).__name__))
    name, value, units, constant = fields
    if not isinstance(name, str):
        raise TypeError("%s.name must be a str, not %s" % (label, type(name).__name__))
    units = _text(units, label + ".units")
    return (_text(name, label + ".name") or "", _number(value, label + ".value"), units, bool(constant))


def _parts_of(recording):
    if isinstance(recording, Recording):
        return {k: getattr(recording, k) for k in ("names", "values") + OPTIONS if hasattr(recording, k)}
    if isinstance(recording, collections.abc.Mapping):
        return dict(recording)
    raise TypeError("save(path, recording) takes a qon.Recording or a dict, not %s" % type(recording).__name__)


# The writer's reasons count names, comments and frames from 1, as Octave
# does; in Python they count from 0.
_ONE_BASED = re.compile(r"\b(names|comments)\{(\d+)\}|\bparams\((\d+)\)|\bat frame (\d+)")


def _from_zero(match):
    if match.group(1):
        return "%s[%d]" % (match.group(1), int(match.group(2)) - 1)
    if match.group(3):
        return "params[%d]" % (int(match.group(3)) - 1)
    return "at frame index %d" % (int(match.group(4)) - 1)


def _check_options(options):
    unknown = sorted(set(options) - set(OPTIONS))
    if unknown:
        raise TypeError("save() got an unknown option '%s'" % unknown[0])


def save(path, names, values=None, **options):
    """Write a dataset file.

        save(path, recording)
        save(path, table, dt=..., layout=..., ...)
        save(path, names, values, dt=0.008, layout='binary-columns',
             scrambled=False, units=None, range=None, model=None,
             individual=None, title=None, when=None, source=None,
             in_mark=0, out_mark=0, params=None, comments=None)

    recording: a qon.Recording (as qon.load gives) or a dict with the keys
    names and values and any of the options. names: a list of str, one per
    column of values; values: frames x variables, float64 or float32 (float32
    is written bit for bit; other numbers are taken as float64). layout is
    'ascii-columns', 'ascii-rows', 'binary-columns' or 'binary-rows'. units:
    a list of str, one per name; range: names x 2 (lower, upper); params: a
    list of qon.Param, (name, value, units, constant) tuples or dicts;
    comments: a list of str (or one str).

    table: a pandas DataFrame, its columns the names (units from
    df.attrs["units"], a dict by name, and dt from an evenly spaced index of
    seconds, timedeltas or datetimes, as Recording.to_pandas() gives them),
    or an xarray Dataset, its data variables on the dimension "time" the
    names (units and range from their attrs; the recording's texts and the
    rest from the Dataset's attrs; dt from an evenly spaced time coordinate,
    else from the attrs, as Recording.to_xarray() gives them). The options
    given override what the table says.

    The file at path is either the whole new one or, when anything fails,
    left as it was. Raises TypeError for an argument of the wrong kind,
    ValueError for what a dataset file cannot hold ("cannot save 'PATH':
    2 names but 1 column of values": the text names the file and says what),
    MemoryError, and OSError when the file cannot be written.
    """
    path = os.fspath(path) if isinstance(path, os.PathLike) else path
    if not isinstance(path, str) or not path:
        raise TypeError("path must be a file name (a non-empty str or os.PathLike)")
    if "\0" in path:
        raise ValueError("path holds a zero character, which names no file")
    if values is None and is_table(names):
        _check_options(options)
        parts = dict(table_parts(names), **options)
    elif values is None and not isinstance(names, (list, tuple)):
        if options:
            raise TypeError("save(path, recording) takes no options: set them in the recording")
        parts = _parts_of(names)
        if "names" not in parts or "values" not in parts:
            raise TypeError("the recording needs names and values")
    else:
        if values is None:
            raise TypeError("save(path, names, values, ...) needs the values")
        _check_options(options)
        parts = dict(options, names=names, values=values)
    layout = parts.get("layout", "binary-columns")
    if not isinstance(layout, str):
        raise TypeError("layout must be a str, not %s" % type(layout).__name__)
    # What the file cannot hold names the file, as the writer's reasons do.
    try:
        _check_and_write(path, parts, layout)
    except ValueError as e:
        why = _ONE_BASED.sub(_from_zero, str(e))
        if not why.startswith("cannot save '"):
            why = "cannot save '%s': %s" % (path, why)
        raise ValueError(why) from None


def _check_and_write(path, parts, layout):
    names = _texts(parts["names"], "names")
    count = len(names)
    units = parts.get("units")
    if units is not None:
        units = _texts(units, "units")
        if len(units) != count:
            raise ValueError("%s but %s" % (_counted(count, "name"), _counted(len(units), "unit")))
    params = parts.get("params") or []
    comments = parts.get("comments")
    _write(path, parts, names, units, params, comments, layout, count)


def _write(path, parts, names, units, params, comments, layout, count):
    _qon.save_file(
        path,
        {t: _text(parts.get(t), t) for t in TEXTS},
        _number(parts.get("dt", 0.008), "dt"),
        layout,
        _flag(parts.get("scrambled", False), "scrambled"),
        _number(parts.get("in_mark", 0), "in_mark"),
        _number(parts.get("out_mark", 0), "out_mark"),
        names,
        units,
        _range(parts.get("range"), count),
        _values(parts["values"], count),
        [_param(p, i) for i, p in enumerate(params)],
        [] if comments is None else _texts(comments, "comments", one_text=True),
    )
