#pragma once
#include "dataset.h"

#include <stddef.h>

enum { DATASET_LOAD_NO_MEMORY = -3 };

// Fills the dataset from a dataset file. Returns the number of file
// variables turned into streams; 0 when the file cannot be opened, is no
// regular file or its header cannot be read, and then the dataset is unchanged;
// DATASET_LOAD_NO_MEMORY when the file's contents do not fit in memory,
// with the size that was needed in *needed (when given): the dataset may
// then hold part of them.
int DatasetLoadFile(Dataset *dataset, const char *path, size_t *needed = NULL);
