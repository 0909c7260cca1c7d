"""Send pipes: streaming values to an acceptor."""

import warnings

import numpy

from . import _arguments, _qon
from ._qon import PipeError

# What the records of the pipe library hold, terminating zero excluded.
NAME_LIMIT = 127
LABEL_LIMIT = 63
BROADCAST_NAME = "t_broadcast"


def _names(names):
    if isinstance(names, (str, bytes)):
        raise TypeError("names must be a list of variable names, not one text "
                        "(a single name goes in a list: [%r])" % names)
    try:
        names = list(names)
    except TypeError:
        raise TypeError("names must be a list of variable names, not %s"
                        % type(names).__name__) from None
    if not names:
        raise ValueError("A list of variable names is required.")
    checked = [_arguments.word(n, "a variable name", NAME_LIMIT) for n in names]
    if len(set(checked)) != len(checked):
        raise ValueError("The variable names must differ from each other.")
    return checked


def _frames(values, count):
    """VALUES as a frames x COUNT float64 array."""
    if isinstance(values, (str, bytes)):
        raise TypeError("values must be numbers, not text")
    try:
        array = numpy.asarray(values)
    except (TypeError, ValueError) as e:
        raise TypeError("values must be numbers: %s" % e) from None
    if array.dtype == object or not (numpy.issubdtype(array.dtype, numpy.number)
                                     or array.dtype == numpy.bool_):
        raise TypeError("values must be numbers, not %s" % array.dtype)
    if numpy.iscomplexobj(array):
        raise TypeError("values must be real numbers")
    if array.ndim == 0 and count == 1:
        array = array.reshape(1, 1)
    elif array.ndim == 1:
        array = array.reshape(1, -1)
    if array.ndim != 2 or array.shape[1] != count:
        raise ValueError("values must hold one value per variable (%d), or be frames x %d; "
                         "got shape %s" % (count, count, array.shape))
    return numpy.ascontiguousarray(array, dtype=numpy.float64)


class SendPipe:
    """A send pipe to an acceptor: the same frames on the wire as qon_sendpipe.

    SendPipe(host, model, individual, names) connects to the acceptor and
    announces the variables NAMES, all 0, for MODEL and INDIVIDUAL. HOST is
    a host name or address; "host,N" reaches port 2050 + N, "host" port
    2050. Each data packet carries every variable as a single-precision
    float. Any number of pipes may be open at once.

    A pipe is a context manager: leaving the with block closes it. It is
    also closed when it is garbage collected.

    Raises PipeError when no acceptor answers (within the time-out, see
    set_timeout), TypeError or ValueError for bad arguments. Names, model
    and individual are single words (the acceptor reads them as such);
    names have at most 127 bytes, model and individual at most 63.
    """

    def __init__(self, host, model, individual, names):
        host = _arguments.host(host)
        model = _arguments.word(model, "model", LABEL_LIMIT)
        individual = _arguments.word(individual, "individual", LABEL_LIMIT)
        names = _names(names)
        self._core = _qon.SendPipe(host, model, individual, names)
        self._host, self._model, self._individual = host, model, individual
        self._names = tuple(names)
        self._closed = False

    @classmethod
    def broadcast(cls, host, model, individual):
        """A broadcast pipe: the one variable "t_broadcast", sent with send_value."""
        return cls(host, model, individual, [BROADCAST_NAME])

    @property
    def names(self):
        """The variable names, in the order of every data packet."""
        return self._names

    @property
    def host(self):
        """The host text the pipe was opened with."""
        return self._host

    @property
    def model(self):
        """The model name the header announced."""
        return self._model

    @property
    def individual(self):
        """The individual name the header announced."""
        return self._individual

    @property
    def is_open(self):
        """True while the pipe is open: False after close() and once the
        acceptor was lost."""
        return not self._closed and self._core.is_open

    def _check_usable(self):
        if self._closed:
            raise ValueError("The send pipe is closed.")

    def send(self, values):
        """Send one data packet per frame, then handle what the acceptor sent.

        values: one number per variable (a sequence or a 1-D array), or a
        frames x variables array, whose rows are sent in order. A single
        number will do for a pipe of one variable. Remote function requests
        that arrive are queued for requests().

        Raises PipeError when the acceptor was lost (it closed the pipe, the
        connection broke, or it took nothing for the whole time-out); the
        pipe is then no longer open. KeyboardInterrupt between two frames
        leaves the pipe open; during a frame's wait it loses the pipe.
        """
        self._check_usable()
        frames = _frames(values, len(self._names))
        self._core.send(frames)

    def send_value(self, value):
        """Send the one variable's value as a named value (six significant
        digits), as on a broadcast pipe. Nothing is read back.

        Raises ValueError on a pipe of more than one variable, PipeError
        when the acceptor was lost.
        """
        self._check_usable()
        if len(self._names) != 1:
            raise ValueError("send_value needs a pipe of one variable; this one has %d"
                             % len(self._names))
        self._core.send_value(_arguments.real(value, "value"))

    def requests(self):
        """Yield each remote function request as (name, argument), oldest first.

        The pipe is polled once, when the first request is asked for; then
        every request that has arrived, here or during earlier sends, is
        handed out. The argument is the text after the name's first blank,
        "" when there is none. Requests not taken (a loop left early) stay
        for the next call.

        Once the requests that came before are handed out, raises PipeError
        when the acceptor was lost, and ValueError when the pipe was closed,
        as send() does. Warns with RuntimeWarning when requests were dropped
        because the queue (64 MiB) was full.
        """
        failure = None if self._closed else self._core.poll()
        dropped = self._core.take_dropped()
        if dropped:
            warnings.warn("%d remote function requests were dropped: the queue was full" % dropped,
                          RuntimeWarning, stacklevel=2)
        while True:
            request = self._core.take_request()
            if request is None:
                break
            yield request
        if failure is not None:
            raise PipeError(failure)
        self._check_usable()

    def close(self):
        """Close the pipe: the acceptor receives the close message. Closing a
        closed pipe does nothing. Requests already queued can still be taken
        with requests(), which then raises ValueError."""
        if not self._closed:
            self._closed = True
            self._core.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def __repr__(self):
        state = "open" if self.is_open else ("closed" if self._closed else "lost")
        return "<qon.SendPipe %r model=%r individual=%r variables=%d %s>" % (
            self._host, self._model, self._individual, len(self._names), state)

