// Octave's own array type behind the plain interface of octave_values.h.
#include <octave/oct.h>
#include <octave/mxarray.h>

#include <memory>
#include <new>

#include "large_pages.h"
#include "octave_values.h"

void OctaveValuesDestroy(void *matrix) { delete static_cast<mxArray *>(matrix); }

void *OctaveValuesAllocate(void *, size_t bytes) {
  // The allocator reports failure by throwing; it is caught here so that callers of the plain
  // interface get NULL instead.
  try {
    double *p = std::allocator<double>().allocate(bytes / sizeof(double));
    LargePagesAdvise(p, bytes);
    return p;
  } catch (const std::exception &) {
    return NULL;
  }
}

void OctaveValuesRelease(void *, void *block, size_t bytes) {
  // The standard allocator needs the same element count it was given, so bytes must equal the size
  // allocated.
  if (block) std::allocator<double>().deallocate((double *)block, bytes / sizeof(double));
}

void *OctaveValuesAdopt(double *elements, size_t rows, size_t columns) {
  // This constructor keeps the pointer without copying the elements.
  Array<double> adopted(elements, dim_vector((octave_idx_type)rows, (octave_idx_type)columns));
  return new mxArray(false, octave_value(NDArray(adopted)));
}
