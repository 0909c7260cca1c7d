#pragma once
// Writing a DataFile in any of the four layouts, with a plain or scrambled
// header, so that DataFileRead gives back the same record.
#include <stdio.h>

#include "datafile.h"

enum {
  DATAFILE_ASCII_COLUMNS = 0,
  DATAFILE_ASCII_ROWS = 1,
  DATAFILE_BINARY_COLUMNS = 2,
  DATAFILE_BINARY_ROWS = 3
};

// Writes the header (texts, dt, frame count, variables with units and
// ranges, parameters, comments) and `frames_read` frames of every variable.
// 0 on success, -1 when the stream reports a write error.
int DataFileWrite(const DataFile *file, FILE *stream, int layout, int scrambled);
