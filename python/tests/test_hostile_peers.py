"""Peers that misbehave (tests/hostile/hostile_peer.py): every wait gives
up after the time-out, here a second, and nothing grows without bound."""

import resource
import time

import numpy
import pytest

import qon

TIMEOUT = 1.0


@pytest.fixture(autouse=True)
def one_second():
    qon.set_timeout(TIMEOUT)


class Took:
    """Measures the seconds of the block it guards."""

    def __enter__(self):
        self.start = time.monotonic()
        return self

    def __exit__(self, *exc):
        self.seconds = time.monotonic() - self.start
        return False


def gave_up(took):
    # After the bound, and not much later.
    return TIMEOUT * 0.9 <= took.seconds < TIMEOUT + 2


def at_once(took):
    return took.seconds < TIMEOUT * 0.9


def open_pipe(peer):
    return qon.SendPipe(peer.host, "M", "I", ["a", "b"])


def flood(peer):
    # Far more than the socket buffers hold, to an acceptor that reads none.
    pipe = open_pipe(peer)
    peer.wait("reading no more")
    pipe.send(numpy.zeros((500000, 2)))


def requests_after(log_step):
    def act(peer):
        pipe = open_pipe(peer)
        peer.wait(log_step)
        got = []
        for _ in range(200):
            got += list(pipe.requests())
            if ("after", "ok") in got:
                return got
            time.sleep(0.005)
        return got
    return act


def polled_after(log_step):
    def act(peer):
        pipe = open_pipe(peer)
        peer.wait(log_step)
        list(pipe.requests())
    return act


@pytest.mark.parametrize("scenario, act, outcome, when", [
    # Closed inside a frame: the pipe is lost as soon as that is seen.
    ("close-mid-frame", polled_after("sent partial frame"), qon.PipeError, at_once),
    # A frame whose rest never comes, a connection never completed, an
    # acceptor that reads nothing: given up after the time-out.
    ("stall-mid-frame", polled_after("sent partial frame"), qon.PipeError, gave_up),
    ("full-backlog", open_pipe, qon.PipeError, gave_up),
    ("never-read", flood, qon.PipeError, gave_up),
    # Malformed and oversized messages are passed over; what follows them
    # still comes through.
    ("malformed", requests_after("sent malformed frames"), ("after", "ok"), at_once),
    ("oversize", requests_after("sent oversize frame"), ("after", "ok"), at_once),
])
def test_hostile_acceptor(peers, scenario, act, outcome, when):
    peer = peers.hostile("acceptor", scenario)
    with Took() as took:
        if isinstance(outcome, tuple):
            assert outcome in act(peer)
        else:
            with pytest.raises(outcome):
                act(peer)
    assert when(took), "%s took %.2f s" % (scenario, took.seconds)


def connect(peer):
    return qon.DataLogClient(peer.host)


def first_get(peer):
    client = connect(peer)
    client.record(["a", "b"])
    values, fresh = client.get()
    assert (values.tolist(), fresh) == ([1.5, 2.5], True)
    return client


def peak_rss_bytes():
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024


@pytest.mark.parametrize("scenario, act, error, when", [
    # No variable list, or no connection at all, within the time-out.
    ("never-answer", connect, qon.DataLogTimeoutError, gave_up),
    ("full-backlog", connect, qon.DataLogTimeoutError, gave_up),
    # Counts that promise gigabytes are refused for what their bytes hold.
    ("huge-vars-count", connect, qon.DataLogError, at_once),
    ("huge-name", connect, qon.DataLogError, at_once),
])
def test_hostile_datalog_connect(peers, scenario, act, error, when):
    peer = peers.hostile("datalog", scenario)
    before = peak_rss_bytes()
    with Took() as took, pytest.raises(error) as raised:
        act(peer)
    assert isinstance(raised.value, TimeoutError) == (error is qon.DataLogTimeoutError)
    assert when(took), "%s took %.2f s" % (scenario, took.seconds)
    assert peak_rss_bytes() - before < 512 << 20


@pytest.mark.parametrize("scenario, error, when", [
    # The second reply never comes, stops inside its payload (a time-out),
    # or ends with the connection (lost).
    ("answer-once", qon.DataLogTimeoutError, gave_up),
    ("stop-mid-frame", qon.DataLogTimeoutError, gave_up),
    ("close-mid-reply", qon.DataLogError, lambda took: took.seconds < TIMEOUT + 2),
    ("die-after-reply", qon.DataLogError, at_once),
])
def test_hostile_datalog_get(peers, scenario, error, when):
    client = first_get(peers.hostile("datalog", scenario))
    with Took() as took, pytest.raises(error) as raised:
        client.get()
    assert isinstance(raised.value, TimeoutError) == (error is qon.DataLogTimeoutError)
    assert when(took), "%s took %.2f s" % (scenario, took.seconds)
    # The connection is lost; later calls say so at once.
    assert not client.connected
    for call in (client.get, lambda: client.record(["a"])):
        with Took() as took, pytest.raises(qon.DataLogError, match="is lost; connect a new client"):
            call()
        assert at_once(took)
    client.disconnect()
