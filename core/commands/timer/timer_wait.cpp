// The wait of mex_timer('Wait'): ticks as they fall due, sleep between.
#include <math.h>

#include "timer_wait.h"

// The end of the wait in the host's clock; -1 for a wait without end.
static int64_t wait_end(double seconds, int64_t now) {
  if (isinf(seconds)) return -1;
  // Beyond about 292,000 years the end is no longer a 64-bit count of
  // microseconds; such a wait has no end either.
  double us = seconds * 1e6;
  if (us >= (double)(INT64_MAX - now)) return -1;
  return now + (int64_t)us;
}

// How long to sleep before the next look: until the next tick or the end,
// at most one slice.
static int64_t next_sleep(TimerService *service, int64_t end, int64_t now) {
  int64_t sleep = TIMER_WAIT_SLICE_US;
  int64_t due = service->next_due_us(service);
  if (due >= 0 && due < sleep) sleep = due;
  if (end >= 0 && end - now < sleep) sleep = end - now;
  if (sleep < TIMER_WAIT_MIN_SLEEP_US) sleep = TIMER_WAIT_MIN_SLEEP_US;
  return sleep;
}

int TimerWait(TimerService *service, double seconds, const TimerWaitHost *host, int32_t *ticks) {
  *ticks = 0;
  if (!(seconds > 0)) {
    *ticks += service->deliver(service);
    return TIMER_WAIT_DONE;
  }
  int64_t end = wait_end(seconds, host->now_us(host->user));
  for (;;) {
    if (host->interrupted(host->user)) return TIMER_WAIT_INTERRUPTED;
    *ticks += service->deliver(service);
    if (host->interrupted(host->user)) return TIMER_WAIT_INTERRUPTED;
    int64_t now = host->now_us(host->user);
    if (end >= 0 && now >= end) return TIMER_WAIT_DONE;
    host->sleep_us(host->user, next_sleep(service, end, now));
  }
}
