#pragma once
// The parts of the module qon._qon, each added by its own source.

#include <pybind11/pybind11.h>

void AddSendPipe(pybind11::module_ &m);
void AddDataLogClient(pybind11::module_ &m);
void AddTimeout(pybind11::module_ &m);
void AddLoad(pybind11::module_ &m);
void AddSave(pybind11::module_ &m);
void AddHeader(pybind11::module_ &m);
