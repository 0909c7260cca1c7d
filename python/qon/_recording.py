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

    recording[name] gives the column of that variable (the exact name
    first, else the one that differs only in case); `name in recording`
    tells whether there is one; to_pandas() gives a pandas DataFrame.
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
        self.units = [""] * len(self.names)
        self.range = np.zeros((len(self.names), 2))
        self.values = np.zeros((0, len(self.names))) if values is None else values
        self.params = []
        self.comments = []
        self.repairs = []
        for name, value in parts.items():
            setattr(self, name, value)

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

    def to_pandas(self):
        """A pandas DataFrame of the values, one column per name, indexed by
        frame. Needs pandas (Debian: python3-pandas), an optional dependency."""
        try:
            import pandas
        except ImportError:
            raise ImportError("Recording.to_pandas() needs pandas (Debian: python3-pandas)") from None
        return pandas.DataFrame(self.values, columns=list(self.names), copy=False)

    def __repr__(self):
        where = " %r" % self.file if self.file else ""
        return "<qon.Recording%s: %d frames x %d variables, %s, dt %g>" % (
            where, self.values.shape[0], self.values.shape[1] if self.values.ndim == 2 else 0, self.layout,
            self.dt)
