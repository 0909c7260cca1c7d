"""The reference servers under attack (tests/hostile/hostile_client.py),
each attack beside a well-behaved client of the package: the good client is
served, its recording is whole, the server holds little memory, and once
the attackers have gone it holds no more threads or descriptors than
before."""

import os
import resource
import signal
import subprocess
import sys
import threading
import time

import numpy as np
import pytest

import qon
from conftest import BIN, SOURCE, loopback_address, wait_for

sys.path.insert(0, os.path.join(SOURCE, "tests", "hostile"))
import hostile_client as hc  # noqa: E402

MEMORY_BOUND_KB = 256 * 1024


def good_pipe(host, frames, name="good"):
    """A well-behaved pipe that sends FRAMES frames of three variables and
    closes; the values it sent."""
    values = np.arange(frames * 3, dtype=np.float64).reshape(frames, 3) * 0.5
    with qon.SendPipe(host, "good", name, ["a", "b", "c"]) as pipe:
        pipe.send(values)
    return values


def recorded(path):
    return qon.load(path).values


def port_of(peer):
    return int(peer.ready)


def test_acceptor_holds_a_flood_of_short_packets_and_late_variables(peers, folder):
    acceptor = peers.acceptor("--no-stdin", "--record", os.path.join(folder, "rec%d.dat"), "--record-limit", "64")
    pid = acceptor.process.pid
    attack = hc.short_packets_and_late_variables("127.0.0.1", port_of(acceptor), 200000, 200)
    acceptor.wait("pipe 1: recording full")
    sent = good_pipe(acceptor.host, 2000)
    trace = acceptor.wait("pipe 2: recorded 2000 frames of 3 variables")
    hc.close_all(attack)
    assert "pipe 1: dropped after" in trace
    np.testing.assert_array_equal(recorded(os.path.join(folder, "rec2.dat")), sent.astype(np.float32))
    assert hc.status_kb(pid, "VmHWM") < MEMORY_BOUND_KB


def test_acceptor_serves_others_while_one_sender_never_reads(peers, folder):
    acceptor = peers.acceptor("--no-stdin", "--client-timeout", "2", "--request-after", "1:plot " + "x" * 2000)
    pid = acceptor.process.pid
    attack = hc.never_reading("127.0.0.1", port_of(acceptor), 5000)
    started = time.monotonic()
    with qon.SendPipe(acceptor.host, "good", "g", ["a"]) as pipe:
        pipe.send([[1.0]])
        request = wait_for(lambda: next(iter(pipe.requests()), None), "the good pipe's request", 5)
    assert request[0] == "plot"
    assert time.monotonic() - started < 1.5
    acceptor.wait("pipe 1: dropped", 10)
    hc.close_all(attack)
    assert hc.status_kb(pid, "VmHWM") < MEMORY_BOUND_KB
    # SIGTERM ends it within a second, whatever the sender does.
    hc.never_reading("127.0.0.1", port_of(acceptor), 5000)
    stopped = time.monotonic()
    acceptor.process.send_signal(signal.SIGTERM)
    acceptor.process.wait(5)
    assert time.monotonic() - stopped < 1


def test_acceptor_keeps_to_its_timeout_whatever_a_sender_does(folder):
    port_file = os.path.join(folder, "port")
    process = subprocess.Popen([os.path.join(BIN, "qon_acceptor"), "--port", "0", "--port-file", port_file,
                                "--no-stdin", "--timeout", "2", "--request-after", "1:plot " + "x" * 2000],
                               stdout=subprocess.DEVNULL)
    try:
        port = int(wait_for(lambda: hc_text(port_file), "the acceptor's port"))
        started = time.monotonic()
        attack = hc.never_reading("127.0.0.1", port, 5000) + hc.partial_frames("127.0.0.1", port, 20)
        process.wait(5)
        assert time.monotonic() - started < 3
        hc.close_all(attack)
    finally:
        process.kill()
        process.wait()


def hc_text(path):
    try:
        with open(path) as f:
            return f.read().strip()
    except FileNotFoundError:
        return ""


def test_acceptor_waits_for_descriptors_without_spinning(folder):
    """Under a limit of 64 descriptors, 100 idle connections: the acceptor
    pauses accepting instead of spinning, drops the idle ones once their
    header is overdue, and then serves a good pipe. The time-out leaves a
    busy machine time to make the connections before the first is
    dropped."""
    port_file = os.path.join(folder, "port")
    trace = os.path.join(folder, "trace")
    process = subprocess.Popen([os.path.join(BIN, "qon_acceptor"), "--port", "0", "--port-file", port_file,
                                "--trace", trace, "--no-stdin", "--client-timeout", "3", "--timeout", "60",
                                "--record", os.path.join(folder, "rec%d.dat")],
                               stdout=subprocess.DEVNULL,
                               preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_NOFILE, (64, 64)))
    try:
        port = int(wait_for(lambda: hc_text(port_file), "the acceptor's port"))
        idle = hc.connect_many("127.0.0.1", port, 100)
        wait_for(lambda: "cannot take a connection" in hc_text(trace), "the acceptor out of descriptors")
        before = hc.cpu_seconds(process.pid)
        time.sleep(1)
        assert hc.cpu_seconds(process.pid) - before < 0.3
        sent = good_pipe("127.0.0.1,%d" % (port - 2050), 100)
        wait_for(lambda: "recorded 100 frames of 3 variables" in hc_text(trace), "the good pipe's recording", 15)
        hc.close_all(idle)
        good = [line for line in hc_text(trace).splitlines() if "recorded 100 frames" in line][0]
        path = good.split(" to ")[1]
        np.testing.assert_array_equal(recorded(path), sent.astype(np.float32))
    finally:
        process.kill()
        process.wait()


def limited_file_size(limit):
    """For a child: writes past LIMIT bytes fail (EFBIG) rather than kill it."""
    def apply():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    return apply


def test_acceptor_recordings_are_whole_or_leave_the_file_as_it_was(folder):
    """A recording that cannot be written leaves the earlier file as it was
    and says why; a link at a recording's path is replaced, the file it
    points to is not touched. The file size limit lets the frames of pipe 1
    be kept as they come (3 x 4 bytes each) but not the file they make,
    which adds its header."""
    earlier = os.path.join(folder, "rec1.dat")
    qon.save(earlier, ["x"], np.arange(5.0).reshape(5, 1), dt=0.1)
    with open(earlier, "rb") as f:
        earlier_bytes = f.read()
    target = os.path.join(folder, "target.txt")
    with open(target, "w") as f:
        f.write("not a recording\n")
    os.symlink(target, os.path.join(folder, "rec2.dat"))
    port_file = os.path.join(folder, "port")
    # The trace goes to a pipe, which no file size limit bounds.
    process = subprocess.Popen([os.path.join(BIN, "qon_acceptor"), "--port", "0", "--port-file", port_file,
                                "--no-stdin", "--timeout", "60", "--record", os.path.join(folder, "rec%d.dat")],
                               stdout=subprocess.PIPE, text=True, preexec_fn=limited_file_size(20000 * 12 + 16))
    lines = []
    reader = threading.Thread(target=lambda: lines.extend(process.stdout), daemon=True)
    reader.start()
    try:
        port = int(wait_for(lambda: hc_text(port_file), "the acceptor's port"))
        host = "127.0.0.1,%d" % (port - 2050)
        good_pipe(host, 20000)
        wait_for(lambda: any("pipe 1: could not record" in line for line in lines), "pipe 1's verdict", 20)
        sent = good_pipe(host, 100)
        wait_for(lambda: any("pipe 2: recorded 100 frames" in line for line in lines), "pipe 2's recording", 20)
    finally:
        process.kill()
        process.wait()
    failed = [line for line in lines if "pipe 1: could not record" in line][0]
    assert failed.strip() == "pipe 1: could not record to %s: File too large (a file there is left as it was)" % earlier
    with open(earlier, "rb") as f:
        assert f.read() == earlier_bytes
    with open(target) as f:
        assert f.read() == "not a recording\n"
    assert not os.path.islink(os.path.join(folder, "rec2.dat"))
    np.testing.assert_array_equal(recorded(os.path.join(folder, "rec2.dat")), sent.astype(np.float32))
    assert sorted(os.listdir(folder)) == ["port", "rec1.dat", "rec2.dat", "target.txt"]


def test_acceptor_forgets_finished_pipes(peers, folder):
    acceptor = peers.acceptor("--no-stdin", "--record", os.path.join(folder, "rec%d.dat"))
    pid = acceptor.process.pid
    good_pipe(acceptor.host, 10)
    acceptor.wait("pipe 1: recorded")
    resident, open_files = hc.status_kb(pid, "VmRSS"), hc.descriptors(pid)
    for k in range(8):
        good_pipe(acceptor.host, 200000, "p%d" % k)
    acceptor.wait("pipe 9: recorded 200000 frames", 30)
    assert hc.descriptors(pid) == open_files
    assert hc.status_kb(pid, "VmRSS") < resident + 20 * 1024


@pytest.fixture
def datalog_process(folder):
    """The reference data-log server in the foreground, its messages in a
    file; gives (address, process, messages)."""
    started = []

    def start(*options):
        messages = os.path.join(folder, "server%d.txt" % len(started))
        for _ in range(20):
            address = loopback_address()
            out = open(messages, "w")
            process = subprocess.Popen([os.path.join(BIN, "qon_datalog_server"), "--bind", address,
                                        "--lifetime", "120", *options, "a:float:1.5", "b:double:2.5"],
                                       stdout=subprocess.DEVNULL, stderr=out)
            out.close()
            if wait_for(lambda: "listening" in hc_text(messages) or process.poll() is not None, "the server"):
                if process.poll() is None:
                    started.append(process)
                    return address, process, messages
        raise AssertionError("qon_datalog_server did not start")

    yield start
    for process in started:
        process.kill()
        process.wait()


def good_datalog_client(address):
    """Connects, records both variables and gets them; the seconds it took."""
    started = time.monotonic()
    with qon.DataLogClient(address) as client:
        client.record(["a", "b"])
        values, fresh = client.get()
    assert list(values) == [1.5, 2.5] and fresh
    return time.monotonic() - started


def test_datalog_server_holds_many_clients_that_announce_and_select_much(datalog_process):
    address, process, messages = datalog_process("--client-timeout", "2")
    pid = process.pid
    open_files = hc.descriptors(pid)
    # More connections than it serves, that never finish a frame: those past
    # the bound are closed, and a new client takes the place of the one that
    # has left its frame unfinished longest.
    attack = hc.many_selections(address, 200, 1 << 20) + hc.announced_frames(address, 200)
    assert hc.wait_until(lambda: "refused: 64 clients are served at most" in hc_text(messages), 5)
    assert hc.descriptors(pid) <= open_files + 64
    time.sleep(0.3)  # the server has read what the attackers sent
    assert good_datalog_client(address) < 1
    assert "dropped: a message left unfinished, for a new client (--max-clients)" in hc_text(messages)
    assert hc.threads(pid) == 1
    assert hc.status_kb(pid, "VmHWM") < MEMORY_BOUND_KB
    # The connections that never finish their frame are dropped in time.
    assert hc.wait_until(lambda: "dropped: a message left unfinished for 2 s" in hc_text(messages), 5)
    hc.close_all(attack)
    assert hc.wait_until(lambda: hc.descriptors(pid) == open_files, 5)


def test_datalog_server_drops_a_client_that_never_reads(datalog_process):
    address, process, messages = datalog_process("--client-timeout", "1")
    attack = hc.never_reading_datalog(address, 200000)
    assert good_datalog_client(address) < 1
    wait_for(lambda: "dropped: its replies left unread" in hc_text(messages), "the deaf client dropped", 10)
    hc.close_all(attack)
    assert hc.status_kb(process.pid, "VmHWM") < MEMORY_BOUND_KB
