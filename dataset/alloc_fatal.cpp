#include "alloc_fatal.h"

#include <stdlib.h>

#include "logger.h"

static void report(const char *module, int line, const char *what, size_t bytes) {
  log_message(LOG_FATAL, "%s %d: malloc failed for '%s', %ld bytes.\n", module, line, what, (long)bytes);
  // The fatal message ends the process; should a fatal hook have kept it
  // alive, the caller still must not go on without its memory.
  exit(1);
}

void *dataset_alloc(const char *module, int line, const char *what, size_t bytes) {
  void *p = malloc(bytes);
  if (!p && bytes) report(module, line, what, bytes);
  return p;
}

void *dataset_realloc(void *old, const char *module, int line, const char *what, size_t bytes) {
  void *p = realloc(old, bytes);
  if (!p && bytes) report(module, line, what, bytes);
  return p;
}
