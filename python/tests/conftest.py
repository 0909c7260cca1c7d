"""Peers for the tests: the reference acceptor and data-log server of
build/bin (QON_BIN), and the misbehaving peers of tests/hostile."""

import os
import random
import signal
import subprocess
import sys
import tempfile
import time

import pytest

import qon

SOURCE = os.environ.get("QON_SOURCE", os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
BIN = os.environ.get("QON_BIN", os.path.join(SOURCE, "build", "bin"))
HOSTILE = os.path.join(SOURCE, "tests", "hostile", "hostile_peer.py")


def wait_for(predicate, what, seconds=10):
    """The first true result of PREDICATE; fails after SECONDS, saying
    WHAT (a text, or a function that gives it) was missing."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        got = predicate()
        if got:
            return got
        time.sleep(0.005)
    raise AssertionError("no %s within %g s" % (what() if callable(what) else what, seconds))


def file_text(path):
    try:
        with open(path) as f:
            return f.read()
    except FileNotFoundError:
        return ""


class Peer:
    """A peer process with a log of its steps (the acceptor's trace)."""

    def __init__(self, args, log, ready, folder):
        self.folder = folder
        self.log = log
        self.process = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, text=True)
        self.ready = wait_for(lambda: file_text(ready).strip(), "peer listening")

    def wait(self, text, seconds=10):
        """Waits until the log holds TEXT; returns the whole log."""
        def holds():
            log = file_text(self.log)
            return log if text in log else ""
        return wait_for(holds, lambda: "%r in the peer's log:\n%s" % (text, file_text(self.log)), seconds)

    def command(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        if self.process.stdin:
            self.process.stdin.close()


@pytest.fixture
def folder():
    with tempfile.TemporaryDirectory(prefix="qon-test-") as f:
        yield f


@pytest.fixture
def peers(folder):
    """Starts peers for one test and stops them after it."""
    started = []

    class Start:
        def acceptor(self, *options):
            """The reference acceptor on a free port; .host is "127.0.0.1,N"."""
            n = len(started)
            trace = os.path.join(folder, "trace%d.txt" % n)
            port_file = os.path.join(folder, "port%d" % n)
            peer = Peer([os.path.join(BIN, "qon_acceptor"), "--port", "0", "--port-file", port_file,
                         "--trace", trace, "--timeout", "120", *options], trace, port_file, folder)
            peer.host = "127.0.0.1,%d" % (int(peer.ready) - 2050)
            started.append(peer)
            return peer

        def hostile(self, role, scenario):
            """A misbehaving peer (tests/hostile/hostile_peer.py)."""
            n = len(started)
            log = os.path.join(folder, "hostile%d.txt" % n)
            ready = os.path.join(folder, "ready%d" % n)
            peer = Peer([sys.executable, HOSTILE, role, scenario, "--ready", ready, "--log", log],
                        log, ready, folder)
            address, port = peer.ready.split()
            peer.host = "127.0.0.1,%d" % (int(port) - 2050) if role == "acceptor" else address
            started.append(peer)
            return peer

    yield Start()
    for peer in started:
        peer.stop()


def loopback_address():
    return "127.%d.%d.%d" % tuple(random.randint(1, 254) for _ in range(3))


@pytest.fixture(scope="module")
def datalog_server():
    """Starts the reference data-log server with the given variables on
    port 5050 of a loopback address of its own; gives that address
    (start.pids maps it to the server's process id)."""
    pids = []

    def start(*variables):
        out = ""
        for _ in range(20):
            host = loopback_address()
            run = subprocess.run([os.path.join(BIN, "qon_datalog_server"), "--background", "--lifetime", "300",
                                  "--bind", host, *variables], capture_output=True, text=True)
            out = run.stdout + run.stderr
            if run.returncode == 0:
                pids.append(int(run.stdout))
                start.pids[host] = pids[-1]
                return host
        raise AssertionError("qon_datalog_server did not start: " + out)

    start.pids = {}
    yield start
    for pid in pids:
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass


@pytest.fixture(autouse=True)
def restore_timeout():
    before = qon.timeout()
    yield
    qon.set_timeout(before)
