#pragma once
// A double matrix that Octave takes over as it stands. Octave copies the
// elements of a matrix made with mxCreate... when the call returns it,
// but not those of a matrix that already is one of its own values; for a
// large recording that copy costs as much as the whole read.
#include <stddef.h>

// A new rows x columns matrix whose elements (column by column, not
// cleared) are at *data. The result is an mxArray of the host's own that
// no call owns: hand it to mexCallMATLAB as an input, then destroy it.
void *OctaveMatrixCreate(size_t rows, size_t columns, double **data);
void OctaveMatrixDestroy(void *matrix);
