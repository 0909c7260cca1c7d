#pragma once
// Writing a DataFile in any of the four layouts, with a plain or scrambled
// header, so that DataFileRead gives back the same record: every sample
// bit for bit (but a not-a-number in ASCII columns, which reads back as
// the reader's not-a-number), each ASCII sample as the shortest decimal
// that reads back as the same float.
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

// How a record is written. All zero: ASCII columns, a plain header, the
// record's own samples, the threads the machine has.
typedef struct DataFileWriteOptions {
  int layout;
  int scrambled;
  // A data section of some megabytes is made in pieces at once, on as
  // many threads as this says (0: QON_WRITER_THREADS, else the machine's
  // cores), and written in order.
  int threads;
  // The samples, when they are not the record's own: variable i's
  // `frames_read` samples are floats[i], or, without floats, doubles[i],
  // narrowed to floats as they are written. A none column is all 0.
  const float *const *floats;
  const double *const *doubles;
  // Or, for the row layouts, the samples a block of frames at a time, from
  // wherever the caller keeps them: fills out[f * var_count + i] with
  // variable i's sample of frame first + f, for `count` frames, and
  // returns 0, or -1 when they cannot be had (the write then fails with
  // EIO). Called from the writer's threads, blocks at once.
  int (*rows)(void *user, size_t first, size_t count, float *out);
  void *rows_user;
} DataFileWriteOptions;

// Writes the header (texts, dt, frame count, variables with units and
// ranges, parameters, comments) and `frames_read` frames of every
// variable; a none options is all zero. 0 on success; -1 when
// DataFileWriteCheck refuses the record (EINVAL: a column layout refuses
// samples given by rows) or the stream reports a write error, or no
// memory could be had for the pieces (errno says which).
int DataFileWrite(const DataFile *file, FILE *stream, const DataFileWriteOptions *options);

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
int DataFileWriteCheck(const DataFile *file, const DataFileWriteOptions *options, int *variable, int *frame);
