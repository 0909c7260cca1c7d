// mex_timer: runs command texts periodically from up to 16 timers.
//   mex_timer('SetTimer', period, text)   -> new timer id, or 0
//   mex_timer('SetCallBack', id, text)    -> id, or 0
//   mex_timer('KillTimer', id)            -> 1 when stopped, or 0
//   mex_timer('KillTimer')                -> 1 if any timer ran, else 0
#include <math.h>
#include <string.h>

#include "mex_host.h"
#include "timer_table.h"

static TimerTable timer_table;

static void eval_text(void *, const char *text) { mexEvalString(text); }

// Every timer stops when the module is unloaded (clear, or the host
// exiting), so that no tick can reach a module that is gone.
static void release_timers(void) {
  TimerService *service = timer_table.service;
  if (!service) return;
  TimerKillAll(&timer_table);
  service->detach(service);
  timer_table.service = NULL;
}

// A text argument, whole; anything but text holds none.
static const mxArray *text_array(const mxArray *array) { return mxIsChar(array) ? array : NULL; }

// A number argument: one real number of a numeric class, or NaN for
// anything else (a text, a cell, a struct, a logical, an empty or longer
// array, a complex number), which no call takes as a period or an id.
static double read_number(const mxArray *array) {
  if (!mxIsNumeric(array) || mxIsComplex(array) || mxGetNumberOfElements(array) != 1) return NAN;
  return mxGetScalar(array);
}

static int command_of(int nrhs, const mxArray *prhs[]) {
  if (nrhs < 1) return 0;
  if (mxGetClassID(prhs[0]) == mxCHAR_CLASS) {
    MexText name(prhs[0]);
    return name.ok() ? command_code(name.get()) : 0;
  }
  // A command number is read as before: the first element of a numeric or
  // logical array, truncated.
  if (mxIsEmpty(prhs[0]) || !(mxIsNumeric(prhs[0]) || mxIsLogical(prhs[0]))) return 0;
  return timer_truncate(mxGetScalar(prhs[0]));
}

void mexFunction(int, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  mexAtExit(release_timers);
  if (!timer_table.service) TimerTableInit(&timer_table, PlatformTimerService(), eval_text, NULL);

  TimerRequest request;
  memset(&request, 0, sizeof request);
  request.code = command_of(nrhs, prhs);
  request.argc = nrhs;
  mexPrintf("Timer Command=%s\n", command_name(request.code));

  request.number = nrhs >= 2 ? read_number(prhs[1]) : NAN;
  MexText text(nrhs >= 3 ? text_array(prhs[2]) : NULL);
  request.text = text.get();
  int32_t r = TimerTableRun(&timer_table, &request);

  if (!plhs[0]) plhs[0] = mexScalar((double)r);
}
