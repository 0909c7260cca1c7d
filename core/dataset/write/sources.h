#pragma once
// The samples the writer writes, one column per variable: the record's own
// floats, or the caller's floats or doubles (DataFileWriteOptions).
#include <stddef.h>

#include "datafile_write.h"

typedef struct WriteColumn {
  const float *floats;    // one of the two, or neither: all 0
  const double *doubles;  // narrowed as it is written
} WriteColumn;

inline float WriteColumnAt(const WriteColumn &c, size_t frame) {
  if (c.floats) return c.floats[frame];
  return c.doubles ? (float)c.doubles[frame] : 0.0f;
}

// Column i of the record as the options give it.
inline WriteColumn WriteColumnOf(const DataFile *file, const DataFileWriteOptions *options, int i) {
  if (options && options->floats) return WriteColumn{options->floats[i], NULL};
  if (options && options->doubles) return WriteColumn{NULL, options->doubles[i]};
  return WriteColumn{file->vars[i]->samples, NULL};
}

// What a layout's pieces need: the stream, the record and its columns,
// or the caller's source of rows (DataFileWriteOptions.rows).
typedef struct WriteJob {
  const DataFile *file;
  const WriteColumn *columns;  // var_count of them
  size_t frames;
  int vars;
  int threads;
  int (*rows)(void *user, size_t first, size_t count, float *out);
  void *rows_user;
} WriteJob;

// The data section of each layout, written in pieces (write/pieces.h).
// 0, or -1 with errno.
int WriteAsciiRows(const WriteJob *job, FILE *stream);
int WriteAsciiColumns(const WriteJob *job, FILE *stream);
int WriteBinary(const WriteJob *job, FILE *stream, bool columns);
