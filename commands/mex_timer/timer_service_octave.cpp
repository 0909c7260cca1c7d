// The timer service inside Octave. Octave has no timers of its own, but
// while an interactive Octave waits at its prompt, readline calls the
// command editor's event hooks on the interpreter thread between key
// presses. Ticks are delivered from there: never while a statement runs,
// never from another thread. Readline polls its hooks only every 100 ms, so
// while timers run the poll interval is set to the time until the next
// tick is due.
#include <octave/oct.h>
#include <octave/cmd-edit.h>
#include <octave/interpreter.h>
#include <octave/quit.h>

#include <dlfcn.h>
#include <time.h>

#include "timer_schedule.h"
#include "timer_service.h"

enum { POLL_MIN_US = 1000, POLL_MAX_US = 100000 };

static TimerSchedule schedule;
static bool hooked = false;
static bool delivering = false;
static int saved_poll_us = -1;

static int64_t now_us(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (int64_t)t.tv_sec * 1000000 + t.tv_nsec / 1000;
}

// Readline's own poll interval setter. The module does not link readline:
// it takes the one the host already loaded, and keeps readline's default
// poll where there is none.
typedef int (*PollSetter)(int);

static PollSetter poll_setter(void) {
  static PollSetter setter = (PollSetter)dlsym(RTLD_DEFAULT, "rl_set_keyboard_input_timeout");
  return setter;
}

static void set_poll(int us) {
  PollSetter set = poll_setter();
  if (!set) return;
  int old = set(us);
  if (saved_poll_us < 0) saved_poll_us = old;
}

static void restore_poll(void) {
  PollSetter set = poll_setter();
  if (set && saved_poll_us >= 0) set(saved_poll_us);
  saved_poll_us = -1;
}

static void poll_for_next_tick(void) {
  int64_t wait = TimerScheduleWait(&schedule, now_us());
  if (wait < 0) return;
  if (wait < POLL_MIN_US) wait = POLL_MIN_US;
  if (wait > POLL_MAX_US) wait = POLL_MAX_US;
  set_poll((int)wait);
}

static int on_event(void);

static void unhook(void) {
  if (!hooked) return;
  octave::command_editor::remove_event_hook(on_event);
  restore_poll();
  hooked = false;
}

static void hook(void) {
  if (hooked) return;
  octave::command_editor::add_event_hook(on_event);
  hooked = true;
}

// The hook must never outlive the module, whatever path unloads it.
static struct UnhookAtUnload {
  ~UnhookAtUnload() { unhook(); }
} unhook_at_unload;

static TimerService octave_service;

static void deliver_due_ticks(void) {
  int64_t now = now_us();
  uint32_t id;
  while (octave_service.tick && (id = TimerScheduleTakeDue(&schedule, now)) != 0)
    octave_service.tick(octave_service.tick_user, id);
}

static void recover(void) {
  octave::interpreter *interp = octave::interpreter::the_interpreter();
  if (interp) interp->recover_from_exception();
}

// Nothing may unwind into readline except Octave's own request to exit,
// which ends the session as it would at the prompt. A tick that arrives
// while a tick's text runs (a text that waits for input, say) is not
// delivered: readline is not reentrant, and neither is the table's text.
static int on_event(void) {
  if (delivering) return 0;
  struct Delivering {
    Delivering() { delivering = true; }
    ~Delivering() { delivering = false; }
  } guard;
  try {
    deliver_due_ticks();
  } catch (const octave::exit_exception &) {
    throw;
  } catch (const octave::execution_exception &e) {
    octave::interpreter *interp = octave::interpreter::the_interpreter();
    if (interp) interp->handle_exception(e);
  } catch (...) {
    recover();
  }
  if (hooked) poll_for_next_tick();
  return 0;
}

// When a tick's own text unloads the module (clear mex_timer, clear all),
// this code is still on the stack below the evaluation; the module is kept
// mapped so that the tick can return. Its state was reset by the unload.
static void keep_module_loaded(void) {
  Dl_info info;
  if (dladdr((void *)&keep_module_loaded, &info) && info.dli_fname)
    dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

static uint32_t octave_start(TimerService *, uint32_t period_ms) {
  uint32_t id = TimerScheduleAdd(&schedule, period_ms, now_us());
  if (id) {
    hook();
    poll_for_next_tick();
  }
  return id;
}

static int octave_stop(TimerService *, uint32_t id) {
  int r = TimerScheduleRemove(&schedule, id);
  if (schedule.count == 0) unhook();
  return r;
}

static void octave_detach(TimerService *service) {
  TimerScheduleClear(&schedule);
  unhook();
  service->tick = NULL;
  service->tick_user = NULL;
  if (delivering) keep_module_loaded();
}

TimerService *PlatformTimerService(void) {
  octave_service.start = octave_start;
  octave_service.stop = octave_stop;
  octave_service.detach = octave_detach;
  return &octave_service;
}
