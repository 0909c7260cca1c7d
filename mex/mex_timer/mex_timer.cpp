// mex_timer: runs command texts periodically from up to 16 timers.
//   mex_timer('SetTimer', period, text)   -> new timer id, or 0
//   mex_timer('SetCallBack', id, text)    -> id, or 0
//   mex_timer('KillTimer', id)            -> 1 when stopped, or 0
//   mex_timer('KillTimer')                -> 1 if any timer ran, else 0
//   mex_timer('Wait', seconds)            -> ticks run while it waited
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include "mex_arguments.h"
#include "mex_host.h"
#include "mex_interrupt.h"
#include "timer_table.h"
#include "timer_wait.h"
#ifdef QON_HOST_OCTAVE
#include "octave_text_eval.h"
#endif

static TimerTable timer_table;

static const char text_failed_id[] = "qon:timer:textFailed";

// A tick's text, and the message of its error when it fails. MATLAB hands
// the error back as an MException; Octave's own interpreter is asked
// (octave_text_eval.h).
static int eval_text(void *, const char *text, char *message, size_t size) {
#ifdef QON_HOST_OCTAVE
  return OctaveEvalText(text, message, size);
#else
  mxArray *error = mexEvalStringWithTrap(text);
  if (!error) return 0;
  mxArray *why = mxGetProperty(error, 0, "message");
  if (!why || !mxIsChar(why) || mxGetString(why, message, size) != 0) message[0] = '\0';
  if (why) mxDestroyArray(why);
  mxDestroyArray(error);
  return 1;
#endif
}

// The first failure of a timer's text, as a warning that names the timer.
// It is raised in the tick, on the interpreter thread, after the text
// ended.
static void report_failure(void *, uint32_t id, const char *message) {
  size_t n = strlen(message);
  while (n > 0 && (message[n - 1] == '\n' || message[n - 1] == ' ')) n--;
  char text[TIMER_MESSAGE_SIZE + 160];
  snprintf(text, sizeof text,
           "mex_timer: the text of timer %u failed (the timer goes on; later failures of this "
           "text are not reported): %.*s",
           (unsigned)id, (int)n, message);
#ifdef QON_HOST_OCTAVE
  OctaveWarning(text_failed_id, text);
#else
  mexWarnMsgIdAndTxt(text_failed_id, "%s", text);
#endif
}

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
  if (!MexIsRealNumber(array)) return NAN;
  return mxGetScalar(array);
}

static int64_t clock_us(void *) {
#ifdef _WIN32
  return (int64_t)GetTickCount64() * 1000;
#else
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (int64_t)t.tv_sec * 1000000 + t.tv_nsec / 1000;
#endif
}

static void sleep_us(void *, int64_t us) {
#ifdef _WIN32
  Sleep((DWORD)((us + 999) / 1000));
#else
  struct timespec t = {(time_t)(us / 1000000), (long)(us % 1000000) * 1000};
  nanosleep(&t, NULL);
#endif
}

// Ctrl-C: Octave tells; elsewhere the wait runs its full time.
static int interrupt_pending(void *) { return MexInterruptPending(); }

// mex_timer('Wait') runs the ticks that are due; mex_timer('Wait',
// seconds) waits that long while they run. Ctrl-C ends the wait as it ends
// any statement: the host's interrupt unwinds the call.
static int32_t wait_with_ticks(int nrhs, double seconds) {
  if (nrhs > 2 || (nrhs == 2 && isnan(seconds))) return 0;
  if (nrhs < 2) seconds = 0;
  TimerWaitHost host = {clock_us, sleep_us, interrupt_pending, NULL};
  int32_t ticks = 0;
  if (TimerWait(timer_table.service, seconds, &host, &ticks) == TIMER_WAIT_INTERRUPTED) MexInterruptHandBack();
  return ticks;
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
  return command_number(timer_truncate(mxGetScalar(prhs[0])));
}

void mexFunction(int, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  mexAtExit(release_timers);
  if (!timer_table.service)
    TimerTableInit(&timer_table, PlatformTimerService(), eval_text, report_failure, NULL);

  TimerRequest request;
  memset(&request, 0, sizeof request);
  request.code = command_of(nrhs, prhs);
  request.argc = nrhs;
  mexPrintf("Timer Command=%s\n", command_name(request.code));

  request.number = nrhs >= 2 ? read_number(prhs[1]) : NAN;
  MexText text(nrhs >= 3 ? text_array(prhs[2]) : NULL);
  request.text = text.get();
  int32_t r = request.code == TIMER_WAIT ? wait_with_ticks(nrhs, request.number)
                                          : TimerTableRun(&timer_table, &request);

  if (!plhs[0]) plhs[0] = MexScalar((double)r);
}
