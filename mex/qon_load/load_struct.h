#pragma once
// The struct that qon_load gives for each file, built from its record.
#include "loaded_file.h"
#include "mex.h"

// A struct array of the given dimensions with every field and no values.
mxArray *LoadStructArray(mwSize dims_count, const mwSize *dims);
// Fills element `index` from a file read whole, named `path`.
// Returns the bytes the values need when they do not fit in memory (the
// element is then left empty), else 0.
size_t LoadStructFill(mxArray *array, mwIndex index, const char *path, LoadedFile *loaded);
