#include "load_batch.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include "host_interrupt.h"
#include "peer_wait.h"

enum { LOAD_BATCH_MAX_THREADS = 64 };

static int usable_cores(void) {
  int cores = 1;
#if defined(CPU_COUNT)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) cores = CPU_COUNT(&set);
#else
  long online = sysconf(_SC_NPROCESSORS_ONLN);
  if (online > 0) cores = (int)online;
#endif
  return cores < 1 ? 1 : cores;
}

int LoadBatchThreads(int count) {
  int cores = usable_cores();
  if (cores > LOAD_BATCH_MAX_THREADS) cores = LOAD_BATCH_MAX_THREADS;
  if (cores > count) cores = count;
  return cores < 1 ? 1 : cores;
}

// The threads each file's read may use while `readers` files are read at
// once: the cores shared out among them, and two at least, since a read
// often waits on memory and a second thread fills those waits; never more
// than a read takes on its own. A read left to take what it can would take
// every idle core for itself, and the files read beside it would have one
// thread each to the end.
static int threads_per_file(int readers) {
  int share = usable_cores() / (readers > 0 ? readers : 1);
  if (share < 2) share = 2;
  int most = DataFileDefaultThreads();
  return share < most ? share : most;
}

namespace {

struct Batch {
  LoadedFile *files;
  const char *const *paths;
  int count;
  pthread_mutex_t lock;
  pthread_cond_t done_changed;
  int next;        // the next file to take
  int done;        // files finished, read or left
  int stop_after;  // files after this one are left unread
};

// Files are taken in order: when file i fails, every file before it has
// been taken already and will be finished.
void *work(void *arg) {
  Batch *b = (Batch *)arg;
  for (;;) {
    pthread_mutex_lock(&b->lock);
    int i = b->next < b->count ? b->next++ : -1;
    bool skip = i > b->stop_after;
    pthread_mutex_unlock(&b->lock);
    if (i < 0) return NULL;
    if (!skip) LoadedFileRead(&b->files[i], b->paths[i]);
    pthread_mutex_lock(&b->lock);
    if (!skip && b->files[i].result != LOADED_OK && i < b->stop_after) b->stop_after = i;
    b->done++;
    pthread_cond_signal(&b->done_changed);
    pthread_mutex_unlock(&b->lock);
  }
}

void slice_deadline(struct timespec *t) {
  clock_gettime(CLOCK_REALTIME, t);
  t->tv_nsec += PEER_WAIT_SLICE_MS * 1000000L;
  if (t->tv_nsec >= 1000000000L) {
    t->tv_sec++;
    t->tv_nsec -= 1000000000L;
  }
}

// Waits for the workers, a slice at a time; an interrupt leaves the files
// not yet taken unread.
bool wait_for_workers(Batch *b) {
  bool interrupted = false;
  pthread_mutex_lock(&b->lock);
  while (b->done < b->count) {
    // An interrupt already pending stops the batch before a slice passes.
    if (!interrupted && HostInterruptPending()) {
      interrupted = true;
      b->stop_after = -1;
    }
    struct timespec until;
    slice_deadline(&until);
    pthread_cond_timedwait(&b->done_changed, &b->lock, &until);
  }
  pthread_mutex_unlock(&b->lock);
  return interrupted;
}

int read_here(LoadedFile *files, const char *const *paths, int count) {
  for (int i = 0; i < count; i++) {
    if (i > 0 && HostInterruptPending()) return LOAD_BATCH_INTERRUPTED;
    LoadedFileRead(&files[i], paths[i]);
    if (files[i].result != LOADED_OK) break;
  }
  return LOAD_BATCH_DONE;
}

}  // namespace

int LoadBatchRead(LoadedFile *files, const char *const *paths, int count, int threads) {
  if (threads > count) threads = count;
  // An interrupt pending already is seen before any worker starts: the
  // workers, which never ask the host, could otherwise read many files
  // before the calling thread first looks.
  if (threads <= 1 || HostInterruptPending()) return read_here(files, paths, count);
  int per_file = threads_per_file(threads);
  for (int i = 0; i < count; i++) files[i].threads = per_file;
  Batch b;
  b.files = files;
  b.paths = paths;
  b.count = count;
  b.next = 0;
  b.done = 0;
  b.stop_after = count;
  pthread_mutex_init(&b.lock, NULL);
  pthread_cond_init(&b.done_changed, NULL);
  pthread_t ids[LOAD_BATCH_MAX_THREADS];
  int started = 0;
  // The host's signals (Ctrl-C among them) stay with the calling thread:
  // the workers start with all of them blocked.
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  while (started < threads && started < LOAD_BATCH_MAX_THREADS && pthread_create(&ids[started], NULL, work, &b) == 0)
    started++;
  pthread_sigmask(SIG_SETMASK, &before, NULL);
  bool interrupted = false;
  if (started == 0) {
    // No thread could be had: the calling thread reads them all.
    work(&b);
  } else {
    interrupted = wait_for_workers(&b);
  }
  for (int t = 0; t < started; t++) pthread_join(ids[t], NULL);
  pthread_cond_destroy(&b.done_changed);
  pthread_mutex_destroy(&b.lock);
  return interrupted ? LOAD_BATCH_INTERRUPTED : LOAD_BATCH_DONE;
}
