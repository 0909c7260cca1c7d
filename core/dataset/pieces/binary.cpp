// Binary data of a regular file, read in pieces at once. The size of the
// result follows from the file's size alone, so every piece reads its
// samples, puts their bytes into host order and widens them where they
// stay, in one pass. Rows are turned into columns in small tiles, each of
// which touches a line of every column it writes.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#if !defined(_WIN32)
#include <errno.h>
#include <unistd.h>
#endif

#include "layouts/layouts.h"
#include "record/alloc.h"
#include "record/columns.h"
#include "pieces/workers.h"
#include "layouts/sample_words.h"
#include "layouts/shortfalls.h"

#define FILE_ALLOC_MODULE "file"

// Samples per read.
enum { CHUNK_SAMPLES = 16 * 1024, TILE_ROWS = 8 };
// Below this many samples per piece a worker costs more than it saves.
static const size_t SMALLEST_PIECE = 256 * 1024;

namespace {

// Reads n bytes at offset; what the file does not give (it shrank since
// it was measured) reads as zeros.
void read_at(int fd, void *to, size_t n, long long offset) {
  char *p = (char *)to;
#if !defined(_WIN32)
  while (n > 0) {
    ssize_t got = pread(fd, p, n, (off_t)offset);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    p += got;
    n -= (size_t)got;
    offset += got;
  }
#else
  (void)fd;
  (void)offset;
#endif
  memset(p, 0, n);
}

struct BinaryPieces {
  DataFile *file;
  int fd;
  long long begin;
  bool columns_layout;
  size_t frames;
  int read_vars;  // columns: the variables whose samples are read; the later ones are zeros
  size_t total;   // columns: frames x variables; rows: frames
  int pieces;
  size_t *bounds;  // pieces + 1: where each piece's work begins, then `total`
  DataFileColumns columns;
  unsigned char **buffers;  // rows: one per piece
  size_t row_bytes;
};

// Column v's samples [from, from + n).
template <typename Sample>
void column_chunk(BinaryPieces *c, int v, size_t from, size_t n);

template <>
void column_chunk<float>(BinaryPieces *c, int v, size_t from, size_t n) {
  float *to = c->columns.floats[v] + from;
  if (v >= c->read_vars) {
    memset(to, 0, n * sizeof(float));
    return;
  }
  long long at = c->begin + 4 * ((long long)v * c->file->frames_declared + (long long)from);
  read_at(c->fd, to, n * 4, at);
  uint32_t *words = (uint32_t *)to;
  for (size_t i = 0; i < n; i++) words[i] = SampleWordSwap(words[i]);
}

// The floats are read into the upper half of the doubles they become, and
// widened from the front: each double is written only after the float
// it overlays has been read.
template <>
void column_chunk<double>(BinaryPieces *c, int v, size_t from, size_t n) {
  double *to = c->columns.doubles[v] + from;
  if (v >= c->read_vars) {
    memset(to, 0, n * sizeof(double));
    return;
  }
  uint32_t *words = (uint32_t *)((char *)to + 4 * n);
  long long at = c->begin + 4 * ((long long)v * c->file->frames_declared + (long long)from);
  read_at(c->fd, words, n * 4, at);
  for (size_t i = 0; i < n; i++) to[i] = SampleWordToFloat(words[i]);
}

template <typename Sample>
void columns_task(void *user, int k) {
  BinaryPieces *c = (BinaryPieces *)user;
  size_t a = c->bounds[k], b = c->bounds[k + 1];
  while (a < b) {
    int v = (int)(a / c->frames);
    size_t from = a % c->frames;
    size_t n = c->frames - from;
    if (n > b - a) n = b - a;
    if (n > CHUNK_SAMPLES) n = CHUNK_SAMPLES;
    column_chunk<Sample>(c, v, from, n);
    a += n;
  }
}

// Rows [first, first + rows) from the tile buffer into the columns.
template <typename Sample>
void transpose(BinaryPieces *c, const unsigned char *rows_bytes, size_t first, size_t rows) {
  Sample *const *columns = DataFileColumnsOf<Sample>(&c->columns);
  int vars = c->file->var_count;
  size_t stride = c->row_bytes;
  for (size_t r0 = 0; r0 < rows; r0 += TILE_ROWS) {
    size_t n = rows - r0 < (size_t)TILE_ROWS ? rows - r0 : (size_t)TILE_ROWS;
    const unsigned char *row = rows_bytes + r0 * stride;
    for (int v = 0; v < vars; v++) {
      Sample *to = columns[v] + first + r0;
      const unsigned char *from = row + 4 * (size_t)v;
      for (size_t r = 0; r < n; r++, from += stride) {
        uint32_t w;
        memcpy(&w, from, 4);
        to[r] = (Sample)SampleWordToFloat(w);
      }
    }
  }
}

template <typename Sample>
void rows_task(void *user, int k) {
  BinaryPieces *c = (BinaryPieces *)user;
  size_t a = c->bounds[k], b = c->bounds[k + 1];
  size_t per_read = CHUNK_SAMPLES * 4 / c->row_bytes;
  if (per_read == 0) per_read = 1;
  unsigned char *buffer = c->buffers[k];
  while (a < b) {
    size_t n = b - a < per_read ? b - a : per_read;
    read_at(c->fd, buffer, n * c->row_bytes, c->begin + (long long)(a * c->row_bytes));
    transpose<Sample>(c, buffer, a, n);
    a += n;
  }
}

// The frames the file holds, and how many variables' blocks it reaches.
void measure(BinaryPieces *c, long long bytes) {
  DataFile *file = c->file;
  unsigned long long n = (unsigned long long)file->frames_declared, vars = (unsigned long long)file->var_count;
  unsigned long long samples = (unsigned long long)bytes / 4;
  c->read_vars = file->var_count;
  if (!c->columns_layout) {
    unsigned long long frames = (unsigned long long)bytes / (4 * vars);
    c->frames = (size_t)(frames < n ? frames : n);
    c->total = c->frames;
  } else if (samples / n >= vars) {
    c->frames = (size_t)n;
  } else {
    // The block of variable `read_vars - 1` is short: its samples are all
    // the frames there are, and the variables after it are zeros.
    c->read_vars = (int)(samples / n) + 1;
    c->frames = (size_t)(samples % n);
  }
  if (c->columns_layout) c->total = c->frames * (size_t)file->var_count;
  file->end_reached = c->frames < (size_t)n;
}

// Where the pieces begin: at the starts the setup asks for (offsets in
// the data section, taken to the sample or the frame they fall in), or
// evenly, one per thread for data of some megabytes.
bool cut(BinaryPieces *c, int threads) {
  DataFile *file = c->file;
  bool forced = file->piece_starts && file->piece_count > 0;
  size_t most = c->frames * (size_t)file->var_count / SMALLEST_PIECE;
  int wanted = forced ? file->piece_count + 1 : most < 1 ? 1 : most < (size_t)threads ? (int)most : threads;
  c->bounds = (size_t *)FILE_ALLOC(file, ((size_t)wanted + 1) * sizeof(size_t));
  if (!c->bounds) return false;
  size_t unit = c->columns_layout ? 4 : c->row_bytes;
  int n = 0;
  c->bounds[n++] = 0;
  for (int k = forced ? 0 : 1; k < (forced ? file->piece_count : wanted); k++) {
    size_t at = forced ? (size_t)(file->piece_starts[k] > 0 ? file->piece_starts[k] : 0) / unit
                       : c->total / (size_t)wanted * (size_t)k;
    if (at > c->bounds[n - 1] && at < c->total) c->bounds[n++] = at;
  }
  c->bounds[n] = c->total;
  c->pieces = n;
  return true;
}

template <typename Sample>
bool read_pieces(BinaryPieces *c) {
  DataFile *file = c->file;
  int threads = DataFileThreads(file->threads);
  if (!cut(c, threads)) return false;
  if (c->columns_layout) {
    DataFileRunTasks(c->pieces, threads, columns_task<Sample>, c);
    return true;
  }
  size_t buffer = c->row_bytes > CHUNK_SAMPLES * 4 ? c->row_bytes : CHUNK_SAMPLES * 4;
  c->buffers = (unsigned char **)FILE_ALLOC_ZEROED(file, (size_t)c->pieces * sizeof(unsigned char *));
  bool ok = c->buffers != NULL;
  for (int k = 0; ok && k < c->pieces; k++) ok = (c->buffers[k] = (unsigned char *)FILE_ALLOC(file, buffer)) != NULL;
  if (ok) DataFileRunTasks(c->pieces, threads, rows_task<Sample>, c);
  for (int k = 0; c->buffers && k < c->pieces; k++) free(c->buffers[k]);
  free(c->buffers);
  return ok;
}

}  // namespace

bool DataFileReadBinaryInPieces(DataFile *file, int fd, long long begin, long long end) {
  if (file->var_count <= 0 || file->frames_declared <= 0) return false;
  BinaryPieces c;
  memset(&c, 0, sizeof c);
  c.file = file;
  c.fd = fd;
  c.begin = begin;
  c.columns_layout = file->is_column != 0;
  c.row_bytes = 4 * (size_t)file->var_count;
  measure(&c, end - begin);
  if (DataFileColumnsMake(file, &c.columns, c.frames) != 0) return true;
  bool ok = c.frames == 0 || (c.columns.doubles ? read_pieces<double>(&c) : read_pieces<float>(&c));
  file->frames_read = (int)c.frames;
  if (ok) DataFileColumnsDone(file, &c.columns, c.frames);
  if (ok && file->end_reached && DataFileTellsShortfalls(file) && !DataFileOutOfMemory(file))
    DataFileTellBinaryShortfall(file, begin, end);
  DataFileColumnsFree(file, &c.columns);
  free(c.bounds);
  return true;
}
