#include "write/pieces.h"

#include <errno.h>
#include <stdlib.h>

#include <atomic>

#include "pieces/workers.h"

namespace {

// Two sets of buffers of one batch each: while one set is written, the
// crew fills the other.
struct Batches {
  const WritePieces *pieces;
  FILE *stream;
  int per_batch;
  char **buffers;     // 2 * per_batch, each `room` bytes
  size_t *made;       // bytes made in each buffer
  int written_batch;  // the batch that task 0 writes, -1 for none
  int making_batch;
  std::atomic<int> error;  // errno of the first write that failed; 0 while none did
};

int batch_size(const Batches *b, int batch) {
  int first = batch * b->per_batch;
  int left = b->pieces->count - first;
  return left < b->per_batch ? left : b->per_batch;
}

char **set_of(Batches *b, int batch) { return b->buffers + (size_t)(batch % 2) * (size_t)b->per_batch; }

void write_batch(Batches *b, int batch) {
  char **set = set_of(b, batch);
  size_t *made = b->made + (size_t)(batch % 2) * (size_t)b->per_batch;
  for (int k = 0; k < batch_size(b, batch) && !b->error; k++) {
    if (made[k] == WRITE_PIECE_FAILED)
      b->error = EIO;
    else if (made[k] && fwrite(set[k], 1, made[k], b->stream) != made[k])
      b->error = errno ? errno : EIO;
  }
}

// Task 0 writes the batch before; task k from 1 makes piece k-1 of this
// one. The write goes first: it is the longest task of a batch.
void batch_task(void *user, int task) {
  Batches *b = (Batches *)user;
  if (task == 0) {
    if (b->written_batch >= 0) write_batch(b, b->written_batch);
    return;
  }
  int k = task - 1;
  int piece = b->making_batch * b->per_batch + k;
  size_t slot = (size_t)(b->making_batch % 2) * (size_t)b->per_batch + (size_t)k;
  // Once a write has failed nothing more is made.
  b->made[slot] = b->error ? 0 : b->pieces->make(b->pieces->user, piece, b->buffers[slot]);
}

void release(Batches *b, int held) {
  for (int i = 0; i < held; i++) free(b->buffers[i]);
  free(b->buffers);
  free(b->made);
}

// Buffers for two batches of `per_batch` pieces; the number of buffers
// had, which may fall short.
int hold_buffers(Batches *b) {
  int wanted = 2 * b->per_batch;
  b->buffers = (char **)calloc((size_t)wanted, sizeof(char *));
  b->made = (size_t *)calloc((size_t)wanted, sizeof(size_t));
  if (!b->buffers || !b->made) return 0;
  int held = 0;
  while (held < wanted && (b->buffers[held] = (char *)malloc(b->pieces->room)) != NULL) held++;
  return held;
}

int run_on_one_thread(const WritePieces *p, FILE *stream) {
  char *out = (char *)malloc(p->room);
  if (!out) {
    errno = ENOMEM;
    return -1;
  }
  int r = 0;
  for (int k = 0; k < p->count && r == 0; k++) {
    size_t n = p->make(p->user, k, out);
    if (n == WRITE_PIECE_FAILED) {
      errno = EIO;
      r = -1;
    } else if (n && fwrite(out, 1, n, stream) != n) {
      r = -1;
    }
  }
  int e = errno;
  free(out);
  errno = e;
  return r;
}

}  // namespace

int WritePiecesRun(const WritePieces *p, FILE *stream, int threads) {
  if (p->count <= 0) return 0;
  int crew = DataFileWriterThreads(threads);
  if (crew > p->count + 1) crew = p->count + 1;
  if (crew < 2 || p->count == 1) return run_on_one_thread(p, stream);
  Batches b;
  b.pieces = p;
  b.stream = stream;
  // One thread of the crew writes while the others make the next batch.
  b.per_batch = crew - 1;
  b.written_batch = -1;
  b.making_batch = 0;
  b.error = 0;
  int held = hold_buffers(&b);
  if (held < 2 * b.per_batch) {
    // Memory is short: one buffer at a time will do.
    release(&b, held);
    return run_on_one_thread(p, stream);
  }
  DataFileWorkers *workers = DataFileWorkersStart(crew);
  int batches = (p->count + b.per_batch - 1) / b.per_batch;
  for (int batch = 0; batch < batches && !b.error; batch++) {
    b.making_batch = batch;
    DataFileWorkersRun(workers, 1 + batch_size(&b, batch), batch_task, &b);
    b.written_batch = batch;
  }
  if (!b.error) write_batch(&b, batches - 1);
  DataFileWorkersStop(workers);
  release(&b, held);
  if (b.error) {
    errno = b.error.load();
    return -1;
  }
  return 0;
}
