# The Python module qon: found with the interpreter that has Debian's
# pybind11 and NumPy (/usr/bin/python3), not whatever python3 comes first
# on PATH, so that every machine builds and tests against the same one.
#
# Sets QON_PYTHON_READY when the interpreter has what the module needs to
# build and import (pybind11 and NumPy), and, through find_package, the
# pybind11 targets; QON_PYTHON_LACKS names what it lacks otherwise.

if(NOT DEFINED Python3_EXECUTABLE AND EXISTS /usr/bin/python3)
  set(Python3_EXECUTABLE /usr/bin/python3 CACHE FILEPATH "The Python that builds and tests the module qon")
endif()
# pybind11's own search takes the interpreter from here.
if(Python3_EXECUTABLE AND NOT DEFINED PYTHON_EXECUTABLE)
  set(PYTHON_EXECUTABLE ${Python3_EXECUTABLE} CACHE FILEPATH "")
endif()

set(QON_PYTHON_READY OFF)
find_package(Python3 COMPONENTS Interpreter Development.Module)
if(Python3_FOUND)
  execute_process(COMMAND ${Python3_EXECUTABLE} -m pybind11 --cmakedir
                  OUTPUT_VARIABLE _qon_pybind11_dir OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE _qon_pybind11_rc ERROR_QUIET)
  if(_qon_pybind11_rc EQUAL 0)
    set(pybind11_DIR ${_qon_pybind11_dir} CACHE PATH "pybind11's CMake files")
  endif()
  find_package(pybind11 CONFIG QUIET)
  # The module builds without NumPy but cannot be imported.
  execute_process(COMMAND ${Python3_EXECUTABLE} -c "import numpy" RESULT_VARIABLE _qon_numpy_rc
                  OUTPUT_QUIET ERROR_QUIET)
  set(QON_PYTHON_LACKS)
  if(NOT pybind11_FOUND)
    list(APPEND QON_PYTHON_LACKS pybind11)
  endif()
  if(NOT _qon_numpy_rc EQUAL 0)
    list(APPEND QON_PYTHON_LACKS NumPy)
  endif()
  if(NOT QON_PYTHON_LACKS)
    set(QON_PYTHON_READY ON)
  endif()
else()
  set(QON_PYTHON_LACKS "its development files")
endif()
