#include "load_times.h"

#include "load_parallel.h"

// A piece is a large page of the column. The writing is bound by the
// memory's bandwidth, which a few threads fill: more only contend.
enum { PIECE_TIMES = (2 << 20) / sizeof(double), FILL_THREADS = 4 };

namespace {

struct Times {
  double *times;
  size_t frames;
  double dt;
};

void fill_piece(void *user, int i) {
  const Times *t = (const Times *)user;
  size_t from = (size_t)i * PIECE_TIMES;
  size_t to = from + PIECE_TIMES < t->frames ? from + PIECE_TIMES : t->frames;
  for (size_t k = from; k < to; k++) t->times[k] = (double)k * t->dt;
}

}  // namespace

// One piece is filled on the calling thread alone.
void LoadTimesFill(double *times, size_t frames, double dt) {
  Times t{times, frames, dt};
  LoadParallelFor((int)((frames + PIECE_TIMES - 1) / PIECE_TIMES), FILL_THREADS, fill_piece, &t);
}
