"""The data-log client: the variables of a data-log server."""

import collections
import operator

import numpy

from . import _arguments, _qon

DataLogVariable = collections.namedtuple("DataLogVariable", ["name", "type"])
DataLogVariable.__doc__ = """One variable of a data-log server: its name and its type.

type is numpy.dtype('float32'), ('int32') or ('float64') as the server
declares it, or None for a type code the client does not know (such a
variable can be recorded, but its value reads 0).
"""
DataLogVariable.name.__doc__ = "The variable's name ('' when the server sent none)."
DataLogVariable.type.__doc__ = "Its numpy dtype, or None for an unknown type code."

_TYPES = {0: numpy.dtype(numpy.float32), 1: numpy.dtype(numpy.int32), 2: numpy.dtype(numpy.float64)}


class DataLogClient:
    """A client of a data-log server on TCP port 5050, as datalog_client.

    DataLogClient(host) connects to the server at HOST (a host name or a
    dotted IPv4 address) and fetches its list of variables. Then record()
    says which variables to fetch and get() fetches their latest values.

    A client is a context manager: leaving the with block disconnects it.
    It is also disconnected when it is garbage collected.

    Raises DataLogTimeoutError (a DataLogError and a TimeoutError) when no
    connection is made or no variable list comes within the time-out (see
    set_timeout), DataLogError (a ConnectionError) when the host cannot be
    found or nothing listens there.
    """

    def __init__(self, host):
        self._core = _qon.DataLogClient(_arguments.host(host, limit=255))
        self._host = host
        self._variables = tuple(DataLogVariable(name, _TYPES.get(code))
                                for name, code in self._core.variables())
        self._recorded = None
        self._closed = False

    @property
    def host(self):
        """The host the client connected to."""
        return self._host

    @property
    def connected(self):
        """True while the connection is up: False after disconnect() and
        once the server was lost (a reply that did not come)."""
        return not self._closed and self._core.connected

    def _check_usable(self):
        if self._closed:
            raise ValueError("The data-log client is disconnected.")

    def variables(self):
        """The server's variables, in its order: a list of
        DataLogVariable(name, type)."""
        self._check_usable()
        return list(self._variables)

    def _index(self, item):
        if isinstance(item, str):
            found = [i for i, v in enumerate(self._variables) if v.name == item]
            if not found:
                raise ValueError("the server logs no variable named %r" % item)
            if len(found) > 1:
                raise ValueError("the server logs %d variables named %r; record them by index"
                                 % (len(found), item))
            return found[0]
        if isinstance(item, bool):
            raise TypeError("a variable is a name or an index, not bool")
        try:
            index = operator.index(item)
        except TypeError:
            raise TypeError("a variable is a name or an index, not %s"
                            % type(item).__name__) from None
        count = len(self._variables)
        if not -count <= index < count:
            raise IndexError("variable index %d is outside 0 to %d" % (index, count - 1))
        return index % count

    def record(self, variables):
        """Record exactly these variables: get() then fetches their values.

        variables: a name, an index (from 0; negative ones count from the
        end), or a sequence of them, in the order get() returns the values.
        An empty sequence records nothing. Each call replaces the previous
        selection; the values of the new one read 0 until the server sends
        them.

        Raises ValueError for an unknown or repeated variable, IndexError for
        an index out of range, DataLogError when the selection could not be
        sent or the connection is lost (DataLogTimeoutError when the server
        did not take it within the time-out).
        """
        self._check_usable()
        if isinstance(variables, (str, bytes)) or not hasattr(variables, "__iter__"):
            variables = [variables]
        indices = [self._index(v) for v in variables]
        if len(set(indices)) != len(indices):
            raise ValueError("each variable can be recorded once")
        self._core.record(indices)
        self._recorded = indices

    @property
    def recorded(self):
        """The names of the recorded variables, in the order of get()'s values."""
        return tuple(self._variables[i].name for i in self._recorded or ())

    def get(self):
        """Fetch the latest values of the recorded variables: (values, fresh).

        values: a float64 NumPy array, one value per recorded variable in
        the order record() was given; every value has passed through single
        precision, as in datalog_client (a value beyond the float range
        reads 0). fresh: True when this fetch brought a new value for every
        recorded variable; False when the server had no new value for some
        of them, whose values are then those of the last reply (0 before the
        first).

        Before record() the values are empty.

        Raises DataLogTimeoutError when the reply does not come within the
        time-out, DataLogError when the server closed the connection; the
        connection is then lost (see connected), and this and every later
        get and record on the client raise DataLogError.
        """
        self._check_usable()
        if self._recorded is None:
            return numpy.zeros(0), False
        values, fresh = self._core.get()
        return values[self._recorded], bool(fresh)

    def disconnect(self):
        """End the connection. Disconnecting twice does nothing."""
        if not self._closed:
            self._closed = True
            self._core.disconnect()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.disconnect()
        return False

    def __repr__(self):
        state = "connected" if self.connected else ("disconnected" if self._closed else "lost")
        return "<qon.DataLogClient %r variables=%d %s>" % (self._host, len(self._variables), state)
