#pragma once
// Allocation for the dataset modules: a failure is reported as a fatal
// message, which ends the process.
#include <stddef.h>

void *dataset_alloc(const char *module, int line, const char *what, size_t bytes);
void *dataset_realloc(void *p, const char *module, int line, const char *what, size_t bytes);
