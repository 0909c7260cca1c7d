#pragma once
// A SaveInput checked against what a dataset file can hold, and turned
// into the DataFile record that the writer writes.
#include <stddef.h>

#include "datafile.h"
#include "datafile_write.h"
#include "save_input.h"

enum { SAVE_OK = 0, SAVE_INVALID = 1, SAVE_NO_MEMORY = 2, SAVE_WRITE_FAILED = 3 };
enum { SAVE_MESSAGE_SIZE = 512 };

// SAVE_OK with the record in *out; otherwise none, and `why` says what the
// file cannot hold (SAVE_INVALID) or that memory ran out. The record holds
// no samples: the writer takes them from the input (SaveColumnsMake).
int SaveRecordMake(const SaveInput *input, DataFile **out, char *why, size_t size);

// The writer's options for an input: its layout, its scrambling and its
// samples, where the input holds them (no copy is made).
typedef struct SaveColumns {
  DataFileWriteOptions options;
  const void **columns;  // owned: one pointer into the input per variable
} SaveColumns;
// 0, or -1 when memory ran out (nothing is held then).
int SaveColumnsMake(const SaveInput *input, SaveColumns *out);
void SaveColumnsRelease(SaveColumns *columns);
