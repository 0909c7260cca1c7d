"""Clients that misbehave on purpose, against the reference servers, and
what the tests read of a server process while they attack it.

Each attack opens its connections and returns them (a list of sockets), so
that a test can hold them while a well-behaved client is served beside
them, and close them after.
"""

import os
import socket
import struct
import time

from hostile_peer import dl_frame, dl_header, pipe_frame, pipe_text


# ------------------------------------------------------------ the process

def status_kb(pid, field):
    """A figure of /proc/PID/status in KiB (VmHWM, VmRSS)."""
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise AssertionError("no %s for process %d" % (field, pid))


def threads(pid):
    return len(os.listdir("/proc/%d/task" % pid))


def descriptors(pid):
    return len(os.listdir("/proc/%d/fd" % pid))


def cpu_seconds(pid):
    """User and system time the process has used."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def connect(address, port, receive_buffer=None):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    if receive_buffer:
        s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, receive_buffer)
    s.settimeout(5)
    s.connect((address, port))
    return s


def connect_many(address, port, count):
    """As many of COUNT connections as the server lets be made."""
    made = []
    for _ in range(count):
        try:
            made.append(connect(address, port))
        except OSError:
            break
    return made


def close_all(sockets):
    for s in sockets:
        try:
            s.close()
        except OSError:
            pass


# ------------------------------------------------------ against an acceptor

PIPE_HEADER, PIPE_HEADER_END, PIPE_VARIABLE, PIPE_DATA_FLOAT = 1, 2, 3, 11
EMPTY_PACKET = pipe_frame(bytes([PIPE_DATA_FLOAT]))


def short_packets_and_late_variables(address, port, packets, variables):
    """A header of one variable, PACKETS empty data packets, VARIABLES
    variables declared after them, and as many empty packets again."""
    s = connect(address, port)
    s.sendall(pipe_text(PIPE_HEADER, "flood f 1 0") + pipe_text(PIPE_VARIABLE, "v 0") +
              pipe_frame(bytes([PIPE_HEADER_END])))
    burst = EMPTY_PACKET * 10000
    for _ in range(packets // 10000):
        s.sendall(burst)
    s.sendall(b"".join(pipe_text(PIPE_VARIABLE, "late%d 1.5" % k) for k in range(variables)))
    try:
        for _ in range(packets // 10000):
            s.sendall(burst)
    except OSError:
        pass  # the acceptor has dropped the pipe
    return [s]


def never_reading(address, port, rounds):
    """A sender with a small receive buffer that reads nothing, and makes
    the acceptor answer it again and again: each header begins the packets
    anew, so that every first packet is answered by --request-after 1:..."""
    s = connect(address, port, receive_buffer=4096)
    s.setblocking(False)
    once = (pipe_text(PIPE_HEADER, "deaf d 1 0") + pipe_text(PIPE_VARIABLE, "v 0") +
            pipe_frame(bytes([PIPE_HEADER_END])) + pipe_frame(bytes([PIPE_DATA_FLOAT]) + struct.pack(">f", 1)))
    for _ in range(rounds):
        try:
            s.send(once)
        except OSError:
            break
    return [s]


def partial_frames(address, port, count):
    """Connections that announce a frame of 65,535 bytes and send 10."""
    made = connect_many(address, port, count)
    for s in made:
        try:
            s.sendall(struct.pack(">H", 65535) + b"x" * 10)
        except OSError:
            pass
    return made


# --------------------------------------------------- against a data-log server

def datalog_header(kind, param, count):
    return dl_frame(dl_header(kind, param, count))


DATALOG_REQUEST_VARS, DATALOG_RECORD = 0, 4


def announced_frames(address, count):
    """Connections that each announce a frame of 1 MiB and send 10 bytes."""
    made = connect_many(address, 5050, count)
    for s in made:
        try:
            s.sendall(struct.pack("<I", 1 << 20) + b"y" * 10)
        except OSError:
            pass
    return made


def many_selections(address, selections, size):
    """One connection that records SELECTIONS sets of SIZE bytes each."""
    s = connect(address, 5050)
    selection = dl_frame(b"\1" * size)
    for param in range(selections):
        s.sendall(datalog_header(DATALOG_RECORD, param, size) + selection)
    return [s]


def never_reading_datalog(address, requests):
    """A client with a small receive buffer that asks for the variable list
    again and again and reads none of the answers."""
    s = connect(address, 5050, receive_buffer=4096)
    s.setblocking(False)
    for _ in range(requests):
        try:
            s.send(datalog_header(DATALOG_REQUEST_VARS, 0, 0))
        except OSError:
            break
    return [s]


def wait_until(predicate, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if predicate():
            return True
        time.sleep(0.02)
    return predicate()
