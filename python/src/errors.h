#pragma once
// The exceptions of the module: qon.PipeError and qon.DataLogError, both
// ConnectionError, for the network parts, and qon.DataLogTimeoutError, a
// DataLogError and a TimeoutError, for a server that does not answer; qon.HeaderError, a ValueError,
// for a dataset file whose header the reader refuses.

#include <pybind11/pybind11.h>

#include <string>

void AddErrorTypes(pybind11::module_ &m);

// Raise the exception with `text`, and the library's messages of the
// failed call after it (throw pybind11::error_already_set).
[[noreturn]] void RaisePipeError(const std::string &text);
[[noreturn]] void RaiseDataLogError(const std::string &text);
[[noreturn]] void RaiseDataLogTimeout(const std::string &text);

// Errors of reading and writing dataset files, with `text` as the message.
[[noreturn]] void RaiseHeaderError(const std::string &text);
[[noreturn]] void RaiseLoadMemoryError(const std::string &text);
// The OSError subclass that the system's error number stands for
// (FileNotFoundError for ENOENT, ...), with that number as its errno and
// the message as it stands; a plain OSError for 0.
[[noreturn]] void RaiseCannotOpen(int error, const std::string &text);
