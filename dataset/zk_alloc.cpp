/*
 * Wraps the C heap calls so that a nonzero request never returns NULL and callers need no check of
 * their own.
 */
#include "zk_alloc.h"

#include <stdio.h>
#include <stdlib.h>

void *zk_alloc(size_t bytes, const char *module, int line) {
  void *p = malloc(bytes);
  // A NULL for zero bytes is a permitted malloc result, so it is returned.
  if (!p && bytes) {
    perror("ZK_ALLOC:");
    fprintf(stderr, "Aborting after malloc failed at %s:%d\n", module, line);
    abort();
  }
  return p;
}

void *zk_alloc_zeroed(size_t bytes, const char *module, int line) {
  void *p = calloc(1, bytes);
  if (!p && bytes) {
    perror("ZK_ALLOC:");
    fprintf(stderr, "Aborting after malloc failed at %s:%d\n", module, line);
    abort();
  }
  return p;
}

void *zk_realloc(void *old, size_t bytes, const char *module, int line) {
  void *p = realloc(old, bytes);
  // At zero bytes realloc may free the old block and return NULL; that is no failure.
  if (!p && bytes) {
    perror("ZK_REALLOC:");
    fprintf(stderr, "Aborting after realloc failed at %s:%d\n", module, line);
    abort();
  }
  return p;
}

void zk_free(void *p, const char *module, int line) {
  // Stricter than free: a NULL, even from a zero-byte request, ends the process.
  if (!p) {
    perror("ZK_FREE:");
    fprintf(stderr, "Freeing NULL pointer.  Aborting at %s:%d\n", module, line);
    abort();
  }
  free(p);
}
