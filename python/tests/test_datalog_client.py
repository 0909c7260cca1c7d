"""qon.DataLogClient against the reference data-log server."""

import os
import signal

import numpy
import pytest

import qon
from conftest import loopback_address, wait_for

VARIABLES = ["f:float:0.1", "i:int:-7", "d:double:2.5", "big:double:1e39", "n:int:count", "odd:7:1"]


@pytest.fixture(scope="module")
def host(datalog_server):
    return datalog_server(*VARIABLES)


def test_variables(host):
    with qon.DataLogClient(host) as client:
        assert client.connected
        assert client.variables() == [
            ("f", numpy.dtype("float32")), ("i", numpy.dtype("int32")), ("d", numpy.dtype("float64")),
            ("big", numpy.dtype("float64")), ("n", numpy.dtype("int32")), ("odd", None)]
        assert client.variables()[2].type == numpy.float64
    assert not client.connected


@pytest.mark.parametrize("selection, recorded, expected", [
    # Every value has passed through single precision; a double beyond the
    # float range reads 0, and so does a type the client does not know.
    (["f", "i", "d"], ("f", "i", "d"), [numpy.float32(0.1), -7, 2.5]),
    ([2, 0], ("d", "f"), [2.5, numpy.float32(0.1)]),
    ([-3, "odd"], ("big", "odd"), [0, 0]),
    ("d", ("d",), [2.5]),
    (1, ("i",), [-7]),
    (numpy.array([1, 2]), ("i", "d"), [-7, 2.5]),
])
def test_record_and_get(host, selection, recorded, expected):
    with qon.DataLogClient(host) as client:
        client.record(selection)
        assert client.recorded == recorded
        values, fresh = client.get()
        assert values.dtype == numpy.float64
        assert values.tolist() == [float(v) for v in expected]
        assert fresh is True


def test_every_get_fetches_anew(host):
    with qon.DataLogClient(host) as client:
        client.record(["n"])
        first = client.get()[0][0]
        assert client.get()[0][0] == first + 1
        # A new selection starts from what the server sends next.
        client.record(["n", "d"])
        values, fresh = client.get()
        assert values[0] > first + 1 and values[1] == 2.5 and fresh


def test_nothing_recorded(host):
    # Before record, and after recording nothing, there are no values; the
    # server has none to send, so they are not fresh.
    with qon.DataLogClient(host) as client:
        values, fresh = client.get()
        assert (values.shape, fresh) == ((0,), False)
        client.record("d")
        client.record([])
        values, fresh = client.get()
        assert (values.shape, fresh) == ((0,), False)
        assert client.recorded == ()


def test_disconnected(host):
    client = qon.DataLogClient(host)
    client.record("d")
    client.disconnect()
    client.disconnect()
    assert not client.connected
    for call in (client.get, client.variables, lambda: client.record("d")):
        with pytest.raises(ValueError, match="disconnected"):
            call()


@pytest.mark.parametrize("selection, error, text", [
    ("nope", ValueError, "no variable named 'nope'"),
    (6, IndexError, "outside 0 to 5"),
    (-7, IndexError, "outside 0 to 5"),
    (["f", 0], ValueError, "once"),
    (True, TypeError, "not bool"),
    (1.0, TypeError, "not float"),
    ([None], TypeError, "not NoneType"),
])
def test_bad_selections(host, selection, error, text):
    # A refused selection leaves the one before in place.
    with qon.DataLogClient(host) as client:
        client.record("d")
        with pytest.raises(error, match=text):
            client.record(selection)
        assert client.recorded == ("d",)
        assert client.get()[0].tolist() == [2.5]


def test_several_clients(host, datalog_server):
    # Clients of one server and of two servers at once are independent.
    other = datalog_server("x:double:4.25")
    with qon.DataLogClient(host) as a, qon.DataLogClient(host) as b, qon.DataLogClient(other) as c:
        a.record("d")
        b.record("i")
        c.record("x")
        assert [a.get()[0][0], b.get()[0][0], c.get()[0][0]] == [2.5, -7, 4.25]
        b.disconnect()
        assert a.get()[0][0] == 2.5


@pytest.mark.parametrize("host, text", [
    ("no.such.host.invalid", "Unable to find hostname for no.such.host.invalid"),
    # A loopback address of no server's.
    (loopback_address(), "Unable to connect. connect error. Connection refused"),
])
def test_unreachable(host, text):
    with pytest.raises(qon.DataLogError, match=text):
        qon.DataLogClient(host)


def test_a_server_that_goes_raises(datalog_server):
    # The fetch that finds the server gone, and every later call, raise
    # ConnectionError (not TimeoutError: the server closed the connection).
    host = datalog_server("a:float:1.5")
    client = qon.DataLogClient(host)
    client.record("a")
    values, fresh = client.get()
    assert (values.tolist(), fresh) == ([1.5], True)
    os.kill(datalog_server.pids[host], signal.SIGKILL)
    wait_for(lambda: not os.path.exists("/proc/%d" % datalog_server.pids[host]), "the server's end")
    with pytest.raises(ConnectionError, match="was lost") as raised:
        client.get()
    assert not isinstance(raised.value, TimeoutError)
    with pytest.raises(qon.DataLogError, match="is lost"):
        client.get()
    assert not client.connected
