// qon._qon.SendPipe: the core of qon.SendPipe, whose Python side checks
// the arguments and shapes the data.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bindings.h"
#include "errors.h"
#include "host_lookup.h"
#include "library_messages.h"
#include "one_word.h"
#include "released_call.h"
#include "send_pipe_core.h"
#include "send_pipe_open.h"
#include "sendpipe_actions.h"

namespace py = pybind11;

namespace {

const char open_failed[] = "Unable to open sendpipe.";
const char send_failed[] = "Error sending on pipe.";
const char poll_failed[] = "Error polling on pipe.";
const char lost_without_reason[] = "The acceptor closed the pipe, or the connection to it broke.";
const char lost_to_interrupt[] = "A wait on the acceptor was interrupted.";

class PySendPipe {
 public:
  PySendPipe(const std::string &host, const std::string &model, const std::string &individual,
             const std::vector<std::string> &names) {
    if (!SendPipeHostIsValid(host.c_str())) throw py::value_error(SendPipeErrorText(SENDPIPE_BAD_HOST));
    int r = LockedCall(lock, [&] {
      HostLookup lookup(host);
      return lookup.mayConnect() ? core.open(host, model, individual, names) : (int)PIPE_CALL_INTERRUPTED;
    });
    if (r == PIPE_CALL_NO_MEMORY) throw std::bad_alloc();
    if (r != PIPE_CALL_OK) RaisePipeError(open_failed);
    FlushLibraryMessages();
  }
  virtual ~PySendPipe() {
    core.close();
    FlushLibraryMessages();
  }

  // Frames × variables, row by row; the number of packets sent.
  size_t send(py::array_t<double, py::array::c_style | py::array::forcecast> frames) {
    // The number of dimensions is tested first because shape(1) throws on a one-dimensional array.
    // With 3 variables, an array of shape (5, 3) gives 5 packets and one of shape (3,) is refused.
    if (frames.ndim() != 2 || (size_t)frames.shape(1) != core.variableCount())
      throw py::value_error("frames of " + std::to_string(core.variableCount()) + " values are required");
    // Fetched while the GIL is held; the parameter `frames` keeps the array alive while the core
    // reads the rows without it.
    const double *rows = frames.data();
    size_t count = (size_t)frames.shape(0), sent = 0;
    int r = call([&] { return core.sendFrames(rows, count, &sent); });
    failed(r, send_failed);
    return sent;
  }

  void sendValue(double value) {
    int r = call([&] { return core.sendValue(value); });
    failed(r, send_failed);
  }

  // What the acceptor has sent is handled: None, or why the pipe is lost.
  std::optional<std::string> poll() {
    int r = call([&] { return core.poll(); });
    if (r == PIPE_CALL_OK) {
      FlushLibraryMessages();
      return std::nullopt;
    }
    // Taken before the result is told apart, so that no message of this call turns up in a later
    // one.
    std::string reasons = TakeLibraryMessageText();
    if (r == PIPE_CALL_NOT_OPEN) return lostText(poll_failed);
    // A lost pipe is reported as a return value here, not raised, and the reason is kept for the
    // calls that follow.
    lost = reasons.empty() ? lost_without_reason : reasons;
    return std::string(poll_failed) + " " + lost;
  }

  std::optional<std::pair<std::string, std::string>> takeRequest() {
    std::pair<std::string, std::string> request;
    // Only C++ strings are filled without the GIL; they become Python objects after the return.
    // The queue is separate from the dataset, so requests can still be taken after a close.
    bool taken = LockedCall(lock, [&] { return core.requests().take(&request); });
    if (!taken) return std::nullopt;
    return request;
  }

  size_t takeDropped() {
    return LockedCall(lock, [&] { return core.requests().takeDropped(); });
  }

  void close() {
    LockedCall(lock, [&] { core.close(); });
    FlushLibraryMessages();
  }

  bool isOpen() {
    // Takes the lock too, so it waits for a call that another thread is making on this pipe.
    return LockedCall(lock, [&] { return core.isOpen(); });
  }

 private:
  // A call on the pipe; when Ctrl-C ended it and took the pipe with it,
  // later calls say so.
  template <typename Work>
  int call(Work &&work) {
    try {
      return LockedCall(lock, work);
    } catch (py::error_already_set &) {
      // An interrupt between two frames leaves the pipe open and `lost` unchanged. The
      // runtime_error of a refused re-entry is not caught here at all.
      if (core.lostToInterrupt()) lost = lost_to_interrupt;
      throw;
    }
  }

  std::string lostText(const char *what) const {
    return std::string(what) + " The pipe was lost earlier: " + (lost.empty() ? lost_without_reason : lost);
  }

  void failed(int r, const char *what) {
    if (r == PIPE_CALL_OK) {
      FlushLibraryMessages();
      return;
    }
    if (r == PIPE_CALL_NOT_OPEN) {
      // Discarded because RaisePipeError would otherwise append these messages to the text about
      // the earlier loss.
      TakeLibraryMessages();
      RaisePipeError(lostText(what));
    }
    // The reasons go into the exception; they are kept for later calls.
    std::string reasons = TakeLibraryMessageText();
    // Taking the text has emptied the list, so RaisePipeError does not add the same reasons a
    // second time.
    lost = reasons.empty() ? lost_without_reason : reasons;
    RaisePipeError(std::string(what) + " " + lost);
  }

  CallLock lock;
  SendPipeCore core;
  std::string lost;  // why the pipe was lost
};

}  // namespace

void AddSendPipe(py::module_ &m) {
  // The check of qon_sendpipe, so that both hosts refuse the same texts.
  m.def(
      "is_one_word", [](const std::string &text) { return SendPipeIsOneWord(text.c_str()); }, py::arg("text"),
      "Whether the acceptor reads TEXT (without zero characters) as one word of a header.");
  py::class_<PySendPipe>(m, "SendPipe", "The send pipe behind qon.SendPipe.")
      .def(py::init<const std::string &, const std::string &, const std::string &, const std::vector<std::string> &>(),
           py::arg("host"), py::arg("model"), py::arg("individual"), py::arg("names"))
      .def("send", &PySendPipe::send, py::arg("frames"),
           "Sends one data packet per row of a frames x variables float64 array.")
      .def("send_value", &PySendPipe::sendValue, py::arg("value"), "Sends the one variable as a named value.")
      .def("poll", &PySendPipe::poll, "Handles what the acceptor sent: None, or why the pipe is lost.")
      .def("take_request", &PySendPipe::takeRequest, "The oldest queued request (name, argument), or None.")
      .def("take_dropped", &PySendPipe::takeDropped, "Requests dropped from a full queue since the last call.")
      .def("close", &PySendPipe::close, "Sends the close message; queued requests stay.")
      .def_property_readonly("is_open", &PySendPipe::isOpen, "Whether the pipe is open.");
}
