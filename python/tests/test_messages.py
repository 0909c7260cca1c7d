"""What the libraries print reaches the logger "qon", whole lines, and
nothing of the package reaches standard output or standard error."""

import logging
import subprocess
import sys

import pytest

import qon
from conftest import loopback_address


@pytest.fixture
def logged(caplog):
    caplog.set_level(logging.INFO, logger="qon")
    return lambda: [(r.levelno, r.getMessage()) for r in caplog.records if r.name == "qon"]


def test_data_log_client(datalog_server, capfd, logged):
    host = datalog_server("a:float:1.5")
    with qon.DataLogClient(host) as client:
        client.record(["a"])
        client.get()
    with pytest.raises(qon.DataLogError):
        qon.DataLogClient(loopback_address())
    assert capfd.readouterr() == ("", "")
    lines = logged()
    assert (logging.INFO, "addr:%s port:5050" % host) in lines
    assert (logging.INFO, "added 1 streams!") in lines
    # The failed connect's lines are logged too, though it raised.
    assert sum(text.startswith("addr:") for _, text in lines) == 2



def test_nothing_reaches_the_streams_without_a_handler(peers):
    # A script that sets up no logging: the warnings of a server that never
    # answers stay with the logger, which has nowhere to show them.
    peer = peers.hostile("datalog", "never-answer")
    script = ("import qon\n"
              "qon.set_timeout(0.5)\n"
              "try:\n"
              "    qon.DataLogClient(%r)\n"
              "except qon.DataLogTimeoutError:\n"
              "    print('gave up')\n" % peer.host)
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=30)
    assert (done.returncode, done.stdout, done.stderr) == (0, "gave up\n", "")
