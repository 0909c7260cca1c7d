"""qon.SendPipe against an acceptor of the test's own (the bytes on the
wire) and against the reference acceptor (recordings, requests, loss)."""

import os
import socket
import struct

import numpy
import pytest

import qon


def host_of(listener):
    return "127.0.0.1,%d" % (listener.getsockname()[1] - 2050)


def read_until_closed(conn):
    conn.settimeout(10)
    data = b""
    while True:
        chunk = conn.recv(65536)
        if not chunk:
            return data
        data += chunk


def frame(hex_body):
    body = bytes.fromhex(hex_body)
    return struct.pack(">H", len(body)) + body


def text_frame(kind, text):
    body = bytes([kind]) + text.encode() + b"\0"
    return struct.pack(">H", len(body)) + body


@pytest.mark.parametrize("open_pipe, act, expected", [
    # Header: model, individual, 2 variables, no parameters; each variable
    # with its value; the header end. Then data packets of type 11, one
    # per frame, floats most significant byte first; the close message.
    (lambda h: qon.SendPipe(h, "M1", "I7", ["a", "b"]),
     lambda p: (p.send([1.0, -2.5]), p.send(numpy.array([[0.1, 3], [1, 2]]))),
     text_frame(1, "M1 I7 2 0") + text_frame(3, "a 0") + text_frame(3, "b 0") + text_frame(2, "")
     + frame("0b000000 3f800000 c0200000") + frame("0b000000 3dcccccd 40400000")
     + frame("0b000000 3f800000 40000000") + text_frame(127, "")),
    # A broadcast pipe: one variable, its values as named values with six
    # significant digits; a single number is a frame of a one-variable pipe.
    (lambda h: qon.SendPipe.broadcast(h, "B", "C"),
     lambda p: (p.send_value(1.234567), p.send(7)),
     text_frame(1, "B C 1 0") + text_frame(3, "t_broadcast 0") + text_frame(2, "")
     + text_frame(5, "t_broadcast 1.23457") + frame("0b000000 40e00000") + text_frame(127, "")),
])
def test_frames_on_the_wire(open_pipe, act, expected):
    with socket.create_server(("127.0.0.1", 0)) as listener:
        with open_pipe(host_of(listener)) as pipe:
            conn, _ = listener.accept()
            act(pipe)
        with conn:
            assert read_until_closed(conn) == expected
        assert not pipe.is_open


def test_stream_recorded_by_the_acceptor(peers, folder):
    # Frames sent one by one and as a block read back as the same values,
    # in single precision, in the order sent.
    acceptor = peers.acceptor("--record", os.path.join(folder, "pipe%d.dat"))
    rng = numpy.random.default_rng(7)
    frames = numpy.column_stack([numpy.sin(0.01 * numpy.arange(1000)), 1e3 * rng.standard_normal(1000),
                                 numpy.arange(1000) / 3])
    with qon.SendPipe(acceptor.host, "walker", "s02", ["hip", "knee", "t"]) as pipe:
        for row in frames[:10]:
            pipe.send(row)
        pipe.send(frames[10:])
    acceptor.wait("recorded 1000 frames of 3 variables")
    recording = qon.load(os.path.join(folder, "pipe1.dat"), dtype=numpy.float32)
    assert (recording.model, recording.individual, recording.names) == ("walker", "s02", ["hip", "knee", "t"])
    assert recording.values.shape == (1000, 3)
    assert numpy.array_equal(recording.values, frames.astype(numpy.float32))


def test_requests_handed_out(peers):
    # Requests that arrive during sends and polls are handed out oldest
    # first, split at the name's first blank; a loop left early leaves the
    # rest for the next call.
    acceptor = peers.acceptor("--request-after", "1:first a  b", "--request-after", "1:second",
                              "--request-after", "1:plot ")
    with qon.SendPipe(acceptor.host, "M", "I", ["v"]) as pipe:
        assert list(pipe.requests()) == []
        pipe.send([1])
        acceptor.wait("sent request plot")
        pipe.send([2])
        requests = pipe.requests()
        assert next(requests) == ("first", "a  b")
        requests.close()
        assert list(pipe.requests()) == [("second", ""), ("plot", "")]
        acceptor.command("request typed in here")
        acceptor.wait("sent request typed in here")
        got = []
        for _ in range(1000):
            got = list(pipe.requests())
            if got:
                break
        assert got == [("typed", "in here")]
        assert pipe.is_open


def test_lost_pipe(peers):
    # Once the acceptor has closed the pipe, requests before its close are
    # still handed out, then every call says the pipe is lost.
    acceptor = peers.acceptor("--request-after", "2:last words", "--close-after", "2")
    pipe = qon.SendPipe(acceptor.host, "M", "I", ["v"])
    pipe.send(1)
    try:
        pipe.send(2)
    except qon.PipeError:
        pass  # the close may already come in during this send's own drain
    acceptor.wait("sent close")
    requests = pipe.requests()
    assert next(requests) == ("last", "words")
    with pytest.raises(qon.PipeError, match="Error (polling|sending) on pipe"):
        next(requests)
    assert not pipe.is_open
    with pytest.raises(qon.PipeError, match="Error sending on pipe"):
        pipe.send(3)
    with pytest.raises(qon.PipeError, match="Error polling on pipe"):
        list(pipe.requests())
    pipe.close()
    for call in (lambda: pipe.send(4), lambda: list(pipe.requests())):
        with pytest.raises(ValueError, match="The send pipe is closed"):
            call()
    acceptor.wait("close received")


def test_many_pipes_at_once(peers):
    # More pipes than qon_sendpipe has slots, each with its own values, to
    # the acceptor's address or its name; closing one leaves the others as
    # they are.
    acceptor = peers.acceptor()
    by_name = acceptor.host.replace("127.0.0.1", "localhost")
    pipes = [qon.SendPipe(by_name if k % 2 else acceptor.host, "M", "p%d" % k, ["k"]) for k in range(120)]
    acceptor.wait("pipe 120: header end")
    pipes[5].close()
    for k, pipe in enumerate(pipes):
        if k != 5:
            pipe.send([k])
    trace = acceptor.wait("pipe 120: data 1 (type 11, 8 bytes): 119")
    assert "pipe 6: closed after 0 data packets" in trace
    assert "pipe 7: data 1 (type 11, 8 bytes): 6" in trace
    assert sum(p.is_open for p in pipes) == 119
    for pipe in pipes:
        pipe.close()
    acceptor.wait("pipe 120: closed after 1 data packets")


def test_no_acceptor():
    # Port 1 of the loopback interface: nobody listens, the refusal is at once.
    with pytest.raises(qon.PipeError, match=r"Unable to open sendpipe\..*no acceptor at 127.0.0.1,-2049"):
        qon.SendPipe("127.0.0.1,-2049", "M", "I", ["v"])
