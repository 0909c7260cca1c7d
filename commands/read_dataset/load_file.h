#pragma once
#include "dataset.h"

// Fills the dataset from a dataset file. Returns the number of file
// variables turned into streams; 0 when the file cannot be opened, is no
// regular file or its header cannot be read, and then the dataset is
// unchanged.
int DatasetLoadFile(Dataset *dataset, const char *path);
