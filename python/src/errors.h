#pragma once
// The exceptions of the network parts: qon.PipeError and qon.DataLogError,
// both ConnectionError.

#include <pybind11/pybind11.h>

#include <string>

void AddErrorTypes(pybind11::module_ &m);

// Raise the exception with `text`, and the library's messages of the
// failed call after it (throw pybind11::error_already_set).
[[noreturn]] void RaisePipeError(const std::string &text);
[[noreturn]] void RaiseDataLogError(const std::string &text);
