// The timer service inside Octave. Octave has no timers of its own; ticks
// are delivered on the interpreter thread, never while a statement runs,
// from three places:
// - while an interactive Octave waits at its prompt, readline calls the
//   command editor's event hooks between key presses. Readline polls its
//   hooks only every 100 ms, so while timers run the poll interval is set to
//   the time until the next tick is due;
// - while `pause` sleeps and in `drawnow`, Octave serves its graphics event
//   queue, onto which a worker thread posts when a tick is due
//   (octave_tick_poster.h);
// - mex_timer('Wait') delivers them itself.
// The schedule is read by the worker too, so it is kept under a lock; ticks
// run without it.
#include <octave/oct.h>
#include <octave/cmd-edit.h>
#include <octave/interpreter.h>
#include <octave/quit.h>

#include <dlfcn.h>
#include <time.h>

#include <mutex>
#include <string>

#include "octave_tick_poster.h"
#include "timer_schedule.h"
#include "timer_service.h"

enum { POLL_MIN_US = 1000, POLL_MAX_US = 100000 };

static TimerSchedule schedule;
static std::mutex schedule_lock;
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

static int64_t next_due_us(void) {
  std::lock_guard<std::mutex> guard(schedule_lock);
  return TimerScheduleWait(&schedule, now_us());
}

static uint32_t take_due(int64_t now) {
  std::lock_guard<std::mutex> guard(schedule_lock);
  return TimerScheduleTakeDue(&schedule, now);
}

static void poll_for_next_tick(void) {
  int64_t wait = next_due_us();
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

// The hook must never outlive the module, whatever path unloads it (the
// worker has the same guard of its own).
static struct UnhookAtUnload {
  ~UnhookAtUnload() { unhook(); }
} unhook_at_unload;

static TimerService octave_service;

static int deliver_due_ticks(void) {
  int64_t now = now_us();
  int n = 0;
  uint32_t id;
  while (octave_service.tick && (id = take_due(now)) != 0) {
    n++;
    octave_service.tick(octave_service.tick_user, id);
  }
  return n;
}

// Texts run in the base workspace, as at the prompt, wherever the ticks are
// delivered from: a pause inside a function, or a Wait called by one.
struct InBaseWorkspace {
  octave::tree_evaluator *evaluator = nullptr;
  std::size_t frame = 0;
  InBaseWorkspace() {
    octave::interpreter *interp = octave::interpreter::the_interpreter();
    if (!interp) return;
    evaluator = &interp->get_evaluator();
    frame = evaluator->current_call_stack_frame_number();
    evaluator->goto_base_frame();
  }
  ~InBaseWorkspace() {
    if (evaluator) evaluator->restore_frame(frame);
  }
};

// Ticks are not delivered while a tick's text runs (a text that waits for
// input, pauses or draws): readline is not reentrant, and neither is the
// table's text. *n is the number delivered; false when a tick was running.
// However the delivery ends, the worker learns that it may post again.
static bool deliver_outermost(int *n) {
  *n = 0;
  if (delivering) return false;
  struct Delivering {
    Delivering() { delivering = true; }
    ~Delivering() {
      delivering = false;
      TickPosterDelivered();
    }
  } guard;
  InBaseWorkspace base;
  *n = deliver_due_ticks();
  return true;
}

static void recover(void) {
  octave::interpreter *interp = octave::interpreter::the_interpreter();
  if (interp) interp->recover_from_exception();
}

static void report(const octave::execution_exception &e) {
  octave::interpreter *interp = octave::interpreter::the_interpreter();
  if (interp) interp->handle_exception(e);
}

// Nothing may unwind into readline except Octave's own request to exit,
// which ends the session as it would at the prompt.
static int on_event(void) {
  int n;
  try {
    deliver_outermost(&n);
  } catch (const octave::exit_exception &) {
    throw;
  } catch (const octave::execution_exception &e) {
    report(e);
  } catch (...) {
    recover();
  }
  if (hooked) poll_for_next_tick();
  return 0;
}

// The builtins that serve the graphics queue from the interpreter itself,
// not from readline: Ctrl-C during a tick's text in them ends them, as it
// would end them without timers.
static bool serving_from_builtin(void) {
  octave::interpreter *interp = octave::interpreter::the_interpreter();
  if (!interp) return false;
  octave_function *f = interp->get_evaluator().current_function();
  if (!f) return false;
  const std::string name = f->name();
  return name == "pause" || name == "drawnow" || name == "waitfor";
}

// A post of the worker, run by Octave from its graphics queue. At the
// prompt that happens inside readline, as for the event hook; inside
// pause or drawnow an interrupt goes on to end them.
static int on_posted(void) {
  int n = 0;
  bool delivered = true;
  try {
    delivered = deliver_outermost(&n);
  } catch (const octave::exit_exception &) {
    throw;
  } catch (const octave::interrupt_exception &) {
    if (serving_from_builtin()) throw;
    recover();
  } catch (const octave::execution_exception &e) {
    report(e);
  } catch (...) {
    recover();
  }
  return delivered ? 1 : 0;
}

static int octave_deliver(TimerService *) {
  int n;
  deliver_outermost(&n);
  return n;
}

static int64_t octave_next_due_us(TimerService *) { return next_due_us(); }

// When a tick's own text unloads the module (clear mex_timer, clear all),
// this code is still on the stack below the evaluation; the module is kept
// mapped so that the tick can return. Its state was reset by the unload.
static void keep_module_loaded(void) {
  Dl_info info;
  if (dladdr((void *)&keep_module_loaded, &info) && info.dli_fname)
    dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

static int64_t worker_next_due_us(void) { return next_due_us(); }

static uint32_t octave_start(TimerService *, uint32_t period_ms) {
  uint32_t id;
  {
    std::lock_guard<std::mutex> guard(schedule_lock);
    id = TimerScheduleAdd(&schedule, period_ms, now_us());
  }
  if (id) {
    hook();
    poll_for_next_tick();
    TickPosterStart(worker_next_due_us, on_posted);
    TickPosterWake(next_due_us());
  }
  return id;
}

static int octave_stop(TimerService *, uint32_t id) {
  int r, left;
  {
    std::lock_guard<std::mutex> guard(schedule_lock);
    r = TimerScheduleRemove(&schedule, id);
    left = schedule.count;
  }
  if (left == 0) unhook();
  return r;
}

// The worker is joined before the module can go; a post it left in
// Octave's queue, or a tick still on the stack below this call, keeps the
// module mapped so that they can return into it.
static void octave_detach(TimerService *service) {
  {
    std::lock_guard<std::mutex> guard(schedule_lock);
    TimerScheduleClear(&schedule);
  }
  unhook();
  bool queued = TickPosterStop() != 0;
  service->tick = NULL;
  service->tick_user = NULL;
  if (delivering || queued) keep_module_loaded();
}

TimerService *PlatformTimerService(void) {
  octave_service.start = octave_start;
  octave_service.stop = octave_stop;
  octave_service.detach = octave_detach;
  octave_service.deliver = octave_deliver;
  octave_service.next_due_us = octave_next_due_us;
  return &octave_service;
}
