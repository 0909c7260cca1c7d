/*
 * Raises errors through mexErrMsgIdAndTxt, which never returns to the caller.
 */
#include "mex_errors.h"

void MexFail(const char *id, const char *text) { mexErrMsgIdAndTxt(id, "%s", text); }
