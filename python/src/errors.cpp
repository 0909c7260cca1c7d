/*
 * Creates the module's exception classes and turns failed library calls into thrown
 * py::error_already_set. AddErrorTypes has to run first, since the class pointers that the raising
 * functions share are null until then. Network errors pass through raise(), which adds the
 * messages the calling thread logged; file errors carry their own text alone. Each path works on
 * Python's error state, so the caller must hold the GIL.
 */
#include "errors.h"

#include "library_messages.h"

namespace py = pybind11;

static PyObject *pipe_error = nullptr;
static PyObject *datalog_error = nullptr;
static PyObject *datalog_timeout = nullptr;
static PyObject *header_error = nullptr;

static PyObject *new_error(py::module_ &m, const char *name, const char *doc, PyObject *base = PyExc_ConnectionError) {
  // `base` is a class or a tuple of classes.
  std::string qualified = std::string("qon.") + name;
  PyObject *type = PyErr_NewExceptionWithDoc(qualified.c_str(), doc, base, nullptr);
  if (!type) throw py::error_already_set();
  // The module takes a reference of its own here; the one from the creation stays with the static
  // pointer, so the class outlives a deleted module attribute.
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
  // Needs datalog_error to exist already. The new class keeps its own reference to its bases, so
  // this tuple may go at the end of the function.
  py::tuple both = py::make_tuple(py::handle(datalog_error), py::handle(PyExc_TimeoutError));
  datalog_timeout = new_error(m, "DataLogTimeoutError",
                              "The data-log server did not answer within the time-out (see set_timeout): a\n"
                              "DataLogError and a TimeoutError.",
                              both.ptr());
  header_error = new_error(m, "HeaderError",
                           "A dataset file whose header the reader refuses: it is no dataset file, or its\n"
                           "header is damaged. The text names the file and the reader's reason.",
                           PyExc_ValueError);
}

[[noreturn]] static void raise(PyObject *type, const std::string &text) {
  // Taken before the flush, which would otherwise log these messages and leave none for the text.
  // Text "Lost." with messages "a" and "b" becomes "Lost. a; b".
  std::string reasons = TakeLibraryMessageText();
  // What the call printed tells how far it got: the logger has it still.
  FlushLibraryMessages();
  std::string full = reasons.empty() ? text : text + " " + reasons;
  // Set after the flush, because the flush runs Python code, which must not start with an
  // exception pending.
  PyErr_SetString(type, full.c_str());
  throw py::error_already_set();
}

void RaisePipeError(const std::string &text) { raise(pipe_error, text); }

void RaiseDataLogError(const std::string &text) { raise(datalog_error, text); }

void RaiseDataLogTimeout(const std::string &text) { raise(datalog_timeout, text); }

void RaiseHeaderError(const std::string &text) {
  PyErr_SetString(header_error, text.c_str());
  throw py::error_already_set();
}

void RaiseLoadMemoryError(const std::string &text) {
  PyErr_SetString(PyExc_MemoryError, text.c_str());
  throw py::error_already_set();
}

// OSError(number, text) is an instance of the subclass for that number;
// made with the message alone, it prints the message as it stands.
void RaiseCannotOpen(int error, const std::string &text) {
  py::handle type = PyExc_OSError;
  py::object probe;
  if (error != 0) {
    // Calling OSError with a number makes Python pick the subclass: ENOENT yields a
    // FileNotFoundError, whose type is then used.
    probe = py::reinterpret_borrow<py::object>(PyExc_OSError)(error, "");
    type = probe.get_type();
  }
  py::object raised = type(text);
  // Built from the message alone, the exception has no errno yet.
  if (error != 0) raised.attr("errno") = error;
  PyErr_SetObject(type.ptr(), raised.ptr());
  throw py::error_already_set();
}
