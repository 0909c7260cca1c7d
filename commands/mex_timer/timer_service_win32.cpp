// The timer service on Windows: thread timers of the user library, without
// a window. The host's message loop delivers their ticks on its own thread.
#if defined(_WIN32) && !defined(QON_HOST_OCTAVE)

#include <windows.h>

#include "timer_service.h"

static TimerService win32_service;

static VOID CALLBACK win32_timer_proc(HWND, UINT, UINT_PTR id, DWORD) {
  if (win32_service.tick) win32_service.tick(win32_service.tick_user, (uint32_t)id);
}

static uint32_t win32_start(TimerService *, uint32_t period_ms) {
  return (uint32_t)SetTimer(NULL, 0, period_ms, win32_timer_proc);
}

static int win32_stop(TimerService *, uint32_t id) { return KillTimer(NULL, (UINT_PTR)id) ? 1 : 0; }

// A message already queued for a stopped timer finds no tick function.
static void win32_detach(TimerService *service) {
  service->tick = NULL;
  service->tick_user = NULL;
}

TimerService *PlatformTimerService(void) {
  win32_service.start = win32_start;
  win32_service.stop = win32_stop;
  win32_service.detach = win32_detach;
  return &win32_service;
}

#endif
