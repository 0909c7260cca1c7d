#pragma once
// The checks that the gateways make of their arguments, each in one place.
#include <stddef.h>

#include "mex.h"

// A character array of one row, or an empty one of two dimensions.
bool MexIsTextRow(const mxArray *a);
// How many zero characters a character array holds (none names a file).
size_t MexZeroCount(const mxArray *a);
// One real number of a numeric class: not complex, one element.
bool MexIsRealNumber(const mxArray *a);
// A numeric, logical or character array with a first element, which
// mxGetScalar reads as a number (of an empty one Octave raises its own
// error, nameless, and MATLAB gives no defined value).
bool MexHasFirstNumber(const mxArray *a);
