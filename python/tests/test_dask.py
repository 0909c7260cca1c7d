"""Many recordings on a Dask cluster of worker processes, through the
xarray backend."""

import numpy as np
import pytest

import qon

xr = pytest.importorskip("xarray")
distributed = pytest.importorskip("distributed")


def test_open_mfdataset_on_a_cluster_of_processes(tmp_path):
    trials = []
    for k in range(6):
        values = np.arange(40 * 2, dtype=np.float32).reshape(40, 2) + k
        qon.save(tmp_path / ("trial%d.dat" % k), ["hip", "knee"], values, dt=0.01,
                 layout="ascii-rows" if k % 2 else "binary-columns")
        trials.append(values)
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None,
                                  host="127.0.0.1") as cluster, distributed.Client(cluster) as client:
        with distributed.get_task_stream(client) as stream:
            ds = xr.open_mfdataset(str(tmp_path / "trial*.dat"), engine="qon", combine="nested",
                                   concat_dim="trial", parallel=True)
        # Each file was opened by a worker process, not here.
        opened = [t for t in stream.data if "open_dataset" in t["key"]]
        assert len(opened) == 6 and {t["worker"] for t in opened} <= set(client.scheduler_info()["workers"])
        knee = ds["knee"].compute()
    assert knee.sizes == {"trial": 6, "time": 40}
    np.testing.assert_array_equal(knee.values, np.stack([t[:, 1] for t in trials]))
