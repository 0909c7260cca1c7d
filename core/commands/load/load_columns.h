#pragma once
// The columns of a loaded file, as qon_read_dataset has them: one per
// variable name in the file's order, a name declared twice once, with the
// units, range and samples of its later declaration. Names that differ
// only in case are columns of their own.
#include "datafile.h"

typedef struct LoadColumns {
  FileVariable **vars;  // the variable each column takes from; the table is owned
  int count;
  int frames;  // the frames read
} LoadColumns;

// 0, or -1 when memory ran out (the columns are then empty).
int LoadColumnsMake(DataFile *file, LoadColumns *columns);
void LoadColumnsRelease(LoadColumns *columns);
// frames x count doubles, column by column: the samples widened, on up to
// `threads` threads when there are enough of them.
enum { LOAD_WIDEN_PARALLEL_ELEMENTS = 1 << 20 };
void LoadColumnsWiden(const LoadColumns *columns, double *out, int threads);
// The same matrix as floats, the file's own samples, which the variables of
// `file` give back as each is copied: the copy never holds the recording
// twice once `threads` is small.
void LoadColumnsTakeFloats(const LoadColumns *columns, DataFile *file, float *out, int threads);

// The layout's name (datafile_layout_names) of a file as read.
const char *LoadLayoutName(const DataFile *file);
