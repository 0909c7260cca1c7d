#pragma once
// Allocation for the file record and its readers, on the one allocation
// path (checked_alloc.h). A request that cannot be met is remembered in
// the record (`needed_bytes`): the reading stops there and DataFileRead
// hands the failure up with the size that was needed.
#include <stddef.h>

#include "datafile.h"

void *DataFileAlloc(DataFile *file, const char *module, int line, size_t bytes);
void *DataFileAllocZeroed(DataFile *file, const char *module, int line, size_t bytes);
// On failure the old block stays as it was, still the caller's.
void *DataFileRealloc(DataFile *file, void *old, const char *module, int line, size_t bytes);
// Remembers a need that the reader refuses by itself (see DataFileCanHold).
void DataFileNeeds(DataFile *file, const char *module, int line, size_t bytes);

// True once memory ran out.
inline bool DataFileOutOfMemory(const DataFile *file) { return file && file->needed_bytes != 0; }

// Each source defines FILE_ALLOC_MODULE before use.
#define FILE_ALLOC(file, bytes) DataFileAlloc((file), FILE_ALLOC_MODULE, __LINE__, (bytes))
#define FILE_ALLOC_ZEROED(file, bytes) DataFileAllocZeroed((file), FILE_ALLOC_MODULE, __LINE__, (bytes))
#define FILE_REALLOC(file, p, bytes) DataFileRealloc((file), (p), FILE_ALLOC_MODULE, __LINE__, (bytes))
