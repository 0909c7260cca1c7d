#include "file_workers.h"

#include <stdlib.h>

#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

#if !defined(_WIN32)
#include <signal.h>
#include <pthread.h>
#endif

// More threads than this gain nothing on any machine a recording is read on.
enum { MOST_THREADS = 256 };

int DataFileThreads(int requested) {
  if (requested > 0) return requested < MOST_THREADS ? requested : MOST_THREADS;
  const char *text = getenv("QON_READER_THREADS");
  if (text && *text) {
    char *end;
    long n = strtol(text, &end, 10);
    if (*end == '\0' && n >= 1) return n < MOST_THREADS ? (int)n : MOST_THREADS;
  }
  unsigned cores = std::thread::hardware_concurrency();
  if (cores == 0) return 1;
  return cores < (unsigned)MOST_THREADS ? (int)cores : MOST_THREADS;
}

namespace {

struct TaskQueue {
  std::atomic<int> next{0};
  int count;
  DataFileTaskFn fn;
  void *user;

  void work() {
    for (int task; (task = next.fetch_add(1)) < count;) fn(user, task);
  }
};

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

void DataFileRunTasks(int count, int threads, DataFileTaskFn fn, void *user) {
  if (count <= 0) return;
  TaskQueue queue;
  queue.count = count;
  queue.fn = fn;
  queue.user = user;
  int workers = (threads < count ? threads : count) - 1;
  std::vector<std::thread> started;
  try {
    started.reserve((size_t)(workers > 0 ? workers : 0));
    SignalsHeld held;
    for (int i = 0; i < workers; i++) started.emplace_back([&queue] { queue.work(); });
  } catch (const std::exception &) {
    // Fewer workers than asked for: the ones that run share the tasks.
  }
  queue.work();
  for (std::thread &t : started) t.join();
}
