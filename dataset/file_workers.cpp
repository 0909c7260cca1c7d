/*
 * Spreads numbered tasks over a crew made of the calling thread and its workers. Starting a crew,
 * running batches on it and stopping it are separate steps, so one crew can serve several batches
 * in turn. A batch is published under the lock, its tasks are claimed through a shared atomic
 * counter, and the caller sleeps until the last worker has checked out.
 */
#include "file_workers.h"

#include <stdlib.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#if !defined(_WIN32)
#include <pthread.h>
#include <signal.h>
#endif

// More threads than this gain nothing on any machine a recording is read on.
enum { MOST_THREADS = 256 };

int DataFileThreads(int requested) {
  if (requested > 0) return requested < MOST_THREADS ? requested : MOST_THREADS;
  const char *text = getenv("QON_READER_THREADS");
  if (text && *text) {
    char *end;
    long n = strtol(text, &end, 10);
    // The whole text must be a number: "8x" or "0" falls through to the core count, while "300"
    // gives 256.
    if (*end == '\0' && n >= 1) return n < MOST_THREADS ? (int)n : MOST_THREADS;
  }
  unsigned cores = std::thread::hardware_concurrency();
  if (cores == 0) return 1;
  return cores < (unsigned)MOST_THREADS ? (int)cores : MOST_THREADS;
}

struct DataFileWorkers {
  std::vector<std::thread> threads;
  std::mutex lock;
  std::condition_variable wake, finished;
  long batch = 0;  // counts the batches handed out
  bool stopping = false;
  int running = 0;  // workers still on the batch
  DataFileTaskFn fn = nullptr;
  void *user = nullptr;
  int count = 0;
  std::atomic<int> next{0};

  void take_tasks() {
    // Each fetch_add hands out a distinct index, so no task runs twice; an index at or past count
    // ends the loop.
    for (int task; (task = next.fetch_add(1)) < count;) fn(user, task);
  }

  void work() {
    long seen = 0;
    for (;;) {
      {
        std::unique_lock<std::mutex> hold(lock);
        // Comparing batch numbers lets a worker that starts or wakes late still join the current
        // batch, and join it once.
        wake.wait(hold, [&] { return stopping || batch != seen; });
        if (stopping) return;
        seen = batch;
      }
      take_tasks();
      std::lock_guard<std::mutex> hold(lock);
      if (--running == 0) finished.notify_one();
    }
  }
};

namespace {

// Workers start with every signal blocked, so that the host's handlers
// (Ctrl-C among them) run on its own thread.
class SignalsHeld {
 public:
  SignalsHeld() {
#if !defined(_WIN32)
    sigset_t all;
    sigfillset(&all);
    held_ = pthread_sigmask(SIG_BLOCK, &all, &saved_) == 0;
#endif
  }
  ~SignalsHeld() {
#if !defined(_WIN32)
    if (held_) pthread_sigmask(SIG_SETMASK, &saved_, NULL);
#endif
  }

 private:
#if !defined(_WIN32)
  sigset_t saved_;
  bool held_ = false;
#endif
};

}  // namespace

DataFileWorkers *DataFileWorkersStart(int threads) {
  DataFileWorkers *w = new (std::nothrow) DataFileWorkers;
  if (!w) return NULL;
  try {
    w->threads.reserve((size_t)(threads > 1 ? threads - 1 : 0));
    // A new thread inherits its creator's signal mask, so the block must span the loop; leaving
    // the try block restores the caller's mask.
    SignalsHeld held;
    for (int i = 1; i < threads; i++) w->threads.emplace_back([w] { w->work(); });
  } catch (const std::exception &) {
    // Fewer workers than asked for: the ones that run share the tasks.
  }
  return w;
}

void DataFileWorkersRun(DataFileWorkers *w, int count, DataFileTaskFn fn, void *user) {
  if (count <= 0) return;
  if (!w) {
    for (int task = 0; task < count; task++) fn(user, task);
    return;
  }
  {
    std::lock_guard<std::mutex> hold(w->lock);
    w->fn = fn;
    w->user = user;
    w->count = count;
    w->next.store(0);
    w->running = (int)w->threads.size();
    w->batch++;
  }
  w->wake.notify_all();
  w->take_tasks();
  std::unique_lock<std::mutex> hold(w->lock);
  // Waits for every worker, even one that found no task left, so fn, count and next are never
  // rewritten while a worker reads them.
  w->finished.wait(hold, [&] { return w->running == 0; });
}

void DataFileWorkersStop(DataFileWorkers *w) {
  if (!w) return;
  {
    std::lock_guard<std::mutex> hold(w->lock);
    w->stopping = true;
  }
  w->wake.notify_all();
  for (std::thread &t : w->threads) t.join();
  delete w;
}

void DataFileRunTasks(int count, int threads, DataFileTaskFn fn, void *user) {
  if (count <= 0) return;
  // With 3 tasks and 8 threads the crew is 3: two workers and the caller.
  int crew = threads < count ? threads : count;
  if (crew <= 1) {
    DataFileWorkersRun(NULL, count, fn, user);
    return;
  }
  DataFileWorkers *w = DataFileWorkersStart(crew);
  DataFileWorkersRun(w, count, fn, user);
  DataFileWorkersStop(w);
}
