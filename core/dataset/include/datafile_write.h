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
// The layouts' names, in the order above, terminated by a none entry.
extern const char *const datafile_layout_names[];

// Writes the header (texts, dt, frame count, variables with units and
// ranges, parameters, comments) and `frames_read` frames of every variable.
// 0 on success, -1 when the stream reports a write error.
int DataFileWrite(const DataFile *file, FILE *stream, int layout, int scrambled);

// What DataFileWrite refuses, and where: *variable is the position of the
// variable concerned, *frame (for NOT_FINITE) the frame.
enum {
  DATAFILE_WRITE_OK = 0,
  DATAFILE_WRITE_BAD_LAYOUT = 1,  // no layout of the four
  DATAFILE_WRITE_NOT_A_WORD = 2,  // an empty name, or one with white space
  DATAFILE_WRITE_NOT_A_LABEL = 3,  // ASCII columns: no label reads the name whole
  DATAFILE_WRITE_CASE_TWIN = 4,  // ASCII columns: a later name differs only in case
  DATAFILE_WRITE_NOT_FINITE = 5  // ASCII rows: an infinity or a not-a-number
};
int DataFileWriteCheck(const DataFile *file, int layout, int *variable, int *frame);
