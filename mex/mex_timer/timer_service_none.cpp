// Hosts with neither Octave's event hooks nor Win32 timers (MATLAB on
// Linux or macOS): the service makes no timers, so "SetTimer" returns 0.
#if !defined(_WIN32) && !defined(QON_HOST_OCTAVE)

#include <stddef.h>

#include "timer_service.h"

static uint32_t none_start(TimerService *, uint32_t) { return 0; }
static int none_stop(TimerService *, uint32_t) { return 0; }
static void none_detach(TimerService *service) { service->tick = NULL; }
static int none_deliver(TimerService *) { return 0; }
static int64_t none_next_due_us(TimerService *) { return -1; }

TimerService *PlatformTimerService(void) {
  static TimerService none_service = {none_start, none_stop, none_detach, none_deliver,
                                      none_next_due_us, NULL, NULL};
  return &none_service;
}

#endif
