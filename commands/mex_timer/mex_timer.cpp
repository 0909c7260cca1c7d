// mex_timer: runs command texts periodically from up to 16 timers.
//   mex_timer('SetTimer', period, text)   -> new timer id, or 0
//   mex_timer('SetCallBack', id, text)    -> id, or 0
//   mex_timer('KillTimer', id)            -> 1 when stopped, or 0
//   mex_timer('KillTimer')                -> 1 if any timer ran, else 0
#include <string.h>

#include "mex_host.h"
#include "timer_table.h"

static TimerTable timer_table;
static char text_buffer[TIMER_TEXT_SIZE];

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

// A text argument, cut to its first 255 characters; anything but text
// reads as the empty text.
static const char *read_text(const mxArray *array) {
  MexText text(mxIsChar(array) ? array : NULL);
  timer_copy_text(text_buffer, text.get());
  return text_buffer;
}

// A number argument; anything that holds no number reads as 0 rather than
// raising an error.
static int32_t read_number(const mxArray *array) {
  if (mxIsEmpty(array) || !(mxIsNumeric(array) || mxIsLogical(array) || mxIsChar(array)))
    return 0;
  return timer_truncate(mxGetScalar(array));
}

static int command_of(int nrhs, const mxArray *prhs[]) {
  if (nrhs < 1) return 0;
  if (mxGetClassID(prhs[0]) == mxCHAR_CLASS) return command_code(read_text(prhs[0]));
  return read_number(prhs[0]);
}

void mexFunction(int, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  mexAtExit(release_timers);
  if (!timer_table.service) TimerTableInit(&timer_table, PlatformTimerService(), eval_text, NULL);

  TimerRequest request;
  memset(&request, 0, sizeof request);
  request.code = command_of(nrhs, prhs);
  request.argc = nrhs;
  mexPrintf("Timer Command=%s\n", command_name(request.code));

  if (nrhs >= 2) request.number = read_number(prhs[1]);
  if (nrhs >= 3) request.text = read_text(prhs[2]);
  int32_t r = TimerTableRun(&timer_table, &request);

  if (!plhs[0]) plhs[0] = mexScalar((double)r);
}
