// Octave's own array type behind the plain interface of octave_matrix.h.
#include <octave/oct.h>
#include <octave/mxarray.h>

#include <memory>

#include "large_pages.h"
#include "octave_matrix.h"

void *OctaveMatrixCreate(size_t rows, size_t columns, double **data) {
  // Octave's array releases an adopted buffer through its allocator, so the
  // buffer comes from the same allocator, without the clearing that an
  // array of a given size gets.
  double *elements = std::allocator<double>().allocate(rows * columns);
  LargePagesAdvise(elements, rows * columns * sizeof(double));
  Array<double> adopted(elements, dim_vector((octave_idx_type)rows, (octave_idx_type)columns));
  *data = elements;
  return new mxArray(false, octave_value(NDArray(adopted)));
}

void OctaveMatrixDestroy(void *matrix) { delete static_cast<mxArray *>(matrix); }
