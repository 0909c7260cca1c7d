#pragma once
// One dataset file as the load command reads it: the record, or why there
// is none, and the reader's messages, collected.
#include <stddef.h>

#include "datafile.h"
#include "repair_log.h"

enum {
  LOADED_OK = 0,
  LOADED_CANNOT_OPEN = 1,  // reason: the system's, or why the path is no file to read
  LOADED_REFUSED = 2,      // reason: the reader's
  LOADED_NO_MEMORY = 3,    // needed: the size that could not be had
  LOADED_NOT_READ = 4      // left unread: an earlier file failed, or the user interrupted
};
enum { LOADED_REASON_SIZE = 256 };

typedef struct LoadedFile {
  int result;
  DataFile *file;  // owned; none unless LOADED_OK
  // When set before the read: the values go straight into `matrix`, one
  // matrix of doubles whose columns are those of load_columns.h, with its
  // memory had as this says, and the variables keep no samples. Kept by
  // LoadedFileRead and LoadedFileRelease.
  const DataFileMatrixMemory *matrix_memory;
  // When set before the read: the most threads it may use (0: as many as
  // the reader takes on its own). Kept as matrix_memory is.
  int threads;
  // After a read into a matrix: frames x columns, owned (DataFileValuesRelease
  // gives it back; none when it has no elements).
  DataFileValues matrix;
  int matrix_failed;  // the matrix's columns could not be told (memory ran out)
  RepairLog repairs;
  char reason[LOADED_REASON_SIZE];
  int error;  // the system's error number behind a LOADED_CANNOT_OPEN; 0 when the path names no regular file
  size_t needed;
} LoadedFile;

void LoadedFileInit(LoadedFile *loaded);
// Reads the file at path; nothing reaches the standard streams (the
// module's logger, too, is silenced from the first call on).
void LoadedFileRead(LoadedFile *loaded, const char *path);
// Releases the record and the matrix; the matrix memory stays.
void LoadedFileRelease(LoadedFile *loaded);
// Whether the values are in `matrix`, as LoadColumnsMake's columns of the
// record (frames x columns), rather than in the variables.
bool LoadedFileHasMatrix(const LoadedFile *loaded);
