"""Bad arguments raise TypeError or ValueError with a text that says what
is wrong, before anything goes on the wire; the time-out setting."""

import math
import socket

import pytest

import qon


@pytest.fixture(scope="module")
def listener():
    # Connections complete in the backlog; nobody reads, and no test here
    # sends more than a few bytes.
    with socket.create_server(("127.0.0.1", 0)) as s:
        yield "127.0.0.1,%d" % (s.getsockname()[1] - 2050)


@pytest.fixture
def pipe(listener):
    with qon.SendPipe(listener, "M", "I", ["a", "b"]) as p:
        yield p


H = "127.0.0.1"


@pytest.mark.parametrize("args, error, text", [
    ((5, "M", "I", ["a"]), TypeError, "host must be a str, not int"),
    (("", "M", "I", ["a"]), ValueError, "A destination host is required."),
    (("h" * 128, "M", "I", ["a"]), ValueError, "host is longer than 127 bytes"),
    (("127.0.0.1,184,5", "M", "I", ["a"]), ValueError, 'The host is "host" or "host,N", N a whole number'),
    ((H, None, "I", ["a"]), TypeError, "model must be a str, not NoneType"),
    ((H, "my model", "I", ["a"]), ValueError, "model must be one word"),
    ((H, "M", "", ["a"]), ValueError, "individual must be one word"),
    ((H, "M", "a\tb", ["a"]), ValueError, "individual must be one word"),
    ((H, "M\u00a0", "I", ["a"]), ValueError, "model must be one word"),
    ((H, "M", "\u3000I", ["a"]), ValueError, "individual must be one word"),
    ((H, "M", "I", ["a\x1fb"]), ValueError, "a variable name must be one word"),
    ((H, "M", "I", ["a\u2028b"]), ValueError, "a variable name must be one word"),
    ((H, "M", "i" * 64, ["a"]), ValueError, "individual is longer than 63 bytes"),
    ((H, "M", "I", "abc"), TypeError, r"not one text \(a single name goes in a list: \['abc'\]\)"),
    ((H, "M", "I", 5), TypeError, "names must be a list of variable names, not int"),
    ((H, "M", "I", []), ValueError, "A list of variable names is required."),
    ((H, "M", "I", ["a", "a"]), ValueError, "The variable names must differ from each other."),
    ((H, "M", "I", ["a", 1]), TypeError, "a variable name must be a str, not int"),
    ((H, "M", "I", ["n" * 128]), ValueError, "a variable name is longer than 127 bytes"),
    ((H, "M", "I", ["a b"]), ValueError, "a variable name must be one word"),
    ((H, "M", "I", ["a\0b"]), ValueError, "must not contain a zero character"),
])
def test_bad_pipe_arguments(args, error, text):
    with pytest.raises(error, match=text):
        qon.SendPipe(*args)


def test_one_word_is_what_isspace_says():
    # The check that qon_sendpipe makes too: white space is what Python's
    # str.isspace takes, in every place of the text, and nothing else.
    from qon import _qon
    wrong = [hex(c) for c in range(1, 0x110000)
             if not 0xD800 <= c < 0xE000 and _qon.is_one_word("a" + chr(c) + "b") == chr(c).isspace()]
    assert wrong == []
    assert [_qon.is_one_word(t) for t in ("", " ", "x", "x ", " x", "\u00e9t\u00e9")] == [False, False, True, False, False, True]


@pytest.mark.parametrize("call, error, text", [
    (lambda p: p.send("12"), TypeError, "values must be numbers, not text"),
    (lambda p: p.send(["a", "b"]), TypeError, "values must be numbers"),
    (lambda p: p.send([1j, 2]), TypeError, "values must be real numbers"),
    (lambda p: p.send(None), TypeError, "values must be numbers"),
    (lambda p: p.send([[1, 2], [3]]), TypeError, "values must be numbers"),
    (lambda p: p.send([1, 2, 3]), ValueError, r"one value per variable \(2\), or be frames x 2; got shape \(1, 3\)"),
    (lambda p: p.send(1), ValueError, "got shape"),
    (lambda p: p.send([[[1, 2]]]), ValueError, "got shape"),
    (lambda p: p.send_value(1), ValueError, "send_value needs a pipe of one variable; this one has 2"),
])
def test_bad_values(pipe, call, error, text):
    with pytest.raises(error, match=text):
        call(pipe)
    assert pipe.is_open


def test_values_of_any_real_type(pipe):
    import numpy
    pipe.send([True, 2])
    pipe.send(numpy.array([1, 2], dtype=numpy.int16))
    pipe.send(numpy.zeros((0, 2)))
    pipe.send(numpy.ones((4, 2), dtype=numpy.float32)[:, ::-1])
    assert pipe.is_open


@pytest.mark.parametrize("seconds, error", [
    ("5", TypeError), (True, TypeError), (1j, TypeError), ([1], TypeError),
    (0, ValueError), (-1, ValueError), (-math.inf, ValueError), (math.nan, ValueError),
])
def test_refused_timeouts(seconds, error):
    # A refused setting leaves the one before.
    qon.set_timeout(3)
    with pytest.raises(error):
        qon.set_timeout(seconds)
    assert qon.timeout() == 3


def test_timeout_setting():
    assert qon.set_timeout(2.5) == 10
    assert qon.set_timeout(None) == 2.5
    assert qon.timeout() == math.inf
    assert qon.set_timeout(math.inf) == math.inf
    assert qon.set_timeout(1) == math.inf
    assert isinstance(qon.timeout(), float)


def test_every_public_name_documented():
    names = [getattr(qon, n) for n in qon.__all__]
    for cls in (qon.SendPipe, qon.DataLogClient):
        names += [getattr(cls, n) for n in vars(cls) if not n.startswith("_")]
    for thing in names:
        assert (thing.__doc__ or "").strip(), thing
