"""Recordings in the scientific Python ecosystem: the xarray backend,
pandas and xarray in and out of qon.save, a Recording as a mapping, its
plot, and the package's version."""

import importlib.metadata
import os

import numpy as np
import pytest

import qon

xr = pytest.importorskip("xarray")
pandas = pytest.importorskip("pandas")

LAYOUTS = ["ascii-columns", "ascii-rows", "binary-columns", "binary-rows"]


def make(path, layout="ascii-rows", scrambled=False, frames=50):
    values = np.column_stack([np.sin(np.arange(frames) / 7.0), np.cos(np.arange(frames) / 5.0),
                              np.arange(frames) * 2.5]).astype(np.float32)
    qon.save(path, ["hip", "knee", "force"], values, dt=0.01, layout=layout, scrambled=scrambled,
             units=["rad", "rad", "N"], range=[[-1, 1], [-1, 1], [0, 200]], model="walker", individual="s07",
             title="a walk", params=[("mass", 72.5, "kg", False)], comments=["first", "second"])
    return str(path)


@pytest.mark.parametrize("layout", LAYOUTS)
@pytest.mark.parametrize("scrambled", [False, True])
def test_open_dataset_by_its_first_line(tmp_path, layout, scrambled):
    path = make(tmp_path / "walk.dat", layout, scrambled)
    recording = qon.load(path)
    ds = xr.open_dataset(path)  # no engine named: the backend knows the file
    assert list(ds.data_vars) == ["hip", "knee", "force"]
    assert ds["knee"].dims == ("time",)
    np.testing.assert_array_equal(ds["knee"].values, recording["knee"])
    np.testing.assert_array_equal(ds["time"].values, np.arange(50) * 0.01)
    assert ds["force"].attrs["units"] == "N"
    assert list(ds["force"].attrs["range"]) == [0, 200]
    for part in ("title", "model", "individual", "layout", "scrambled", "frames_declared", "comments"):
        assert ds.attrs[part] == getattr(recording, part), part
    assert ds.attrs["dt"] == 0.01 and ds.attrs["params"] == recording.params
    assert list(xr.open_dataset(path, engine="qon", drop_variables=["hip"]).data_vars) == ["knee", "force"]
    # xarray's decoding options find nothing to decode.
    decoded = xr.open_dataset(path, engine="qon", decode_times=False, mask_and_scale=False, decode_timedelta=True)
    assert decoded.identical(ds)


def test_guess_leaves_other_files(tmp_path):
    backend = qon._xarray.QonBackendEntrypoint()
    other = tmp_path / "notes.txt"
    other.write_text("no dataset here\n$BEGIN_HEADER on the second line\n")
    assert not backend.guess_can_open(str(other))
    assert not backend.guess_can_open(str(tmp_path))
    assert not backend.guess_can_open(str(tmp_path / "missing.dat"))
    assert backend.guess_can_open(make(tmp_path / "walk.dat"))


def test_to_xarray_wraps_the_values(tmp_path):
    recording = qon.load(make(tmp_path / "walk.dat"))
    ds = recording.to_xarray()
    for name in recording:
        assert np.shares_memory(ds[name].values, recording.values)
    # Names the Dataset cannot hold as they are keep their name in attrs.
    twins = qon.Recording(["time", "a", "a"], np.zeros((3, 3))).to_xarray()
    assert list(twins.data_vars) == ["time_2", "a", "a_2"]
    assert twins["time_2"].attrs["name"] == "time"


@pytest.mark.parametrize("layout", LAYOUTS)
def test_tables_round_trip_bit_for_bit(tmp_path, layout):
    first = qon.load(make(tmp_path / "walk.dat", layout))
    for table in (first.to_pandas(), first.to_xarray()):
        again = tmp_path / "again.dat"
        qon.save(again, table, layout=layout)
        second = qon.load(str(again))
        np.testing.assert_array_equal(second.values, first.values)
        assert second.names == first.names and second.units == first.units and second.dt == first.dt
        np.testing.assert_array_equal(second.time, first.time)
    # The Dataset carries the rest of the recording too.
    qon.save(again, first.to_xarray())
    second = qon.load(str(again))
    for part in ("title", "model", "individual", "params", "comments", "layout"):
        assert getattr(second, part) == getattr(first, part), part
    np.testing.assert_array_equal(second.range, first.range)


# The frames' spacing as the table has it now, whatever its time's kind.
@pytest.mark.parametrize("table, dt", [
    (lambda r: r.to_pandas().set_axis(pandas.to_timedelta(r.time, unit="s")), 0.01),
    (lambda r: r.to_pandas().set_axis(pandas.date_range("2026-05-04", periods=len(r), freq="20ms")), 0.02),
    (lambda r: r.to_xarray().isel(time=slice(None, None, 2)), 0.02),
    (lambda r: r.to_xarray().isel(time=slice(10, None)), 0.01),
    (lambda r: r.to_xarray().assign_coords(time=pandas.to_timedelta(r.time * 4, unit="s")), 0.04),
], ids=["frame of timedeltas", "frame of datetimes", "dataset thinned out", "dataset trimmed",
        "dataset of timedeltas"])
def test_tables_give_the_time_axis_they_have(tmp_path, table, dt):
    recording = qon.load(make(tmp_path / "walk.dat"))
    saved = table(recording)
    qon.save(tmp_path / "again.dat", saved)
    again = qon.load(str(tmp_path / "again.dat"))
    assert again.dt == pytest.approx(dt, rel=1e-6)
    np.testing.assert_array_equal(again.values, np.asarray(saved.to_numpy() if hasattr(saved, "to_numpy")
                                                          else saved.to_array().T, dtype=np.float64))


def test_to_pandas_is_indexed_by_time(tmp_path):
    recording = qon.load(make(tmp_path / "walk.dat"))
    frame = recording.to_pandas()
    assert frame.index.name == "time"
    np.testing.assert_array_equal(frame.index.to_numpy(), recording.time)
    assert frame.attrs["units"] == {"hip": "rad", "knee": "rad", "force": "N"}
    # A frame of floats alone saves them bit for bit, with the options given.
    frame32 = pandas.DataFrame({"a": np.float32([0.1, 0.2]), "b": np.float32([1e-30, 3])})
    qon.save(tmp_path / "f.dat", frame32, dt=0.5, layout="ascii-columns")
    saved = qon.load(str(tmp_path / "f.dat"), dtype=np.float32)
    np.testing.assert_array_equal(saved.values, frame32.to_numpy())
    assert (saved.dt, saved.layout) == (0.5, "ascii-columns")


@pytest.mark.parametrize("table, error", [
    (lambda: pandas.DataFrame({1: [1.0]}), TypeError),
    (lambda: xr.Dataset({"a": (("x", "y"), np.zeros((2, 2)))}), ValueError),
])
def test_tables_a_recording_cannot_be(tmp_path, table, error):
    with pytest.raises(error):
        qon.save(tmp_path / "x.dat", table())
    assert not os.path.exists(tmp_path / "x.dat")


def test_a_recording_is_a_mapping_of_names_to_columns(tmp_path):
    recording = qon.load(make(tmp_path / "walk.dat"))
    assert list(recording) == recording.keys() == ["hip", "knee", "force"]
    assert [name for name, _ in recording.items()] == recording.names
    np.testing.assert_array_equal(dict(recording.items())["force"], recording["force"])
    assert len(recording) == 50  # frames, as len(DataFrame) gives rows
    same = qon.load(str(tmp_path / "walk.dat"))
    assert same == recording and not same != recording
    same.values[3, 1] = np.nan
    assert same != recording
    recording.values[3, 1] = np.nan
    assert same == recording  # NaN is equal to NaN here
    same.title = "another"
    assert same != recording
    with pytest.raises(TypeError):
        {recording: 1}
    with pytest.raises(ValueError, match="2 names but values of shape"):
        qon.Recording(["a", "b"], np.zeros((4, 3)))
    with pytest.raises(TypeError, match="a variable's name is a str"):
        qon.Recording([1], np.zeros((4, 1)))


def test_plot(tmp_path):
    pytest.importorskip("matplotlib")
    import matplotlib
    matplotlib.use("Agg")
    recording = qon.load(make(tmp_path / "walk.dat"))
    figure = recording.plot()
    assert [ax.get_ylabel() for ax in figure.axes] == ["rad", "N"]
    assert [[line.get_label() for line in ax.get_lines()] for ax in figure.axes] == [["hip", "knee"], ["force"]]
    np.testing.assert_array_equal(figure.axes[0].get_lines()[0].get_xdata(), recording.time)
    assert figure._suptitle.get_text() == "a walk"
    figure.savefig(tmp_path / "walk.png")
    assert (tmp_path / "walk.png").stat().st_size > 1000


def test_version():
    assert qon.__version__ == importlib.metadata.version("qon") != "unknown"
