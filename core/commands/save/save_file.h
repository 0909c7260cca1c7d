#pragma once
// Writing a record to a path so that the file there is either the whole
// new one or, when anything fails, the one that was there before: the
// record goes to a temporary file beside it, which then takes its place.
#include <stddef.h>

#include "datafile.h"
#include "datafile_write.h"

// How a path that is a symbolic link is written: with SAVE_FOLLOW_LINKS the
// file the link points to is replaced (the link stays); without, the link
// itself is replaced by the file, and nothing is written through it.
enum { SAVE_FOLLOW_LINKS = 1 };

// SAVE_OK (save_record.h), or SAVE_WRITE_FAILED with the system's reason
// in `why` and its number in errno (SAVE_NO_MEMORY when the writer had no
// memory for its pieces); the temporary file is removed then. A path that
// names a folder, a FIFO, a socket or a device is refused before anything
// is written ("Is a directory", "not a regular file"). The record is
// written as the options say (DataFileWrite).
int SaveFileWrite(const char *path, const DataFile *file, const DataFileWriteOptions *options, int flags,
                  char *why, size_t size);
