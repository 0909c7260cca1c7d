#pragma once
// Ctrl-C while a library call waits on a peer. The call runs without the
// GIL; between the slices of its waits the libraries ask whether the host
// wants to interrupt (support/host_interrupt.h). Here that question is
// Python's: on the main thread, with the GIL taken for a moment, the
// pending signals are handled as Python handles them, and whatever their
// handlers raise (KeyboardInterrupt for SIGINT) ends the wait and is raised
// once the call has returned.

// Installs the check; once, when the module is imported.
void InstallPythonInterrupt();

// Marks the calling thread as inside a library call without the GIL (the
// only place where the check may look at Python) and back.
void EnterReleasedCall();
void LeaveReleasedCall();

// With the GIL: raises what a signal handler raised during the call, if
// anything (throws pybind11::error_already_set).
void RaisePendingInterrupt();

// Whether the interpreter is ending: nothing may call into Python then.
bool PythonFinalizing();
