#pragma once
// The values of a read as the host's double matrix. They are read into
// memory of MexMatrixAllocate: under Octave memory that Octave can take
// over without a copy, elsewhere the C library's.
#include <stddef.h>

#include "mex.h"

// For a DataFileMatrixMemory: any thread may ask; none when memory ran out.
void *MexMatrixAllocate(void *user, size_t bytes);
void MexMatrixRelease(void *user, void *block, size_t bytes);

// The rows x columns matrix of the elements (of MexMatrixAllocate, exactly
// rows x columns, column by column), which it takes: a large matrix is
// taken over by the host as it stands where the host can, any other is
// copied and its elements given back. None when the host could not take
// them over; the elements are gone then too.
mxArray *MexMatrixTake(double *elements, size_t rows, size_t columns);
