"""A recording read from a dataset file, or made to be saved in one."""

import collections

import numpy as np

Param = collections.namedtuple("Param", "name value units constant")
Param.__doc__ = """A parameter of a recording: a $PARAM line, or a $CONST line when
constant is True. units is "" when the file gives none."""

# The parts of a recording besides its values, in the order they are shown.
FIELDS = ("file", "title", "when", "source", "model", "individual", "dt", "layout", "scrambled",
          "frames_declared", "in_mark", "out_mark", "names", "units", "range", "params", "comments",
          "repairs")


class Recording:
    """Everything one dataset file holds, as qon_load gives it in Octave.

    values           NumPy array, frames x variables (float64, or float32 when
                     read with dtype=numpy.float32: the file's own floats)
    names, units     lists of str, one per column of values
    range            NumPy array, variables x 2: each variable's lower and
                     upper end (0, 0 when the file gives none)
    dt               seconds between frames: the text of the header's $DT
                     read in double precision (0.01 for $DT 0.01; 0.008 when
                     the file gives none)
    time             NumPy array of the frame times, frame k (from 0) at
                     k * dt, one per row of values (float64; made from dt
                     and the frames at each use)
    title, when, source, model, individual
                     the header's texts ("" when the file gives none)
    layout           'ascii-columns', 'ascii-rows', 'binary-columns' or
                     'binary-rows'
    scrambled        whether the header was scrambled
    frames_declared  what $N declared (0 when the file declares nothing)
    in_mark, out_mark
                     the marks of $IN and $OUT (0 when none)
    params           list of Param (name, value, units, constant)
    comments         list of str, the $COMMENT lines
    repairs          list of str: each repair of damaged data the reader
                     made, each notice of the header, and what the file
                     promised and did not give (frames short of $N, ASCII
                     rows that run over a line or leave some of it unread, a
                     number that cannot be read), naming the frame or line
    file             the path the recording was read from ("" for a new one)

    A recording maps names to columns, as a pandas DataFrame does:
    recording[name] gives the column of that variable (the exact name
    first, else the one that differs only in case), `name in recording`
    tells whether there is one, iterating yields the names, keys() and
    items() give the names and (name, column) pairs; len() is the number of
    frames. Two recordings are equal when every part and every value is
    (NaN equal to NaN). to_pandas(), to_xarray() and plot() hand it to
    pandas, xarray and matplotlib (each optional).
    Recording(names, values, **parts) makes a new one to save.
    """

    def __init__(self, names=(), values=None, **parts):
        unknown = set(parts) - set(FIELDS)
        if unknown:
            raise TypeError("Recording() got unknown parts: %s" % ", ".join(sorted(unknown)))
        self.file = ""
        self.title = self.when = self.source = self.model = self.individual = ""
        self.dt = 0.008
        self.layout = "binary-columns"
        self.scrambled = False
        self.frames_declared = 0
        self.in_mark = self.out_mark = 0
        self.names = list(names)
        for name in self.names:
            if not isinstance(name, str):
                raise TypeError("a variable's name is a str, not %s" % type(name).__name__)
        self.units = [""] * len(self.names)
        self.range = np.zeros((len(self.names), 2))
        self.values = np.zeros((0, len(self.names))) if values is None else self._columns(values)
        self.params = []
        self.comments = []
        self.repairs = []
        for name, value in parts.items():
            setattr(self, name, value)

    def _columns(self, values):
        """VALUES as frames x variables, one column per name."""
        a = np.asarray(values)
        if a.ndim == 1 and len(self.names) == 1:
            a = a.reshape(-1, 1)
        if a.ndim != 2 or a.shape[1] != len(self.names):
            raise ValueError("%d names but values of shape %s: one column per name is needed"
                             % (len(self.names), a.shape))
        return a

    @classmethod
    def _from_core(cls, parts):
        r = cls.__new__(cls)
        parts.pop("repairs_total", None)
        parts["params"] = [Param(*p) for p in parts["params"]]
        r.__dict__.update(parts)
        return r

    def column_index(self, name):
        """The column of NAME: the exact name, else the one that differs only
        in case (the later one of several); KeyError when there is none."""
        if not isinstance(name, str):
            raise TypeError("a variable's name is a str, not %s" % type(name).__name__)
        names = self.names
        for match in (lambda n: n == name, lambda n: n.lower() == name.lower()):
            for k in range(len(names) - 1, -1, -1):
                if match(names[k]):
                    return k
        raise KeyError(name)

    def __getitem__(self, name):
        return self.values[:, self.column_index(name)]

    def __contains__(self, name):
        try:
            self.column_index(name)
        except (KeyError, TypeError):
            return False
        return True

    def __len__(self):
        """The number of frames."""
        return self.values.shape[0]

    @property
    def time(self):
        """The frame times: frame k (from 0) at k * dt, as Octave's
        qon_load gives them in the field time."""
        return np.arange(len(self), dtype=np.float64) * float(self.dt)

    def __iter__(self):
        return iter(list(self.names))

    def keys(self):
        """The names, one per column."""
        return list(self.names)

    def items(self):
        """(name, column) for every column, in order."""
        return [(name, self.values[:, k]) for k, name in enumerate(self.names)]

    def __eq__(self, other):
        if not isinstance(other, Recording):
            return NotImplemented
        for part in FIELDS + ("values",):
            mine, theirs = getattr(self, part), getattr(other, part)
            if isinstance(mine, np.ndarray) or isinstance(theirs, np.ndarray):
                mine, theirs = np.asarray(mine), np.asarray(theirs)
                if mine.shape != theirs.shape or not np.array_equal(mine, theirs, equal_nan=True):
                    return False
            elif mine != theirs:
                return False
        return True

    # Equal recordings may change: a recording is no key of a dict.
    __hash__ = None

    def to_pandas(self):
        """A pandas DataFrame of the values, one column per name, indexed by
        each frame's time in seconds ("time"); df.attrs["units"] maps the
        names to their units. qon.save takes it back. Needs pandas (Debian:
        python3-pandas), an optional dependency."""
        try:
            import pandas
        except ImportError:
            raise ImportError("Recording.to_pandas() needs pandas (Debian: python3-pandas)") from None
        frame = pandas.DataFrame(self.values, columns=list(self.names),
                                 index=pandas.Index(self.time, name="time"), copy=False)
        frame.attrs["units"] = dict(zip(self.names, self.units))
        return frame

    def to_xarray(self):
        """An xarray Dataset: one data variable per name on the dimension
        "time" (each frame's time in seconds), units and range in each
        variable's attrs, the other parts in the Dataset's attrs, as
        xarray.open_dataset(path, engine="qon") gives it. The values are
        wrapped, not copied. qon.save takes it back. Needs xarray (Debian:
        python3-xarray), an optional dependency."""
        from ._xarray import to_dataset

        return to_dataset(self)

    def plot(self, **figure_options):
        """A matplotlib Figure: time on the x axis, one axes per unit (the
        variables of one unit share it), a line per variable labelled by its
        name, the title as the figure's title. FIGURE_OPTIONS go to
        matplotlib.pyplot.figure. Needs matplotlib (Debian:
        python3-matplotlib), an optional dependency."""
        from ._plot import plot

        return plot(self, **figure_options)

    def __repr__(self):
        where = " %r" % self.file if self.file else ""
        return "<qon.Recording%s: %d frames x %d variables, %s, dt %g>" % (
            where, self.values.shape[0], self.values.shape[1] if self.values.ndim == 2 else 0, self.layout,
            self.dt)
