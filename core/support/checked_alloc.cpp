/*
 * Puts malloc, calloc and realloc behind one check: MemoryRoomCanCommit() must accept the size
 * before the allocator is called, and a NULL result for a non-zero size goes through
 * CheckedAllocReport() before it is returned.
 */
#include "checked_alloc.h"

#include <stdlib.h>

#include "logger.h"
#include "memory_room.h"

void CheckedAllocReport(const char *module, int line, const char *what, size_t bytes) {
  // Sizes above MEMORY_ROOM_SIZE_MAX are logged as -1.
  long long shown = bytes > (size_t)MEMORY_ROOM_SIZE_MAX ? -1 : (long long)bytes;
  log_message(LOG_FATAL, "%s %d: malloc failed for '%s', %lld bytes.\n", module, line, what, shown);
}

void *CheckedAlloc(const char *module, int line, const char *what, size_t bytes) {
  void *p = MemoryRoomCanCommit(bytes) ? malloc(bytes) : NULL;
  // NULL for zero bytes is no failure, so it is not reported.
  if (!p && bytes) CheckedAllocReport(module, line, what, bytes);
  return p;
}

void *CheckedAllocZeroed(const char *module, int line, const char *what, size_t bytes) {
  void *p = MemoryRoomCanCommit(bytes) ? calloc(1, bytes) : NULL;
  if (!p && bytes) CheckedAllocReport(module, line, what, bytes);
  return p;
}

void *CheckedRealloc(void *old, const char *module, int line, const char *what, size_t bytes) {
  void *p = MemoryRoomCanCommit(bytes) ? realloc(old, bytes) : NULL;
  if (!p && bytes) CheckedAllocReport(module, line, what, bytes);
  return p;
}
