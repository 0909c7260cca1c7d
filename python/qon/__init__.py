"""qon: recordings, send pipes and the data-log client in Python.

The package binds the same libraries as the Octave and MATLAB commands:

- load reads dataset files whole into Recordings, their values NumPy
  arrays (as qon_load), and save writes them (as qon_save);
- SendPipe streams values to an acceptor over a send pipe (as qon_sendpipe)
  and hands out the remote function requests the acceptor sends back;
- DataLogClient lists, records and fetches the variables of a data-log
  server (as datalog_client);
- set_timeout and timeout give the bound of every wait on a peer.

Every wait on a peer releases the GIL, gives up after the time-out and ends
with KeyboardInterrupt when Ctrl-C is pressed. The libraries' messages go
to the logger "qon" of the logging module.
"""

import logging as _logging
from importlib import metadata as _metadata

from ._qon import DataLogError, DataLogTimeoutError, HeaderError, PipeError
from ._recording import Param, Recording
from ._load import RepairWarning, load
from ._save import save
from ._timeout import set_timeout, timeout
from ._send_pipe import SendPipe
from ._datalog import DataLogClient, DataLogVariable

# The messages are the application's to show: without a handler of its own
# the logging module would print the warnings on standard error.
_logging.getLogger(__name__).addHandler(_logging.NullHandler())

try:
    __version__ = _metadata.version("qon")
except _metadata.PackageNotFoundError:  # imported from the sources, not installed or built
    __version__ = "unknown"

# Shown as qon.SendPipe, not as the module that defines it.
for _public in (SendPipe, DataLogClient, DataLogVariable, Recording, Param, RepairWarning, load, save):
    _public.__module__ = __name__
del _public

__all__ = [
    "DataLogClient",
    "DataLogError",
    "DataLogTimeoutError",
    "DataLogVariable",
    "HeaderError",
    "Param",
    "PipeError",
    "Recording",
    "RepairWarning",
    "SendPipe",
    "load",
    "save",
    "set_timeout",
    "timeout",
]
