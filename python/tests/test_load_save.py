"""qon.load and qon.save: the same recordings as Octave's qon_load, bit for
bit; round trips through every layout; lists and patterns; the errors and
the repairs' warning; what a file promised and did not give; the exact time
axis."""

import json
import os
import re
import shutil
import subprocess
import warnings

import numpy as np
import pytest

import qon
from conftest import BIN, SOURCE

FIXTURES = os.path.join(SOURCE, "tests", "fixtures")
LAYOUTS = ("ascii-columns", "ascii-rows", "binary-columns", "binary-rows")

# Units, ranges, a parameter, a constant, comments, and two repairs (b is
# short, c is not declared).
RICH = ("$BEGIN_HEADER\n$COLUMN\n$TITLE Trial 3, left\n$WHEN today\n$SOURCE lab\n$MODEL big walker\n"
        "$INDIVIDUAL s01\n$DT 0.01\n$N 3\n$IN 1\n$OUT 2\n$VAR a m -1 1\n$VAR b rad 0 3.25\n"
        "$PARAM mass 72.5 kg\n$CONST g 9.81 m/s2\n$COMMENT first comment\n$COMMENT\n$END_HEADER\n"
        "$a\n1 2 3\n$b\n4\n$c\n5 6 7\n")
# A name declared twice, a twin in case, an unknown keyword, fewer rows than $N.
TWINS = "$BEGIN_HEADER\n$ROW\n$N 5\n$VAR x\n$VAR X s\n$VAR x m 0 9\n$BOGUS 1\n$END_HEADER\n1 2 3\n4 5 6\n7 8 9\n"
BARE = "$BEGIN_HEADER\n$END_HEADER\n"
# Two variables in ASCII rows: six header lines, the rows begin on line 7.
ROWS = "$BEGIN_HEADER\n$ROW\n$N %d\n$VAR a\n$VAR b\n$END_HEADER\n"


def binary(layout, frames, samples, cut):
    """Samples 1, 2, ... of a and b in LAYOUT ("$COLUMN" or "$ROW"),
    big-endian, less the last CUT bytes."""
    head = "$BEGIN_HEADER\n$BINARY\n%s\n$N %d\n$VAR a\n$VAR b\n$END_HEADER\n" % (layout, frames)
    data = head.encode() + np.arange(1, samples + 1, dtype=">f4").tobytes()
    return data[:len(data) - cut]


def awkward_values(frames=37):
    """Floats of every kind a file keeps: tiny, huge, negative zero,
    subnormal, and (but for ascii-rows) NaN and infinities."""
    rng = np.random.default_rng(5)
    v = np.empty((frames, 4), dtype=np.float32)
    v[:, 0] = rng.normal(size=frames) * 1e-3
    v[:, 1] = rng.normal(size=frames) * 1e30
    v[:, 2] = np.linspace(-5, 5, frames)
    v[:, 3] = np.float32(1.2e-40)
    v[0, 2] = -0.0
    return v


def with_specials(values):
    v = values.copy()
    v[1, 0], v[2, 1], v[3, 2] = np.nan, np.inf, -np.inf
    return v


def write(folder, name, text):
    path = os.path.join(folder, name)
    with open(path, "wb" if isinstance(text, bytes) else "w") as f:
        f.write(text)
    return path


def recording_files(folder):
    """Every kind of file: the fixtures, the example, hand-written headers,
    and files written by qon.save in every layout, plain and scrambled."""
    paths = sorted(os.path.join(FIXTURES, n) for n in os.listdir(FIXTURES))
    paths.append(os.path.join(SOURCE, "examples", "walk.txt"))
    paths += [write(folder, "rich.txt", RICH), write(folder, "twins.txt", TWINS), write(folder, "bare.txt", BARE),
              write(folder, "spilling.txt", ROWS % 4 + "1 2\n3 4 5\n6\n7 8\n"),
              write(folder, "cut.dat", binary("$COLUMN", 10, 20, 10))]
    for layout in LAYOUTS:
        for scrambled in (False, True):
            v = awkward_values() if layout == "ascii-rows" else with_specials(awkward_values())
            path = os.path.join(folder, "%s%s.dat" % (layout, "-scrambled" if scrambled else ""))
            qon.save(path, ["tiny", "huge", "ramp", "subnormal"], v, layout=layout, scrambled=scrambled,
                     units=["m", "N", "s", "-"], title="awkward", dt=0.004)
            paths.append(path)
    return paths


def octave_records(paths, folder):
    """What Octave's qon_load gives for each path."""
    octave = shutil.which("octave")
    if not octave:
        pytest.skip("Octave is not installed")
    toolbox = os.path.join(os.path.dirname(BIN), "toolbox")
    listing = write(folder, "paths.txt", "\n".join(paths) + "\n")
    out = os.path.join(folder, "octave")
    script = "addpath('%s'); addpath('%s'); qon_load_dump('%s', '%s')" % (
        toolbox, os.path.dirname(os.path.abspath(__file__)), listing, out)
    done = subprocess.run([octave, "--no-gui", "--no-window-system", "-q", "--norc", "--eval", script],
                          capture_output=True, text=True, timeout=60)
    records = []
    for k in range(1, len(paths) + 1):
        try:
            with open("%s_%d.json" % (out, k)) as f:
                texts = json.load(f)
        except FileNotFoundError:
            raise AssertionError("Octave did not read %s:\n%s" % (paths[k - 1], done.stderr)) from None
        records.append((texts, np.fromfile("%s_%d.bin" % (out, k), dtype=np.float64)))
    return records


def numbers_of(r):
    """A recording's numbers in the order Octave's dump writes them."""
    head = np.array([r.dt, r.frames_declared, r.in_mark, r.out_mark], dtype=np.float64)
    params = np.array([p.value for p in r.params], dtype=np.float64)
    return np.concatenate([head, r.range.ravel(order="F"), params, r.values.ravel(order="F").astype(np.float64),
                           r.time])


def same_bits(a, b):
    return a.shape == b.shape and np.array_equal(a.view(np.uint64), b.view(np.uint64))


def test_every_file_reads_as_in_octave(folder):
    paths = recording_files(folder)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", qon.RepairWarning)
        doubles = qon.load(paths)
        singles = qon.load(paths, dtype=np.float32)
    for path, r, s, (texts, numbers) in zip(paths, doubles, singles, octave_records(paths, folder)):
        where = os.path.basename(path)
        assert same_bits(numbers_of(r), numbers), where
        # float32 gives the samples the doubles were widened from.
        assert s.values.dtype == np.float32 and same_bits(s.values.astype(np.float64), r.values), where
        shape = texts.pop("shape")
        assert list(r.values.shape) == shape, where
        params = texts.pop("params")
        assert [[p.name, p.units, p.constant] for p in r.params] == params, where
        for field, expected in texts.items():
            assert getattr(r, field) == expected, "%s, %s" % (where, field)
        assert r.file == path and r.values.flags.f_contiguous


def test_what_a_file_holds(folder):
    with pytest.warns(qon.RepairWarning) as caught:
        rich = qon.load(write(folder, "rich.txt", RICH))
    assert len(caught) == 1
    assert str(caught[0].message) == "%s: 2 repairs by the reader, listed in the field repairs" % rich.file
    assert (rich.title, rich.model, rich.individual, rich.layout, rich.frames_declared) == (
        "Trial 3, left", "big walker", "s01", "ascii-columns", 3)
    assert rich.names == ["a", "b", "c"] and rich.units == ["m", "rad", "nounits"]
    assert rich.params == [qon.Param("mass", float(np.float32(72.5)), "kg", False),
                           qon.Param("g", float(np.float32(9.81)), "m/s2", True)]
    assert rich.comments == ["first comment", ""]
    assert rich.repairs[0] == "Read Ascii Col Data: found variable not in header.\nCreating new variable: c"
    np.testing.assert_array_equal(rich.values, [[1, 4, 5], [2, 4, 6], [3, 4, 7]])
    np.testing.assert_array_equal(rich["b"], [4, 4, 4])
    with pytest.warns(qon.RepairWarning):
        twins = qon.load(write(folder, "twins.txt", TWINS))
    assert twins.repairs == [": Unknown keyword '$BOGUS' in data file",
                             "3 of the 5 frames that $N declares were read; the data end at line 11"]
    assert twins.names == ["x", "X"]
    np.testing.assert_array_equal(twins["x"], [3, 6, 9])
    np.testing.assert_array_equal(twins["X"], [2, 5, 8])
    assert "x" in twins and "y" not in twins
    with pytest.raises(KeyError):
        twins["y"]
    np.testing.assert_array_equal(rich["A"], rich["a"])  # only a case twin: the name in another case
    frame = rich.to_pandas() if _have("pandas") else None
    if frame is not None:
        assert list(frame.columns) == rich.names and frame["c"].tolist() == [5, 6, 7]


def _have(module):
    try:
        __import__(module)
        return True
    except ImportError:
        return False


@pytest.mark.parametrize("layout", LAYOUTS)
@pytest.mark.parametrize("scrambled", (False, True))
@pytest.mark.parametrize("dtype", (np.float64, np.float32))
def test_round_trip(folder, layout, scrambled, dtype):
    values = awkward_values() if layout == "ascii-rows" else with_specials(awkward_values())
    names = ["tiny", "huge", "ramp", "subnormal"] if layout == "ascii-columns" else ["a", "A", "x.1", "_z"]
    params = [qon.Param("mass", 72.5, "kg", False), qon.Param("g", 9.75, "", True)]
    path = os.path.join(folder, "trip.dat")
    qon.save(path, names, values.astype(dtype), layout=layout, scrambled=scrambled, dt=0.004, units=["m", "", "s", "-"],
             range=[[-1, 1], [0, 0], [0, 5], [2, 3]], model="walker", individual="s01", title="trip",
             when="today", source="lab", in_mark=2, out_mark=30, params=params, comments=["one", "two"])
    r = qon.load(path, dtype=np.float32)
    assert same_bits(r.values.astype(np.float64), values.astype(np.float64))
    assert (r.names, r.units, r.layout, r.scrambled, r.dt) == (names, ["m", "", "s", "-"], layout, scrambled, 0.004)
    assert (r.model, r.individual, r.title, r.when, r.source, r.in_mark, r.out_mark) == (
        "walker", "s01", "trip", "today", "lab", 2, 30)
    assert r.params == params and r.comments == ["one", "two"] and r.repairs == []
    np.testing.assert_array_equal(r.range, [[-1, 1], [0, 0], [0, 5], [2, 3]])
    # The recording saved as it stands gives the same file back.
    again = os.path.join(folder, "again.dat")
    qon.save(again, r)
    with open(path, "rb") as a, open(again, "rb") as b:
        assert a.read() == b.read()


def test_lists_and_patterns(folder):
    trials = os.path.join(folder, "trials")
    os.mkdir(trials)
    os.mkdir(os.path.join(trials, "folder.dat"))
    for k in (3, 1, 2):
        qon.save(os.path.join(trials, "t%d.dat" % k), ["v"], np.full((k, 1), float(k)))
    found = qon.load(os.path.join(trials, "t*.dat"))
    assert [os.path.basename(r.file) for r in found] == ["t1.dat", "t2.dat", "t3.dat"]
    assert [len(r) for r in found] == [1, 2, 3]
    assert len(qon.load(os.path.join(trials, "*.dat"))) == 3  # a folder that matches is left out
    listed = qon.load([found[2].file, found[0].file])
    assert [r.values[0, 0] for r in listed] == [3.0, 1.0] and qon.load([]) == []
    # A file whose very name looks like a pattern is that file.
    odd = os.path.join(folder, "odd[1].dat")
    qon.save(odd, ["v"], np.ones((4, 1)))
    assert len(qon.load(odd)) == 4
    with pytest.raises(FileNotFoundError, match="no file matches"):
        qon.load(os.path.join(trials, "*.none"))
    # A recording made in Python, or a dict, saves as one that was read.
    made = os.path.join(folder, "made.txt")
    qon.save(made, qon.Recording(["v", "w"], np.eye(2), dt=0.02, layout="ascii-rows", comments=["new"]))
    again = qon.load(made)
    assert (again.layout, again.dt, again.comments) == ("ascii-rows", 0.02, ["new"])
    qon.save(made, {"names": ["u"], "values": [[1.0], [2.0]], "model": "m"})
    assert qon.load(made).model == "m" and qon.load(made)["u"].tolist() == [1.0, 2.0]


@pytest.mark.parametrize("content, values, repairs", [
    (ROWS % 4 + "1 2\n3 4 5\n6\n7 8\n", [[1, 2], [3, 4], [6, 7]], [
        "line 8 goes on after the 2 numbers of frame 2: the rest is skipped",
        "frame 3 takes its 2 numbers from lines 9 to 10; the rest of line 10 is skipped",
        "3 of the 4 frames that $N declares were read; the data end at line 10"]),
    (ROWS % 5 + "1 2\n3 4\n5 6\n", [[1, 2], [3, 4], [5, 6]], [
        "3 of the 5 frames that $N declares were read; the data end at line 9"]),
    (ROWS % 5 + "1 2\n3 abc\n5 6\n", [[1, 2]], [
        "line 8: 'abc' is no number (frame 2, variable b): the rows end there, and the rest of the file is unused",
        "1 of the 5 frames that $N declares were read; the data end at line 8"]),
    (ROWS % 2 + "1 2\n3 4\n5\n", [[1, 2], [3, 4]], [
        "the file ends within frame 3 (line 9), after 1 of its 2 numbers: the frame is left out"]),
    (binary("$COLUMN", 10, 20, 10), np.c_[1:8, 11:18], [
        "7 of the 10 frames that $N declares were read: the file ends after 132 bytes, 2 bytes into sample 8 of "
        "variable b; samples 8 to 10 of variable a are left out"]),
    (binary("$COLUMN", 10, 8, 0), np.c_[1:9, np.zeros(8)], [
        "8 of the 10 frames that $N declares were read: the file ends after 94 bytes, after sample 8 of variable a; "
        "variable b has no samples and reads as zeros"]),
    (binary("$ROW", 10, 20, 10), np.arange(1, 17).reshape(8, 2), [
        "8 of the 10 frames that $N declares were read: the file ends after 129 bytes, 6 bytes into frame 9"]),
    (ROWS % 2 + "1 2\n3 4\r\n$ comment\n5 6 \n\n", [[1, 2], [3, 4], [5, 6]], []),
    (binary("$COLUMN", 10, 20, 0), np.c_[1:11, 11:21], []),
    (binary("$ROW", 10, 20, 0), np.arange(1, 21).reshape(10, 2), []),
], ids=["spilling rows", "fewer rows", "a word", "a frame cut short", "binary columns cut", "a block missing",
        "binary rows cut", "whole rows", "whole binary columns", "whole binary rows"])
def test_what_a_file_did_not_give(folder, content, values, repairs):
    path = write(folder, "short.dat", content)
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        r = qon.load(path)
        single = qon.load(path, dtype=np.float32)
    n = len(repairs)
    told = ["%s: %d %s by the reader, listed in the field repairs" % (path, n, "repair" if n == 1 else "repairs")]
    assert [(w.category, str(w.message)) for w in caught] == [(qon.RepairWarning, t) for t in told * 2 if n]
    assert r.repairs == repairs and single.repairs == repairs
    np.testing.assert_array_equal(r.values, values)
    np.testing.assert_array_equal(single.values, values)


@pytest.mark.parametrize("dt_line, dt", [("$DT 0.01\n", 0.01), ("$DT 1e-3\n", 1e-3), ("$DT 0.0125\n", 0.0125),
                                         ("", 0.008)])
def test_exact_time_axis(folder, dt_line, dt):
    r = qon.load(write(folder, "t.txt", "$BEGIN_HEADER\n$ROW\n" + dt_line + "$VAR a\n$END_HEADER\n1\n2\n3\n4\n"))
    assert r.dt == dt
    assert r.time.dtype == np.float64 and r.time.tolist() == [k * dt for k in range(4)]
    assert qon.Recording(["v"], np.zeros((3, 1)), dt=0.5).time.tolist() == [0, 0.5, 1]


def test_warning_names_the_repaired_files(folder):
    rich = write(folder, "rich.txt", RICH)
    plain = os.path.join(FIXTURES, "gait_rows.txt")
    with pytest.warns(qon.RepairWarning) as caught:
        qon.load([rich, plain, rich])
    assert len(caught) == 1 and str(caught[0].message) == (
        "2 of 3 files needed repairs by the reader (listed in their field repairs): %s (2), %s (2)" % (rich, rich))
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        qon.load(plain)


@pytest.mark.parametrize("make, error, text", [
    (lambda f: os.path.join(f, "missing.dat"), FileNotFoundError, "cannot open '{}': No such file or directory"),
    (lambda f: f, IsADirectoryError, "cannot open '{}': Is a directory"),
    (lambda f: write(f, "notes.txt", "no header here\n"), qon.HeaderError,
     "the header of '{}' is refused: no $BEGIN_HEADER on its first line"),
    (lambda f: (os.mkfifo(os.path.join(f, "fifo")), os.path.join(f, "fifo"))[1], OSError,
     "cannot open '{}': not a regular file"),
])
def test_files_that_cannot_be_read(folder, make, error, text):
    path = make(folder)
    with pytest.raises(error) as raised:
        qon.load(path)
    assert str(raised.value) == text.format(path)
    # Of many files, the first that fails raises.
    with pytest.raises(error):
        qon.load([os.path.join(FIXTURES, "gait_rows.txt"), path, os.path.join(folder, "missing-too")])


def out(folder):
    return os.path.join(folder, "out.dat")


GAIT = os.path.join(FIXTURES, "gait_rows.txt")


@pytest.mark.parametrize("call, error, text", [
    (lambda f: qon.load(3), TypeError, "path must be a path (str or os.PathLike), not int"),
    (lambda f: qon.load("a\0b"), ValueError, "zero character"),
    (lambda f: qon.load(GAIT, dtype=np.int32), ValueError, "dtype must be numpy.float64 or numpy.float32"),
    (lambda f: qon.save(out(f), ["a", "b"], np.zeros((3, 1))), ValueError,
     "cannot save '{out}': 2 names but 1 column of values"),
    (lambda f: qon.save(out(f), ["a"], np.zeros((3, 2))), ValueError,
     "cannot save '{out}': 1 name but 2 columns of values"),
    (lambda f: qon.save(out(f), ["a", "b"], np.zeros((3, 2)), units=["m"]), ValueError,
     "cannot save '{out}': 2 names but 1 unit"),
    (lambda f: qon.save(out(f), ["a"], np.zeros((1, 1)), range=[[0, 1], [0, 1]]), ValueError,
     "cannot save '{out}': range must be a 1x2 matrix"),
    (lambda f: qon.save(out(f), ["a"], np.zeros((1, 1)), title="x\0"), ValueError,
     "cannot save '{out}': title holds a zero character"),
    (lambda f: qon.save(out(f), ["a"], np.zeros((1, 1, 1))), ValueError,
     "cannot save '{out}': values must be a matrix"),
    (lambda f: qon.save(out(f), ["a", "a"], np.zeros((3, 2))), ValueError, "names[0] and names[1] are both 'a'"),
    (lambda f: qon.save(out(f), ["a"], np.zeros((3, 1)), layout="csv"), ValueError, "layout must be 'ascii-columns'"),
    (lambda f: qon.save(out(f), ["a"], np.zeros((3, 1)), colour=1), TypeError, "unknown option 'colour'"),
    (lambda f: qon.save(out(f), ["a"], np.array([[1e39]])), ValueError, "does not fit a 32-bit float"),
    (lambda f: qon.save(out(f), ["a"], np.array([[1.0], [np.nan]]), layout="ascii-rows"), ValueError,
     "ascii-rows holds finite numbers only: 'a' is NaN at frame index 1"),
    (lambda f: qon.save(out(f), ["a"], np.zeros((1, 1)), params=[("k", 1.0), ("two words", 2.0)]), ValueError,
     "params[1].name ('two words') holds white space"),
    (lambda f: qon.save(out(f), ["a"], np.zeros((1, 1)), units=["m", "s"]), ValueError,
     "cannot save '{out}': 1 name but 2 units"),
    (lambda f: qon.save(out(f), ["a"], np.zeros((1, 1)), dt="fast"), TypeError, "dt must be a real number"),
    (lambda f: qon.save(out(f), ["a"], np.zeros((1, 1)), dt=float("nan")), ValueError,
     "dt must be a number of seconds, 0 or more, not nan"),
    (lambda f: qon.save(out(f), ["a"], np.zeros((1, 1)), dt=-1), ValueError, "dt must be a number of seconds"),
    (lambda f: qon.save(out(f), ["a"], np.zeros((1, 1)), dt=float("inf")), ValueError,
     "dt must be a number of seconds"),
    (lambda f: qon.save(out(f), ["a"], np.zeros((1, 1)), units=["m"], range=[[float("nan"), 1]]), ValueError,
     "the range of 'a' must be numbers, not NaN"),
    (lambda f: qon.save(out(f), ["a"], np.zeros((1, 1)), in_mark=-5), ValueError,
     "in_mark must be a whole number, 0 or more"),
    (lambda f: qon.save(out(f), ["a"], np.zeros((1, 1), dtype=complex)), TypeError, "values must be real numbers"),
    (lambda f: qon.save(out(f), "a", np.zeros((1, 1))), TypeError, "names must be a list of str"),
    (lambda f: qon.save(out(f), {"names": ["a"]}), TypeError, "needs names and values"),
    (lambda f: qon.save(os.path.join(f, "no", "such"), ["a"], np.zeros((1, 1))), FileNotFoundError,
     "cannot write"),
    (lambda f: qon.save("/dev/null", ["a"], np.zeros((1, 1))), OSError, "cannot write '/dev/null': not a regular file"),
])
def test_bad_arguments(folder, call, error, text):
    with pytest.raises(error, match=re.escape(text.format(out=out(folder)))):
        call(folder)
    assert os.listdir(folder) == []
