// qon._qon: the compiled core of the Python package qon. The package's
// Python side checks arguments and documents; this side calls the
// libraries, without the GIL wherever a call may wait.
#include <pybind11/pybind11.h>

#include "bindings.h"
#include "errors.h"
#include "library_messages.h"
#include "python_interrupt.h"
#include "socket_library.h"

namespace py = pybind11;

PYBIND11_MODULE(_qon, m) {
  m.doc() = "The compiled core of qon; use the package qon.";
  socketLibraryStart();
  InstallLibraryMessages();
  InstallPythonInterrupt();
  AddErrorTypes(m);
  AddTimeout(m);
  AddSendPipe(m);
  AddDataLogClient(m);
  AddLoad(m);
  AddSave(m);
  AddHeader(m);
}
