#include "host_matrix.h"

#include <stdlib.h>
#include <string.h>

#if defined(QON_HOST_OCTAVE)
#include "octave_matrix.h"

// Below this many elements Octave's copy costs nothing worth a call.
enum { OWN_MATRIX_ELEMENTS = 4096 };

void *MexMatrixAllocate(void *user, size_t bytes) { return OctaveMatrixAllocate(user, bytes); }
void MexMatrixRelease(void *user, void *block, size_t bytes) { OctaveMatrixRelease(user, block, bytes); }

// The host's own matrix handed back as the host's value: double() of a
// double matrix is that matrix, shared, and a result (or a struct that
// holds it) is returned without a copy. builtin calls it past any function
// of that name on the user's path.
static mxArray *adopted(double *elements, size_t rows, size_t columns) {
  void *own = OctaveMatrixAdopt(elements, rows, columns);
  mxArray *in[2] = {mxCreateString("double"), (mxArray *)own};
  mxArray *out = NULL;
  int r = mexCallMATLAB(1, &out, 2, in, "builtin");
  OctaveMatrixDestroy(own);
  mxDestroyArray(in[0]);
  return r == 0 ? out : NULL;
}
#else
#include "large_pages.h"

void *MexMatrixAllocate(void *, size_t bytes) {
  void *block = malloc(bytes);
  if (block) LargePagesAdvise(block, bytes);
  return block;
}
void MexMatrixRelease(void *, void *block, size_t) { free(block); }
#endif

mxArray *MexMatrixTake(double *elements, size_t rows, size_t columns) {
  size_t count = rows * columns;
#if defined(QON_HOST_OCTAVE)
  if (elements && count >= OWN_MATRIX_ELEMENTS) return adopted(elements, rows, columns);
#endif
  // Every element is written below, so the matrix need not be cleared first.
  mxArray *m = mxCreateUninitNumericMatrix(rows, columns, mxDOUBLE_CLASS, mxREAL);
  double *to = mxGetPr(m);
  if (elements && count > 0)
    memcpy(to, elements, count * sizeof(double));
  else
    for (size_t i = 0; i < count; i++) to[i] = 0.0;
  if (elements) MexMatrixRelease(NULL, elements, count * sizeof(double));
  return m;
}
