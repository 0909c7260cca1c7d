// Octave's own array type behind the plain interface of octave_matrix.h.
#include <octave/oct.h>
#include <octave/mxarray.h>

#include <memory>
#include <new>

#include "large_pages.h"
#include "octave_matrix.h"

// Octave's array releases an adopted buffer through its allocator, so the
// buffer comes from the same allocator, without the clearing that an
// array of a given size gets.
void *OctaveMatrixAllocate(void *, size_t bytes) {
  try {
    double *p = std::allocator<double>().allocate(bytes / sizeof(double));
    LargePagesAdvise(p, bytes);
    return p;
  } catch (const std::exception &) {
    return NULL;
  }
}

void OctaveMatrixRelease(void *, void *block, size_t bytes) {
  if (block) std::allocator<double>().deallocate((double *)block, bytes / sizeof(double));
}

void *OctaveMatrixAdopt(double *elements, size_t rows, size_t columns) {
  Array<double> adopted(elements, dim_vector((octave_idx_type)rows, (octave_idx_type)columns));
  return new mxArray(false, octave_value(NDArray(adopted)));
}

void OctaveMatrixDestroy(void *matrix) { delete static_cast<mxArray *>(matrix); }
