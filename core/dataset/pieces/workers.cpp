#include "pieces/workers.h"

#include <stdlib.h>

#include <atomic>
#include <chrono>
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

static int threads_of(int requested, const char *variable) {
  if (requested > 0) return requested < MOST_THREADS ? requested : MOST_THREADS;
  const char *text = getenv(variable);
  if (text && *text) {
    char *end;
    long n = strtol(text, &end, 10);
    if (*end == '\0' && n >= 1) return n < MOST_THREADS ? (int)n : MOST_THREADS;
  }
  unsigned cores = std::thread::hardware_concurrency();
  if (cores == 0) return 1;
  return cores < (unsigned)MOST_THREADS ? (int)cores : MOST_THREADS;
}

int DataFileThreads(int requested) { return threads_of(requested, "QON_READER_THREADS"); }

int DataFileDefaultThreads(void) { return DataFileThreads(0); }

int DataFileWriterThreads(int requested) { return threads_of(requested, "QON_WRITER_THREADS"); }

static inline void relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Reads that run at the same time (a command that reads many files on
// threads of its own) share the machine: the workers of all of them
// together stay within its cores, or within what one read asks for when
// that is more.
static std::atomic<int> workers_running{0};

static int reserve_workers(int wanted) {
  unsigned cores = std::thread::hardware_concurrency();
  int most = (int)(cores > 0 ? cores : 1) - 1;
  if (wanted > most) most = wanted;
  int running = workers_running.load();
  for (;;) {
    int got = most - running < wanted ? most - running : wanted;
    if (got <= 0) return 0;
    if (workers_running.compare_exchange_weak(running, running + got)) return got;
  }
}

// The calling thread starts the workers one after the other: each starts
// on its task at once, which on a machine whose idle processors are slow
// to wake beats workers that start one another.
struct DataFileWorkers {
  int size;                  // threads, the calling thread included
  int reserved;              // workers counted in workers_running
  std::vector<std::thread> threads;  // threads[k]: worker k (0, the calling thread, unused)
  std::vector<char> started;         // whether threads[k] runs
  std::mutex lock;
  std::condition_variable wake, finished;
  std::atomic<long> batch{0};  // counts the batches handed out
  std::atomic<bool> stopping{false};
  // The batch: set under the lock while no worker is on one.
  DataFileTaskFn fn = nullptr;
  void *user = nullptr;
  int count = 0;
  std::atomic<int> next{0};
  int on_batch = 0;  // workers on the batch (under the lock)

  void take_tasks() {
    for (int task; (task = next.fetch_add(1)) < count;) fn(user, task);
  }

  // A worker joins a batch, under the lock, only while it has tasks left,
  // and the batch ends only when each worker that joined has left it: none
  // is still looking at it when the next one is set. A worker may join
  // late (the first batch of a crew comes before most workers run).
  bool join_batch(long *seen) {
    std::lock_guard<std::mutex> hold(lock);
    *seen = batch.load();
    if (next.load() >= count) return false;
    on_batch++;
    return true;
  }

  void leave_batch() {
    std::lock_guard<std::mutex> hold(lock);
    if (--on_batch == 0) finished.notify_one();
  }

  void start_workers() {
    for (int k = 1; k < size; k++) {
      try {
        threads[(size_t)k] = std::thread([this] { run(); });
        started[(size_t)k] = 1;
      } catch (const std::exception &) {
        // Fewer workers than asked for: the ones that run share the tasks.
      }
    }
  }

  void join_workers() {
    for (int k = 1; k < size; k++)
      if (started[(size_t)k]) threads[(size_t)k].join();
  }

  // Waits for a batch after `seen`: about a millisecond awake, since the
  // next batch of a read follows the last one closely and a worker woken
  // from its sleep may take longer than that to run again, then asleep.
  // The waiting awake never gives the processor up, which on a busy
  // machine could keep the worker away for a whole time slice.
  bool await(long seen) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
    for (int spin = 1;; spin++) {
      if (stopping.load(std::memory_order_acquire) || batch.load(std::memory_order_acquire) != seen) break;
      if (spin % 256 == 0 && std::chrono::steady_clock::now() > until) break;
      relax();
    }
    std::unique_lock<std::mutex> hold(lock);
    wake.wait(hold, [&] { return stopping.load() || batch.load() != seen; });
    return !stopping.load();
  }

  void run() {
    long seen = 0;
    while (await(seen)) {
      if (!join_batch(&seen)) continue;
      take_tasks();
      leave_batch();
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
  w->reserved = reserve_workers(threads > 1 ? threads - 1 : 0);
  w->size = w->reserved + 1;
  try {
    w->threads.resize((size_t)w->size);
    w->started.assign((size_t)w->size, 0);
  } catch (const std::exception &) {
    w->size = 1;
  }
  if (w->size == 1) return w;
  SignalsHeld held;
  w->start_workers();
  return w;
}

void DataFileWorkersRun(DataFileWorkers *w, int count, DataFileTaskFn fn, void *user) {
  if (count <= 0) return;
  if (!w || w->size <= 1) {
    for (int task = 0; task < count; task++) fn(user, task);
    return;
  }
  {
    std::lock_guard<std::mutex> hold(w->lock);
    w->fn = fn;
    w->user = user;
    w->count = count;
    w->next.store(0);
    w->batch.fetch_add(1, std::memory_order_release);
  }
  w->wake.notify_all();
  w->take_tasks();
  std::unique_lock<std::mutex> hold(w->lock);
  w->finished.wait(hold, [&] { return w->on_batch == 0; });
  // No worker can join the batch any more: its tasks are all taken.
}

void DataFileWorkersStop(DataFileWorkers *w) {
  if (!w) return;
  {
    std::lock_guard<std::mutex> hold(w->lock);
    w->stopping.store(true);
  }
  w->wake.notify_all();
  w->join_workers();
  workers_running.fetch_sub(w->reserved);
  delete w;
}

void DataFileRunTasks(int count, int threads, DataFileTaskFn fn, void *user) {
  if (count <= 0) return;
  int crew = threads < count ? threads : count;
  if (crew <= 1) {
    DataFileWorkersRun(NULL, count, fn, user);
    return;
  }
  DataFileWorkers *w = DataFileWorkersStart(crew);
  DataFileWorkersRun(w, count, fn, user);
  DataFileWorkersStop(w);
}
