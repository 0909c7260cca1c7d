"""Ctrl-C and other threads while a call waits on a peer: the wait runs
without the GIL, and SIGINT ends it with KeyboardInterrupt within half a
second, whatever the time-out."""

import os
import signal
import threading
import time

import numpy
import pytest

import qon


def pipe_of(peer):
    return qon.SendPipe(peer.host, "M", "I", ["a"])


def lost_to_ctrl_c(pipe, width=1):
    # The wait was inside a message: the pipe is lost, and says why.
    def check():
        assert not pipe.is_open
        with pytest.raises(qon.PipeError, match="A wait on the acceptor was interrupted"):
            pipe.send(numpy.zeros(width))
    return check


def blocked_get(peer):
    client = qon.DataLogClient(peer.host)
    client.record("a")
    client.get()
    return client.get, None


def blocked_poll(peer):
    pipe = pipe_of(peer)
    peer.wait("sent partial frame")
    return (lambda: list(pipe.requests())), lost_to_ctrl_c(pipe)


def blocked_send(peer):
    # Frames of 16 KB fill the socket buffers within the first few dozen, so
    # Ctrl-C comes while a frame waits for room, not between two frames.
    names = ["v%d" % k for k in range(4000)]
    pipe = qon.SendPipe(peer.host, "M", "I", names)
    peer.wait("reading no more")
    return (lambda: pipe.send(numpy.zeros((1000, len(names))))), lost_to_ctrl_c(pipe, len(names))


@pytest.mark.parametrize("role, scenario, prepare", [
    # A data-log reply that never comes, and a variable list that never does.
    ("datalog", "answer-once", blocked_get),
    ("datalog", "never-answer", lambda peer: (lambda: qon.DataLogClient(peer.host), None)),
    # A connection never completed, the rest of a frame that never comes,
    # an acceptor that takes nothing more.
    ("acceptor", "full-backlog", lambda peer: (lambda: pipe_of(peer), None)),
    ("acceptor", "stall-mid-frame", blocked_poll),
    ("acceptor", "never-read", blocked_send),
])
def test_ctrl_c_ends_the_wait(peers, role, scenario, prepare):
    qon.set_timeout(30)
    call, after = prepare(peers.hostile(role, scenario))
    pressed = []

    def press():
        pressed.append(time.monotonic())
        os.kill(os.getpid(), signal.SIGINT)

    timer = threading.Timer(0.3, press)
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            call()
        back = time.monotonic()
    finally:
        timer.cancel()
    assert pressed and back - pressed[0] < 0.5, "KeyboardInterrupt %.2f s after SIGINT" % (back - pressed[0])
    if after:
        after()


def test_module_works_on_after_ctrl_c(peers):
    qon.set_timeout(30)
    stalled = peers.hostile("acceptor", "full-backlog")
    threading.Timer(0.2, os.kill, (os.getpid(), signal.SIGINT)).start()
    with pytest.raises(KeyboardInterrupt):
        pipe_of(stalled)
    acceptor = peers.acceptor()
    with pipe_of(acceptor) as pipe:
        pipe.send([1])
    acceptor.wait("pipe 1: closed after 1 data packets")


def test_waits_release_the_gil(peers):
    # Two calls that each wait for the whole time-out, on two threads: they
    # wait at the same time, and the main thread runs meanwhile.
    qon.set_timeout(1)
    stalled = [peers.hostile("acceptor", "full-backlog") for _ in range(2)]
    failures = []

    def open_one(peer):
        try:
            pipe_of(peer)
        except qon.PipeError as e:
            failures.append(e)

    threads = [threading.Thread(target=open_one, args=(p,)) for p in stalled]
    start = time.monotonic()
    for t in threads:
        t.start()
    spins = 0
    while any(t.is_alive() for t in threads):
        spins += 1
    took = time.monotonic() - start
    assert len(failures) == 2
    assert 0.9 < took < 1.8, "two waits of 1 s took %.2f s" % took
    assert spins > 1000
