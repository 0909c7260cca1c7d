#pragma once
// A double matrix that Octave takes over as it stands. Octave copies the
// elements of a matrix made with mxCreate... when the call returns it,
// but not those of a matrix that already is one of its own values; for a
// large recording that copy costs as much as the whole read.
#include <stddef.h>

// Elements that Octave can take over later, not cleared; none when memory
// ran out. Until they are taken over, OctaveMatrixRelease gives them back.
double *OctaveMatrixAllocate(size_t elements);
void OctaveMatrixRelease(double *elements, size_t count);
// A rows x columns matrix of the elements of OctaveMatrixAllocate (of
// exactly rows x columns), column by column, which it takes over. The
// result is an mxArray of the host's own that no call owns: hand it to
// mexCallMATLAB as an input, then destroy it.
void *OctaveMatrixAdopt(double *elements, size_t rows, size_t columns);
void OctaveMatrixDestroy(void *matrix);
