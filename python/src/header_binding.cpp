// qon._qon.opens_header: whether a file's first line opens a dataset
// header, for the xarray backend's guess.
#include <pybind11/pybind11.h>

#include <string>

#include "bindings.h"
#include "datafile_open.h"

namespace py = pybind11;

void AddHeader(py::module_ &m) {
  m.def(
      "opens_header", [](const py::bytes &line) { return DataFileLineOpensHeader(std::string(line).c_str()) != 0; },
      py::arg("line"), "Whether LINE, a file's first line, opens a dataset header (plain or scrambled).");
}
