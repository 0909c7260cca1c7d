// The worker thread that puts ticks on Octave's graphics event queue.
#include <octave/oct.h>
#include <octave/graphics.h>
#include <octave/interpreter.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "octave_tick_poster.h"

namespace {

// Once it has paused, the interpreter thread holds the graphics lock while
// it runs statements and lets go of it only while it sleeps in `pause` (or
// draws). The worker only ever tries the lock, so that it never blocks on
// it, and so stopping it never waits on the interpreter thread; it tries
// again ever less often, up to the pace at which `pause` serves the queue.
const std::chrono::milliseconds LOCK_RETRY_FIRST(1);
const std::chrono::milliseconds LOCK_RETRY_MOST(50);

std::mutex lock;
std::condition_variable changed;
std::thread worker;
bool running = false;
bool stopping = false;
bool queued = false;    // a post is in Octave's queue
bool blocked = false;   // the last post found a tick running
uint64_t generation = 0;
// When the worker looks at the schedule next, on the steady clock: a
// change needs to wake it only when it brings a tick due before that. It
// never needs waking while a post is queued or blocked.
const int64_t NO_TARGET = INT64_MAX;
const int64_t NOT_LOOKING = INT64_MIN;
const int64_t LOOKING_NOW = INT64_MIN + 1;
int64_t target_us = NO_TARGET;
TickPosterDueFn due_fn = nullptr;
TickPosterRunFn run_fn = nullptr;
octave::gh_manager *graphics = nullptr;

int64_t steady_us(void) {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void run_posted(void *) {
  TickPosterRunFn run;
  {
    std::lock_guard<std::mutex> guard(lock);
    queued = false;
    run = run_fn;
  }
  int delivered = run ? run() : 1;
  std::lock_guard<std::mutex> guard(lock);
  if (!delivered) blocked = true;
  generation++;
  changed.notify_all();
}

// Posts once the graphics lock is free; false when stopped first.
bool post(std::unique_lock<std::mutex> &held) {
  std::chrono::milliseconds retry = LOCK_RETRY_FIRST;
  while (!stopping) {
    held.unlock();
    bool posted = false;
    if (graphics->try_lock()) {
      graphics->post_function(run_posted, nullptr);
      graphics->unlock();
      posted = true;
    }
    held.lock();
    if (posted) return true;
    changed.wait_for(held, retry);
    retry = std::min(retry * 2, LOCK_RETRY_MOST);
  }
  return false;
}

void work(void) {
  std::unique_lock<std::mutex> held(lock);
  while (!stopping) {
    if (queued || blocked) {
      target_us = NOT_LOOKING;
      changed.wait(held);
      continue;
    }
    uint64_t seen = generation;
    TickPosterDueFn due = due_fn;
    target_us = LOOKING_NOW;
    held.unlock();
    int64_t wait_us = due();
    held.lock();
    if (stopping || seen != generation) continue;
    auto woken = [&] { return stopping || seen != generation; };
    if (wait_us < 0) {
      target_us = NO_TARGET;
      changed.wait(held, woken);
      continue;
    }
    if (wait_us > 0) {
      target_us = steady_us() + wait_us;
      changed.wait_for(held, std::chrono::microseconds(wait_us), woken);
      continue;
    }
    queued = true;
    if (!post(held)) queued = false;
  }
}

}  // namespace

int TickPosterStart(TickPosterDueFn due, TickPosterRunFn run) {
  std::lock_guard<std::mutex> guard(lock);
  due_fn = due;
  run_fn = run;
  if (running) return 1;
  octave::interpreter *interp = octave::interpreter::the_interpreter();
  if (!interp) return 0;
  graphics = &interp->get_gh_manager();
  stopping = false;
  blocked = false;
  target_us = NO_TARGET;
  try {
    worker = std::thread(work);
  } catch (...) {
    return 0;
  }
  running = true;
  return 1;
}

void TickPosterWake(int64_t due_in_us) {
  std::lock_guard<std::mutex> guard(lock);
  if (target_us == NOT_LOOKING) return;
  // A look under way may have missed the new timer: it looks again.
  if (target_us == LOOKING_NOW) {
    generation++;
    return;
  }
  if (target_us != NO_TARGET && steady_us() + due_in_us >= target_us) return;
  generation++;
  changed.notify_all();
}

void TickPosterDelivered(void) {
  std::lock_guard<std::mutex> guard(lock);
  if (!blocked) return;
  blocked = false;
  generation++;
  changed.notify_all();
}

int TickPosterStop(void) {
  std::unique_lock<std::mutex> held(lock);
  if (running) {
    stopping = true;
    changed.notify_all();
    held.unlock();
    worker.join();
    held.lock();
    running = false;
  }
  run_fn = nullptr;
  return queued ? 1 : 0;
}

namespace {

// The worker must never outlive the module, whatever path unloads it.
// Defined after the worker's state, so that it is destroyed before it.
struct StopAtUnload {
  ~StopAtUnload() { TickPosterStop(); }
} stop_at_unload;

}  // namespace
