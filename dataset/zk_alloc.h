#pragma once
// Checked allocation for the dataset file reader: a failure reports where it
// happened and aborts. Each source file defines ZK_MODULE before use.
#include <stddef.h>

void *zk_alloc(size_t bytes, const char *module, int line);
// As zk_alloc, the memory cleared to zero (without touching pages that the
// system hands out cleared already).
void *zk_alloc_zeroed(size_t bytes, const char *module, int line);
void *zk_realloc(void *p, size_t bytes, const char *module, int line);
void zk_free(void *p, const char *module, int line);

#define ZK_ALLOC(bytes) zk_alloc((bytes), ZK_MODULE, __LINE__)
#define ZK_ALLOC_ZEROED(bytes) zk_alloc_zeroed((bytes), ZK_MODULE, __LINE__)
#define ZK_REALLOC(p, bytes) zk_realloc((p), (bytes), ZK_MODULE, __LINE__)
#define ZK_FREE(p) zk_free((p), ZK_MODULE, __LINE__)
