#pragma once
// A SaveInput checked against what a dataset file can hold, and turned
// into the DataFile record that the writer writes.
#include <stddef.h>

#include "datafile.h"
#include "save_input.h"

enum { SAVE_OK = 0, SAVE_INVALID = 1, SAVE_NO_MEMORY = 2, SAVE_WRITE_FAILED = 3 };
enum { SAVE_MESSAGE_SIZE = 512 };

// SAVE_OK with the record in *out; otherwise none, and `why` says what the
// file cannot hold (SAVE_INVALID) or how much memory was needed.
int SaveRecordMake(const SaveInput *input, DataFile **out, char *why, size_t size);
