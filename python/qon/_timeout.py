"""The bound of every wait on a peer."""

import math

from . import _arguments, _qon


def set_timeout(seconds):
    """Set how long a wait on a peer lasts before it gives up; return the
    previous setting.

    The bound is on the peer's silence: a connect, a send that finds no
    room, the rest of a message that has begun, or a data-log reply, each
    waits at most this many seconds for the peer to do something. The
    setting is shared by every SendPipe and DataLogClient, as each Octave
    command has one; it starts at 10 s.

    seconds: a positive number, or math.inf or None to wait for ever.
    Raises TypeError for anything but a real number or None, ValueError for
    zero, a negative number or NaN; the setting then stays as it was.
    """
    if seconds is None:
        seconds = math.inf
    seconds = _arguments.real(seconds, "seconds")
    return _qon.set_timeout(seconds)


def timeout():
    """The time-out of every wait on a peer, in seconds (math.inf: for ever)."""
    return _qon.timeout()
