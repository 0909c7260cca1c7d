// The bound of every wait on a peer, shared by the send pipes and the
// data-log clients of the module.
#include <pybind11/pybind11.h>

#include "bindings.h"
#include "peer_wait.h"

namespace py = pybind11;

static double set_timeout(double seconds) {
  double previous = PeerWaitTimeout();
  if (PeerWaitSetTimeout(seconds) != 0)
    throw py::value_error("The time-out is a positive number of seconds, or math.inf (or None) to wait for ever");
  return previous;
}

void AddTimeout(py::module_ &m) {
  m.def("set_timeout", &set_timeout, py::arg("seconds"), "Sets the time-out; gives the previous one.");
  m.def("timeout", &PeerWaitTimeout, "The time-out in seconds (inf: for ever).");
}
