// qon._qon.DataLogClient: the core of qon.DataLogClient over the
// datalog_client command's logic (one module state per client), whose
// Python side checks the arguments and names the variables.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <errno.h>

#include <string>
#include <utility>
#include <vector>

#include "bindings.h"
#include "datalog_logic.h"
#include "errors.h"
#include "host_lookup.h"
#include "library_messages.h"
#include "released_call.h"

namespace py = pybind11;

namespace {

const char not_connected[] = "Not connected to a data-log server.";
const char selection_failed[] = "The selection could not be sent to the data-log server.";
const char lost[] = "The connection to the data-log server was lost.";
const char lost_before[] = "The connection to the data-log server is lost; connect a new client.";

// The command's console lines tell how a connect went; here they only
// explain a failure.
void keep_console(void *user, const char *text) { *(std::string *)user += text; }

// The command's texts as sentences: without their line end, with a full stop.
std::string sentence(std::string text) {
  while (!text.empty() && (unsigned char)text.back() <= ' ') text.pop_back();
  if (!text.empty() && text.back() != '.') text += '.';
  return text;
}

// A wait that gave up is a time-out; anything else lost the connection.
[[noreturn]] void RaiseLost(int failure, const char *what) {
  if (failure == ETIMEDOUT) {
    char text[160];
    snprintf(text, sizeof text, "The data-log server sent no reply within %g s.", datalogTimeout());
    RaiseDataLogTimeout(text);
  }
  RaiseDataLogError(what);
}

class PyDataLogClient {
 public:
  explicit PyDataLogClient(const std::string &host) {
    datalogModuleInit(&module, keep_console, &console);
    DatalogError error{};
    int failure = 0;
    int r = LockedCall(lock, [&] {
      HostLookup lookup(host);
      // An interrupted wait for the lookup is raised once the call returns.
      int r = lookup.mayConnect() ? datalogConnect(&module, host.c_str(), &error) : -1;
      failure = errno;
      return r;
    });
    if (r != 0 || !module.client) {
      // A connection whose variable list did not come is of no use.
      std::string why = sentence(r != 0 ? error.text : console);
      datalogModuleRelease(&module);
      if (why.empty()) why = "Unable to connect.";
      if (failure == ETIMEDOUT) RaiseDataLogTimeout(why);
      RaiseDataLogError(why);
    }
    FlushLibraryMessages();
  }
  virtual ~PyDataLogClient() {
    datalogModuleRelease(&module);
    FlushLibraryMessages();
  }

  // (name, type code) of every variable, in the server's order.
  std::vector<std::pair<std::string, int>> variables() {
    std::vector<std::pair<std::string, int>> out;
    bool connected = LockedCall(lock, [&] {
      if (!module.client) return false;
      qonRTListIterator<DataLogName> *walk = module.client->newNameIterator();
      if (!walk) throw std::bad_alloc();
      for (DataLogName *record = walk->first(); record; record = walk->next())
        out.emplace_back(record->name ? record->name : "", record->type);
      delete walk;
      return true;
    });
    if (!connected) RaiseDataLogError(not_connected);
    return out;
  }

  // Selects exactly these variables (indices in the server's list) and
  // sends the selection.
  void record(const std::vector<int> &indices) {
    int failure = 0;
    int r = LockedCall(lock, [&] {
      DataLogClient *client = module.client;
      if (!client) return -2;
      if (!client->connected()) return -4;
      client->clearSelection(DATALOG_COMMAND_SET);
      for (int i : indices)
        if (!client->select(DATALOG_COMMAND_SET, i, true)) return -3;
      int sent = client->sendSelection(DATALOG_COMMAND_SET);
      failure = errno;
      return sent;
    });
    if (r == -2) RaiseDataLogError(not_connected);
    if (r == -3) throw py::index_error("variable index out of range");
    if (r == -4) RaiseDataLogError(lost_before);
    if (r < 0) RaiseLost(failure, selection_failed);
    FlushLibraryMessages();
  }

  // One value per variable (0 for those not recorded) and whether this
  // fetch brought them all anew.
  std::pair<py::array_t<double>, bool> get() {
    DatalogError error;
    qonRTArray<double> values;
    bool fresh = false;
    bool was_connected = false, lost_now = false;
    int failure = 0;
    int r = LockedCall(lock, [&] {
      was_connected = module.client && module.client->connected();
      int r = datalogGet(&module, values, &error, &fresh);
      failure = errno;
      lost_now = was_connected && !module.client->connected();
      return r;
    });
    if (r != 0) RaiseDataLogError(sentence(error.text));
    // A reply that did not come leaves the last values; here the fetch
    // fails, so that a loop learns that the server is gone.
    if (!was_connected) RaiseDataLogError(lost_before);
    if (lost_now) RaiseLost(failure, lost);
    FlushLibraryMessages();
    py::array_t<double> out((py::ssize_t)values.size());
    double *to = out.mutable_data();
    for (int i = 0; i < values.size(); i++) to[i] = values[i];
    return {out, fresh};
  }

  void disconnect() {
    LockedCall(lock, [&] { datalogDisconnect(&module); });
    FlushLibraryMessages();
  }

  bool connected() {
    return LockedCall(lock, [&] { return module.client && module.client->connected(); });
  }

 private:
  CallLock lock;
  DatalogModule module;
  std::string console;
};

}  // namespace

void AddDataLogClient(py::module_ &m) {
  py::class_<PyDataLogClient>(m, "DataLogClient", "The client behind qon.DataLogClient.")
      .def(py::init<const std::string &>(), py::arg("host"))
      .def("variables", &PyDataLogClient::variables, "(name, type code) of every variable, in the server's order.")
      .def("record", &PyDataLogClient::record, py::arg("indices"),
           "Selects exactly these variables and sends the selection.")
      .def("get", &PyDataLogClient::get, "(values of every variable, fresh).")
      .def("disconnect", &PyDataLogClient::disconnect, "Ends the connection.")
      .def_property_readonly("connected", &PyDataLogClient::connected, "Whether the connection is up.");
}
