#pragma once
// Checked allocation for the dataset file reader: a failure reports where it
// happened and aborts. Each source file defines ZK_MODULE before use.
#include <stddef.h>

void *zk_alloc(size_t bytes, const char *module, int line);
void *zk_realloc(void *p, size_t bytes, const char *module, int line);
void zk_free(void *p, const char *module, int line);

#define ZK_ALLOC(bytes) zk_alloc((bytes), ZK_MODULE, __LINE__)
#define ZK_REALLOC(p, bytes) zk_realloc((p), (bytes), ZK_MODULE, __LINE__)
#define ZK_FREE(p) zk_free((p), ZK_MODULE, __LINE__)
