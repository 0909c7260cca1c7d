/*
 * Hands out the indices 0 to count-1 from one shared counter, so a thread that finishes early
 * simply takes the next.
 */
#include "load_parallel.h"

#include <pthread.h>
#include <signal.h>

enum { LOAD_PARALLEL_MAX_THREADS = 64 };

namespace {

struct Work {
  LoadParallelFn fn;
  void *user;
  int count;
  int next;  // taken with an atomic increment
};

void *run(void *arg) {
  Work *w = (Work *)arg;
  for (;;) {
    // Relaxed order is enough: the increment alone makes each index unique, and the joins make the
    // results visible to the caller.
    int i = __atomic_fetch_add(&w->next, 1, __ATOMIC_RELAXED);
    if (i >= w->count) return NULL;
    w->fn(w->user, i);
  }
}

}  // namespace

void LoadParallelFor(int count, int threads, LoadParallelFn fn, void *user) {
  Work w{fn, user, count, 0};
  if (threads > count) threads = count;
  if (threads > LOAD_PARALLEL_MAX_THREADS) threads = LOAD_PARALLEL_MAX_THREADS;
  pthread_t ids[LOAD_PARALLEL_MAX_THREADS];
  int started = 0;
  // The host's signals stay with the calling thread.
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  while (started < threads - 1 && pthread_create(&ids[started], NULL, run, &w) == 0) started++;
  pthread_sigmask(SIG_SETMASK, &before, NULL);
  // If no thread could be started, this call alone still does every index.
  run(&w);
  for (int t = 0; t < started; t++) pthread_join(ids[t], NULL);
}
