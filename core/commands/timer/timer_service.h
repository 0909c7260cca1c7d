#pragma once
// The platform's periodic timers as the timer table sees them. A back end
// starts timers with a period, stops them by id, and delivers every tick on
// the interpreter thread at a point where that thread is idle, never in the
// middle of a running statement. A caller that waits on the interpreter
// thread (mex_timer('Wait')) has the due ticks delivered at once instead.

#include <stdint.h>

typedef void (*TimerTickFn)(void *user, uint32_t id);

typedef struct TimerService {
  // A new periodic timer; its id, never 0, or 0 when no timer could be made.
  // Periods below 10 ms run at 10 ms, as the Win32 timers do.
  uint32_t (*start)(struct TimerService *service, uint32_t period_ms);
  // 1 when the timer was stopped, 0 when none has that id.
  int (*stop)(struct TimerService *service, uint32_t id);
  // Lets go of the host: no tick is delivered after it. The owner stops
  // its timers first. The service can be used again afterwards.
  void (*detach)(struct TimerService *service);
  // Delivers every tick that is due now, the one due longest first; the
  // number delivered. Ticks are never delivered inside a tick: called from
  // a tick's own text, it delivers none.
  int (*deliver)(struct TimerService *service);
  // Microseconds until the next tick is due (0 when one is due already),
  // or -1 when no timer runs. A back end that cannot tell gives a short
  // poll interval while timers run.
  int64_t (*next_due_us)(struct TimerService *service);
  // Called with the id for every tick; set by whoever owns the timers.
  TimerTickFn tick;
  void *tick_user;
} TimerService;

// The back end of the host the module is built for.
TimerService *PlatformTimerService(void);
