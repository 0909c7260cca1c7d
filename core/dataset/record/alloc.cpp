/*
 * Passes requests to the checked allocator and notes in the record the size of one that failed.
 * The entry points share one helper, so a non-zero `needed_bytes` marks the failure.
 */
#include "record/alloc.h"

#include "checked_alloc.h"

// The `what` of the failure report: the record and its readers allocate
// for the file as a whole.
static const char WHAT[] = "dataset file";

static void *remember(DataFile *file, void *p, size_t bytes) {
  // The first failure wins: if 4096 bytes fail and then 64, `needed_bytes` stays 4096.
  if (!p && bytes && file && file->needed_bytes == 0) file->needed_bytes = bytes;
  return p;
}

void *DataFileAlloc(DataFile *file, const char *module, int line, size_t bytes) {
  return remember(file, CheckedAlloc(module, line, WHAT, bytes), bytes);
}

void *DataFileAllocZeroed(DataFile *file, const char *module, int line, size_t bytes) {
  return remember(file, CheckedAllocZeroed(module, line, WHAT, bytes), bytes);
}

void *DataFileRealloc(DataFile *file, void *old, const char *module, int line, size_t bytes) {
  return remember(file, CheckedRealloc(old, module, line, WHAT, bytes), bytes);
}

void DataFileNeeds(DataFile *file, const char *module, int line, size_t bytes) {
  CheckedAllocReport(module, line, WHAT, bytes);
  // Zero would read as no failure, so it is stored as 1.
  remember(file, NULL, bytes ? bytes : 1);
}
