#pragma once
// mex_timer('Wait', seconds): the interpreter thread waits while the ticks
// that fall due run on it, in order. Plain logic over the timer service;
// the clock, the sleep and the host's interrupt request come from the
// caller.

#include <stdint.h>

#include "timer_service.h"

// Sleeps are cut into slices of at most this, between which the host's
// interrupt request is looked at.
enum { TIMER_WAIT_SLICE_US = 50000 };
// The shortest sleep of a wait whose next tick is due already but could
// not be delivered (a wait inside a tick's own text).
enum { TIMER_WAIT_MIN_SLEEP_US = 1000 };

typedef struct TimerWaitHost {
  int64_t (*now_us)(void *user);    // a monotonic clock
  void (*sleep_us)(void *user, int64_t us);
  int (*interrupted)(void *user);  // 1 when the user asked to stop (Ctrl-C)
  void *user;
} TimerWaitHost;

enum { TIMER_WAIT_DONE = 0, TIMER_WAIT_INTERRUPTED = 1 };

// Waits `seconds` (infinity: until interrupted), delivering every tick
// that falls due meanwhile; *ticks counts them. Zero, a negative number or
// none of seconds delivers what is due now and returns. A tick's own
// text may stop timers, start others or wait itself; its error or
// interrupt unwinds through here and ends the wait.
int TimerWait(TimerService *service, double seconds, const TimerWaitHost *host, int32_t *ticks);
