#include "python_interrupt.h"

#include <pybind11/pybind11.h>
#include <pythread.h>

#include "host_interrupt.h"
#include "library_messages.h"
#include "peer_wait.h"

namespace py = pybind11;

// Python handles signals on its main thread only; a wait on another thread
// goes on (its own bound ends it) while the main thread handles them.
static unsigned long main_thread = 0;

// Taking the GIL may wait for another thread's switch interval; the waits
// look far more often than a person can tell, so at most every 10 ms.
enum { LOOK_INTERVAL_US = 10000 };

static thread_local int released_depth = 0;
static thread_local bool interrupted = false;
static thread_local int64_t last_look_us = 0;

bool PythonFinalizing() {
#if PY_VERSION_HEX >= 0x030D0000
  return Py_IsFinalizing();
#else
  return _Py_IsFinalizing();
#endif
}

static int python_interrupt_check(void) {
  if (interrupted) return 1;
  if (released_depth == 0 || PyThread_get_thread_ident() != main_thread) return 0;
  int64_t now = PeerWaitNowUs();
  if (now - last_look_us < LOOK_INTERVAL_US) return 0;
  last_look_us = now;
  if (!Py_IsInitialized() || PythonFinalizing()) return 0;
  PyGILState_STATE state = PyGILState_Ensure();
  // A handler that raised leaves its exception set on this thread until
  // the call has returned and RaisePendingInterrupt raises it.
  if (PyErr_CheckSignals() != 0) interrupted = true;
  PyGILState_Release(state);
  return interrupted ? 1 : 0;
}

void InstallPythonInterrupt() {
  main_thread = py::module_::import("threading").attr("main_thread")().attr("ident").cast<unsigned long>();
  HostInterruptInstall(python_interrupt_check);
}

void EnterReleasedCall() {
  if (released_depth++ == 0) last_look_us = 0;
}

void LeaveReleasedCall() { released_depth--; }

void RaisePendingInterrupt() {
  if (!interrupted) return;
  interrupted = false;
  if (!PyErr_Occurred()) return;
  py::error_already_set raised;  // takes the exception off the thread
  FlushLibraryMessages();
  throw raised;
}
