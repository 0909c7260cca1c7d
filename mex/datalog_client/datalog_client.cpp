// datalog_client: lists, selects and fetches the variables of a data-log
// server on port 5050. The gateway only checks and converts arguments; the
// operations live in datalog_logic.
#include <math.h>
#include <string.h>

#include "datalog_logic.h"
#include "host_interrupt.h"
#include "mex_arguments.h"
#include "mex_errors.h"
#include "mex_host.h"
#include "mex_interrupt.h"
#include "socket_library.h"

static void console_print(void * /*user*/, const char *text) { mexPrintf("%s", text); }

// The module state, from load to unload. Unloading ends the connection
// along with the socket library.
static struct ModuleLifetime {
  DatalogModule state;
  ModuleLifetime() {
    datalogModuleInit(&state, console_print, NULL);
    socketLibraryStart();
    MexInterruptWatch();
  }
  ~ModuleLifetime() {
    HostInterruptInstall(NULL);
    state.console = NULL;
    datalogModuleRelease(&state);
    socketLibraryRelease();
  }
} module;

// One identifier per kind of error; the help lists them.
static const char usage_id[] = "qon:datalog:usage";

static const char *error_id(int kind) {
  switch (kind) {
    case DATALOG_ERROR_HOST_NOT_FOUND: return "qon:datalog:hostNotFound";
    case DATALOG_ERROR_NO_VARIABLE_LIST: return "qon:datalog:noVariableList";
    case DATALOG_ERROR_NOT_CONNECTED: return "qon:datalog:notConnected";
    case DATALOG_ERROR_NO_SELECTION: return "qon:datalog:noSelection";
    case DATALOG_ERROR_UNKNOWN_VARIABLE: return "qon:datalog:unknownVariable";
    case DATALOG_ERROR_RECORD_FAILED: return "qon:datalog:recordFailed";
    case DATALOG_ERROR_MEMORY: return "qon:datalog:memory";
    default: return usage_id;
  }
}

static void fail(const DatalogError &error) { MexFail(error_id(error.kind), error.text); }

// A Ctrl-C that ended a wait goes back to the host once the client has
// cleaned up (MexInterruptHandBack), and before any error of the
// command's own: the host then ends the call as it ends any other on
// Ctrl-C.

static void action_get(int nlhs, mxArray *plhs[]) {
  DatalogError error;
  qonRTArray<double> values;
  bool fresh = false;
  int r = datalogGet(&module.state, values, &error, &fresh);
  MexInterruptHandBack();
  if (r != 0) fail(error);
  plhs[0] = mxCreateDoubleMatrix((mwSize)values.size(), 1, mxREAL);
  double *out = mxGetPr(plhs[0]);
  for (int i = 0; i < values.size(); i++) out[i] = values[i];
  if (nlhs > 1) plhs[1] = mxCreateLogicalScalar(fresh);
}

static void action_connect(int nrhs, const mxArray *prhs[]) {
  if (nrhs != 2) MexFail(usage_id, "Insufficient input arguments");
  // The host before a zero character is not the host that was named.
  if (mxIsChar(prhs[1]) && MexZeroCount(prhs[1]) > 0) MexFail(usage_id, "The host name holds a zero character");
  MexText host(prhs[1]);
  DatalogError error;
  int r = datalogConnect(&module.state, host.get(), &error);
  MexInterruptHandBack();
  if (r != 0) fail(error);
}

static void action_get_vars(mxArray *plhs[]) {
  DatalogError error;
  qonRTArray<const char *> names;
  if (datalogVariableNames(&module.state, names, &error) != 0) fail(error);
  plhs[0] = mxCreateCharMatrixFromStrings((mwSize)names.size(), names.elements());
}

// The variable is a number, the first element of what is given (as the
// numbered arguments have always been read), or a text: a variable's name.
static void action_record(int nrhs, const mxArray *prhs[]) {
  if (nrhs != 3) MexFail(usage_id, "Three output arguments required.");
  const mxArray *variable = prhs[1];
  if (mxIsChar(variable) && !MexIsTextRow(variable))
    MexFail(usage_id, "The variable of record is a number, or a name (a character row)");
  // The name before a zero character is not the name that was given.
  if (mxIsChar(variable) && MexZeroCount(variable) > 0) MexFail(usage_id, "The variable name holds a zero character");
  if (!MexHasFirstNumber(prhs[2]))
    MexFail(usage_id, "The flag of record is a number: not 0 selects, 0 deselects");
  double flag = mxGetScalar(prhs[2]);
  DatalogError error;
  int r;
  if (mxIsChar(variable)) {
    MexText name(variable);
    if (!name.ok()) MexFail(error_id(DATALOG_ERROR_MEMORY), "Unable to allocate memory for the name");
    r = datalogRecordNamed(&module.state, name.get(), flag, &error);
  } else {
    // A number that is no number (a cell, a struct, an empty array) is
    // outside every range.
    double number = MexHasFirstNumber(variable) ? mxGetScalar(variable) : NAN;
    r = datalogRecord(&module.state, number, flag, &error);
  }
  MexInterruptHandBack();
  if (r != 0) fail(error);
}

static void action_timeout(int nrhs, const mxArray *prhs[], mxArray *plhs[]) {
  if (nrhs == 1) {
    plhs[0] = MexScalar(datalogTimeout());
    return;
  }
  // Anything but one real number is no number of seconds: NaN, which the
  // setting refuses with the text that says what it takes.
  double seconds = nrhs == 2 && MexIsRealNumber(prhs[1]) ? mxGetScalar(prhs[1]) : NAN;
  DatalogError error;
  double previous = 0;
  if (datalogSetTimeout(seconds, &previous, &error) != 0) fail(error);
  plhs[0] = MexScalar(previous);
}

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  if (nrhs < 1) MexFail(usage_id, "A desired action is required.");
  // The action text is released before any action runs, so that an error
  // raised by the action leaves nothing behind.
  int action = -1;
  {
    MexText text(prhs[0]);
    static const char *const actions[] = {"get", "connect", "disconnect", "get_vars", "record", "timeout"};
    for (int i = 0; text.ok() && i < 6 && action < 0; i++)
      if (strcmp(text.get(), actions[i]) == 0) action = i;
  }
  switch (action) {
    case 0: action_get(nlhs, plhs); break;
    case 1: action_connect(nrhs, prhs); break;
    case 2: datalogDisconnect(&module.state); break;
    case 3: action_get_vars(plhs); break;
    case 4: action_record(nrhs, prhs); break;
    case 5: action_timeout(nrhs, prhs, plhs); break;
    default: MexFail(usage_id, "Unrecognized message");
  }
}
