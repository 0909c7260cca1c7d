// The cheapest call a MEX module can answer: it takes the arguments of a
// send and does nothing with them. Its time in an Octave loop is what the
// host costs per call, the floor for the send pipe's per-frame time.
#include "mex.h"

void mexFunction(int /*nlhs*/, mxArray * /*plhs*/[], int /*nrhs*/, const mxArray * /*prhs*/[]) {}
