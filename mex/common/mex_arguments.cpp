/*
 * Class, shape and content tests that raise no error themselves, so each caller picks its own
 * message.
 */
#include "mex_arguments.h"

bool MexIsTextRow(const mxArray *a) {
  // The element count admits '', which is 0x0 and so has 0 rows, not 1.
  return mxIsChar(a) && mxGetNumberOfDimensions(a) == 2 && (mxGetM(a) == 1 || mxGetNumberOfElements(a) == 0);
}

size_t MexZeroCount(const mxArray *a) {
  const mxChar *c = mxGetChars(a);
  size_t n = mxGetNumberOfElements(a), zeros = 0;
  for (size_t i = 0; i < n; i++) zeros += c[i] == 0;
  return zeros;
}

bool MexIsRealNumber(const mxArray *a) {
  return mxIsNumeric(a) && !mxIsComplex(a) && mxGetNumberOfElements(a) == 1;
}

bool MexHasFirstNumber(const mxArray *a) {
  return (mxIsNumeric(a) || mxIsLogical(a) || mxIsChar(a)) && mxGetNumberOfElements(a) > 0;
}
