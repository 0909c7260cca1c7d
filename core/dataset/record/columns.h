#pragma once
// The columns that a reader in pieces writes: one per variable, each with
// room for `rows` samples, made once the size of the result is known so
// that every sample is written once, where it stays. In the record's own
// form a column is the variable's float buffer; when the caller takes the
// values as a matrix (DataFileValues) it is that matrix's column of
// doubles, or, for a variable the matrix leaves out, a buffer of its own
// that is dropped at the end.
#include <stddef.h>

#include "datafile.h"

typedef struct DataFileColumns {
  size_t rows;  // room of every column
  int count;    // variables
  float **floats;
  double **doubles;
  int *column_of;  // each variable's column of the matrix, or -1
  int matrix_columns;
  double *block;  // the matrix, rows x matrix_columns, until it is handed over
  size_t block_bytes;
} DataFileColumns;

// A run of rows of the result: `count` rows of the columns from row
// `from`, or, when `from` is negative, the single row `row` (one sample
// per variable, of the columns' type).
typedef struct DataFileSegment {
  long long from;
  size_t count;
  const void *row;
} DataFileSegment;

// Columns of `rows` samples for every variable of the record, in the form
// its setup asks for. 0, or -1 when they do not fit in memory (the need
// is remembered in the record).
int DataFileColumnsMake(DataFile *file, DataFileColumns *columns, size_t rows);
// Releases what the columns still hold.
void DataFileColumnsFree(DataFile *file, DataFileColumns *columns);
// Hands the first `frames` rows over as the result: to the variables, or
// as the caller's matrix (then `frames` must be the room). 0, or -1.
int DataFileColumnsDone(DataFile *file, DataFileColumns *columns, size_t frames);
// Replaces the columns by columns of `frames` rows made of the segments in
// order. 0, or -1 when memory ran out (the columns are then as they were).
int DataFileColumnsGather(DataFile *file, DataFileColumns *columns, const DataFileSegment *segments,
                          size_t count, size_t frames);
// The samples the streaming readers left in the variables, widened into
// the caller's matrix; the variables keep none. 0, or -1.
int DataFileValuesFromVariables(DataFile *file);

template <typename Sample>
Sample **DataFileColumnsOf(DataFileColumns *columns);
template <>
inline float **DataFileColumnsOf<float>(DataFileColumns *columns) {
  return columns->floats;
}
template <>
inline double **DataFileColumnsOf<double>(DataFileColumns *columns) {
  return columns->doubles;
}
