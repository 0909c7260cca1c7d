#pragma once
// A double matrix that Octave takes over as it stands. Octave copies the
// elements of a matrix made with mxCreate... when a struct that holds it
// is returned, but not those of a matrix that already is one of its own
// values; for a large recording that copy costs about as much as reading
// a binary file.
#include <stddef.h>

// Memory for such a matrix's elements, from the allocator Octave releases
// them with (for LoadedMatrixSetup; any thread). Not cleared; none when
// memory ran out.
void *OctaveValuesAllocate(void *user, size_t bytes);
void OctaveValuesRelease(void *user, void *block, size_t bytes);
// A rows x columns matrix that takes over elements of OctaveValuesAllocate
// (of exactly rows x columns doubles): an mxArray of the host's own that
// no call owns. Hand it to mexCallMATLAB as an input, then destroy it.
void *OctaveValuesAdopt(double *elements, size_t rows, size_t columns);
void OctaveValuesDestroy(void *matrix);
