// datalog_client: lists, selects and fetches the variables of a data-log
// server on port 5050. The gateway only checks and converts arguments; the
// operations live in datalog_logic.
#include <string.h>

#include "datalog_logic.h"
#include "mex_host.h"
#include "socket_library.h"

static void console_print(void * /*user*/, const char *text) { mexPrintf("%s", text); }

// The module state, from load to unload. Unloading ends the connection
// along with the socket library.
static struct ModuleLifetime {
  DatalogModule state;
  ModuleLifetime() {
    datalogModuleInit(&state, console_print, NULL);
    socketLibraryStart();
  }
  ~ModuleLifetime() {
    state.console = NULL;
    datalogModuleRelease(&state);
    socketLibraryRelease();
  }
} module;

static void action_get(mxArray *plhs[]) {
  DatalogError error;
  qonRTArray<double> values;
  if (datalogGet(&module.state, values, &error) != 0) mexErrMsgTxt(error.text);
  plhs[0] = mxCreateDoubleMatrix((mwSize)values.size(), 1, mxREAL);
  double *out = mxGetPr(plhs[0]);
  for (int i = 0; i < values.size(); i++) out[i] = values[i];
}

static void action_connect(int nrhs, const mxArray *prhs[]) {
  if (nrhs != 2) mexErrMsgTxt("Insufficient input arguments");
  MexText host(prhs[1]);
  DatalogError error;
  if (datalogConnect(&module.state, host.get(), &error) != 0) mexErrMsgTxt(error.text);
}

static void action_get_vars(mxArray *plhs[]) {
  DatalogError error;
  qonRTArray<const char *> names;
  if (datalogVariableNames(&module.state, names, &error) != 0) mexErrMsgTxt(error.text);
  plhs[0] = mxCreateCharMatrixFromStrings((mwSize)names.size(), names.elements());
}

static void action_record(int nrhs, const mxArray *prhs[]) {
  if (nrhs != 3) mexErrMsgTxt("Three output arguments required.");
  DatalogError error;
  if (datalogRecord(&module.state, mxGetScalar(prhs[1]), mxGetScalar(prhs[2]), &error) != 0)
    mexErrMsgTxt(error.text);
}

void mexFunction(int /*nlhs*/, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  if (nrhs < 1) mexErrMsgTxt("A desired action is required.");
  // The action text is released before any action runs, so that an error
  // raised by the action leaves nothing behind.
  int action = -1;
  {
    MexText text(prhs[0]);
    static const char *const actions[] = {"get", "connect", "disconnect", "get_vars", "record"};
    for (int i = 0; text.ok() && i < 5 && action < 0; i++)
      if (strcmp(text.get(), actions[i]) == 0) action = i;
  }
  switch (action) {
    case 0: action_get(plhs); break;
    case 1: action_connect(nrhs, prhs); break;
    case 2: datalogDisconnect(&module.state); break;
    case 3: action_get_vars(plhs); break;
    case 4: action_record(nrhs, prhs); break;
    default: mexErrMsgTxt("Unrecognized message");
  }
}
