#pragma once
#include "datafile.h"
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

// As DatasetLoadFile, with the samples as one matrix of doubles in
// `values` (frame_count rows, one column per stream in stream order), read
// straight into it; the streams of a dataset that had none before hold no
// samples of their own. `values->memory` says how the matrix's memory is
// had; on success the caller owns the matrix (DataFileValuesRelease), on
// failure there is none.
int DatasetLoadValues(Dataset *dataset, const char *path, DataFileValues *values, size_t *needed = NULL);
