/*
 * Creates the two connection exceptions of the module and raises them from C++. AddErrorTypes has
 * to run first, as it fills the static type pointers that the raising functions read. A raise also
 * empties the calling thread's kept library messages into the text, so it belongs on the thread
 * whose call failed, with the GIL held.
 */
#include "errors.h"

#include "library_messages.h"

namespace py = pybind11;

static PyObject *pipe_error = nullptr;
static PyObject *datalog_error = nullptr;

static PyObject *new_error(py::module_ &m, const char *name, const char *doc) {
  std::string qualified = std::string("qon.") + name;
  PyObject *type = PyErr_NewExceptionWithDoc(qualified.c_str(), doc, PyExc_ConnectionError, nullptr);
  if (!type) throw py::error_already_set();
  // add_object takes a reference of its own; the one from the creation stays with the static
  // pointer.
  m.add_object(name, py::handle(type));
  return type;
}

void AddErrorTypes(py::module_ &m) {
  pipe_error = new_error(m, "PipeError",
                         "A send pipe could not be opened, or the connection to its acceptor was lost.\n\n"
                         "The text says which, and why when the pipe library told.");
  datalog_error = new_error(m, "DataLogError",
                            "The data-log server could not be reached, or the connection to it was lost.\n\n"
                            "The text says which, and why when the client library told.");
}

[[noreturn]] static void raise(PyObject *type, const std::string &text) {
  std::string reasons = TakeLibraryMessageText();
  std::string full = reasons.empty() ? text : text + " " + reasons;
  PyErr_SetString(type, full.c_str());
  throw py::error_already_set();
}

void RaisePipeError(const std::string &text) { raise(pipe_error, text); }

void RaiseDataLogError(const std::string &text) { raise(datalog_error, text); }
