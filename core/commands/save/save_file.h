#pragma once
// Writing a record to a path so that the file there is either the whole
// new one or, when anything fails, the one that was there before: the
// record goes to a temporary file beside it, which then takes its place.
#include <stddef.h>

#include "datafile.h"
#include "datafile_write.h"

// SAVE_OK (save_record.h), or SAVE_WRITE_FAILED with the system's reason
// in `why` and its number in errno (SAVE_NO_MEMORY when the writer had no
// memory for its pieces); the temporary file is removed then. The record
// is written as the options say (DataFileWrite).
int SaveFileWrite(const char *path, const DataFile *file, const DataFileWriteOptions *options, char *why,
                  size_t size);
