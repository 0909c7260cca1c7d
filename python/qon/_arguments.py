"""Checks of the arguments that the compiled core takes as given."""

import numbers

from . import _qon


def text(value, what):
    """VALUE as a str without zero characters, or TypeError/ValueError."""
    if not isinstance(value, str):
        raise TypeError("%s must be a str, not %s" % (what, type(value).__name__))
    if "\0" in value:
        raise ValueError("%s must not contain a zero character" % what)
    return value


def bounded_text(value, what, limit):
    """A text of at most LIMIT bytes (UTF-8)."""
    value = text(value, what)
    if len(value.encode()) > limit:
        raise ValueError("%s is longer than %d bytes: %r" % (what, limit, value))
    return value


def word(value, what, limit):
    """A text that the peer reads as one word: not empty, no white space."""
    value = bounded_text(value, what, limit)
    if not _qon.is_one_word(value):
        raise ValueError("%s must be one word, without white space: %r" % (what, value))
    return value


def host(value, limit=127):
    """A host text: "host", "address" or "host,N"."""
    value = bounded_text(value, "host", limit)
    if not value.strip():
        raise ValueError("A destination host is required.")
    return value


def real(value, what):
    """VALUE as a float; bool and complex numbers are refused."""
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        raise TypeError("%s must be a real number, not %s" % (what, type(value).__name__))
    return float(value)
