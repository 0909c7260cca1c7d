// The worker thread that puts ticks on Octave's graphics event queue.
#include <octave/oct.h>
#include <octave/graphics.h>
#include <octave/interpreter.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "octave_tick_poster.h"

namespace {

// The interpreter thread holds the graphics lock while it runs statements
// and lets go of it while it sleeps in `pause`. The worker only ever tries
// the lock, so that it never blocks on it, and so stopping it never waits
// on the interpreter thread.
const std::chrono::milliseconds LOCK_RETRY(5);

std::mutex lock;
std::condition_variable changed;
std::thread worker;
bool running = false;
bool stopping = false;
bool queued = false;    // a post is in Octave's queue
bool blocked = false;   // the last post found a tick running
uint64_t generation = 0;
TickPosterDueFn due_fn = nullptr;
TickPosterRunFn run_fn = nullptr;
octave::gh_manager *graphics = nullptr;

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
    changed.wait_for(held, LOCK_RETRY);
  }
  return false;
}

void work(void) {
  std::unique_lock<std::mutex> held(lock);
  while (!stopping) {
    if (queued || blocked) {
      changed.wait(held);
      continue;
    }
    uint64_t seen = generation;
    TickPosterDueFn due = due_fn;
    held.unlock();
    int64_t wait_us = due();
    held.lock();
    if (stopping || seen != generation) continue;
    if (wait_us < 0) {
      changed.wait(held, [&] { return stopping || seen != generation; });
      continue;
    }
    if (wait_us > 0) {
      changed.wait_for(held, std::chrono::microseconds(wait_us),
                       [&] { return stopping || seen != generation; });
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
  try {
    worker = std::thread(work);
  } catch (...) {
    return 0;
  }
  running = true;
  return 1;
}

void TickPosterWake(void) {
  std::lock_guard<std::mutex> guard(lock);
  generation++;
  changed.notify_all();
}

void TickPosterDelivered(void) {
  std::lock_guard<std::mutex> guard(lock);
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
