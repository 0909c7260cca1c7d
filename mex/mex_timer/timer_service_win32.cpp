// The timer service on Windows: thread timers of the user library, without
// a window. The host's message loop delivers their ticks on its own thread.
#if defined(_WIN32) && !defined(QON_HOST_OCTAVE)

#include <windows.h>

#include "timer_service.h"

static TimerService win32_service;
static int running = 0;
static bool delivering = false;

// While timers run, a waiting caller looks at the message queue this often.
enum { WIN32_POLL_US = 10000 };

static VOID CALLBACK win32_timer_proc(HWND, UINT, UINT_PTR id, DWORD) {
  if (win32_service.tick) win32_service.tick(win32_service.tick_user, (uint32_t)id);
}

static uint32_t win32_start(TimerService *, uint32_t period_ms) {
  uint32_t id = (uint32_t)SetTimer(NULL, 0, period_ms, win32_timer_proc);
  if (id) running++;
  return id;
}

static int win32_stop(TimerService *, uint32_t id) {
  if (!KillTimer(NULL, (UINT_PTR)id)) return 0;
  if (running > 0) running--;
  return 1;
}

// The timer messages of this thread that are due, handed to their timer
// procedure as the host's message loop would; none from inside a tick.
static int win32_deliver(TimerService *) {
  if (delivering) return 0;
  struct Delivering {
    Delivering() { delivering = true; }
    ~Delivering() { delivering = false; }
  } guard;
  int n = 0;
  MSG message;
  while (PeekMessage(&message, NULL, WM_TIMER, WM_TIMER, PM_REMOVE)) {
    DispatchMessage(&message);
    n++;
  }
  return n;
}

static int64_t win32_next_due_us(TimerService *) { return running > 0 ? WIN32_POLL_US : -1; }

// A message already queued for a stopped timer finds no tick function.
static void win32_detach(TimerService *service) {
  service->tick = NULL;
  service->tick_user = NULL;
  running = 0;
}

TimerService *PlatformTimerService(void) {
  win32_service.start = win32_start;
  win32_service.stop = win32_stop;
  win32_service.detach = win32_detach;
  win32_service.deliver = win32_deliver;
  win32_service.next_due_us = win32_next_due_us;
  return &win32_service;
}

#endif
