// Reading a dataset file: the header, then the data section with the
// reader of its layout.
#include <stdio.h>

#include "datafile.h"
#include "layouts/layouts.h"
#include "read/header.h"
#include "record/alloc.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>

static int set_binary(FILE *stream) { return _setmode(_fileno(stream), _O_BINARY); }
static void restore_mode(FILE *stream, int mode) {
  if (mode != -1) _setmode(_fileno(stream), mode);
}
#else
static int set_binary(FILE *) { return 0; }
static void restore_mode(FILE *, int) {}
#endif

// The header, then the data section with the reader of its layout. Each
// reader sizes the variables' buffers by what the file holds (see
// file_samples.h).
static int read_file(DataFile *file, FILE *stream) {
  if (!DataFileParseHeader(file, stream))
    return DataFileOutOfMemory(file) ? DATAFILE_READ_NO_MEMORY : DATAFILE_READ_REFUSED;
  // A negative frame count means nothing to read.
  if (file->frames_declared < 0) file->frames_declared = 0;
  DataFileReadLayout(file, stream);
  if (DataFileOutOfMemory(file)) return DATAFILE_READ_NO_MEMORY;
  if (file->out_mark == 0) file->out_mark = file->frames_read;
  return DATAFILE_READ_OK;
}

static void take_options(DataFile *file, const DataFileReadOptions *options) {
  if (!options) return;
  file->reporter = options->reporter;
  file->threads = options->threads;
  file->piece_starts = options->piece_starts;
  file->piece_count = options->piece_count;
  file->values = options->values;
}

int DataFileRead(FILE *stream, const DataFileReadOptions *options, DataFile **out, size_t *needed) {
  *out = NULL;
  if (needed) *needed = 0;
  DataFileValues *values = options ? options->values : NULL;
  if (values) {
    values->values = NULL;
    values->rows = values->column_count = values->bytes = 0;
  }
  int mode = set_binary(stream);
  DataFile *file = DataFileCreate();
  int r = DATAFILE_READ_NO_MEMORY;
  if (file) {
    take_options(file, options);
    r = read_file(file, stream);
    // The options are the caller's, for this call only.
    file->piece_starts = NULL;
    file->piece_count = 0;
    file->values = NULL;
  }
  restore_mode(stream, mode);
  if (r == DATAFILE_READ_OK) {
    *out = file;
    return r;
  }
  if (needed && r == DATAFILE_READ_NO_MEMORY) *needed = file ? file->needed_bytes : sizeof(DataFile);
  if (values) DataFileValuesRelease(values);
  DataFileDestroy(file);
  return r;
}
