#pragma once
// A double matrix that Octave takes over as it stands, behind a plain
// interface: the gateways cannot include Octave's own headers beside
// mex.h. Octave copies the elements of a matrix made with mxCreate...
// when the call returns it (or a struct that holds it), but not those of
// a matrix that already is one of its own values; for a large recording
// that copy costs about as much as the whole read.
#include <stddef.h>

// Memory for such a matrix's elements, from the allocator Octave releases
// them with; any thread may ask. Not cleared; none when memory ran out.
// Until the elements are taken over, OctaveMatrixRelease gives them back.
void *OctaveMatrixAllocate(void *user, size_t bytes);
void OctaveMatrixRelease(void *user, void *block, size_t bytes);
// A rows x columns matrix that takes over elements of OctaveMatrixAllocate
// (of exactly rows x columns doubles, column by column): an mxArray of the
// host's own that no call owns. Hand it to mexCallMATLAB as an input, then
// destroy it.
void *OctaveMatrixAdopt(double *elements, size_t rows, size_t columns);
void OctaveMatrixDestroy(void *matrix);
