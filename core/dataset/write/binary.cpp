// Binary columns and rows: each sample narrowed to a float where it is a
// double, its bytes put most significant first, in one pass over pieces
// of a quarter of a megabyte. Rows are made a tile of frames at a time,
// each variable's run of the tile read in one go.
#include <stdint.h>
#include <string.h>

#include "layouts/sample_words.h"
#include "write/pieces.h"
#include "write/sources.h"

namespace {

enum { PIECE_SAMPLES = 65536 };

// n samples of a column from `first`, every `stride` words apart at out.
template <typename Sample>
void put_run(const Sample *from, size_t first, size_t n, uint32_t *out, size_t stride) {
  for (size_t f = 0; f < n; f++) out[f * stride] = SampleWordFromFloat((float)from[first + f]);
}

void put_column(const WriteColumn &c, size_t first, size_t n, uint32_t *out, size_t stride) {
  if (c.floats)
    put_run(c.floats, first, n, out, stride);
  else if (c.doubles)
    put_run(c.doubles, first, n, out, stride);
  else
    for (size_t f = 0; f < n; f++) out[f * stride] = 0;
}

struct Binary {
  const WriteJob *job;
  size_t per_piece;  // frames of a piece: of one column, or rows
  int pieces_per_var;
};

size_t make_column_piece(void *user, int piece, char *out) {
  const Binary *b = (const Binary *)user;
  const WriteJob *j = b->job;
  int var = piece / b->pieces_per_var;
  size_t first = (size_t)(piece % b->pieces_per_var) * b->per_piece;
  size_t n = first + b->per_piece < j->frames ? b->per_piece : j->frames - first;
  put_column(j->columns[var], first, n, (uint32_t *)out, 1);
  return n * 4;
}

size_t make_row_piece(void *user, int piece, char *out) {
  const Binary *b = (const Binary *)user;
  const WriteJob *j = b->job;
  size_t first = (size_t)piece * b->per_piece;
  size_t n = first + b->per_piece < j->frames ? b->per_piece : j->frames - first;
  uint32_t *words = (uint32_t *)out;
  size_t vars = (size_t)j->vars;
  if (j->rows) {
    // The caller's rows, swapped where they land.
    if (j->rows(j->rows_user, first, n, (float *)out) != 0) return WRITE_PIECE_FAILED;
    for (size_t k = 0; k < n * vars; k++) words[k] = SampleWordSwap(words[k]);
    return n * vars * 4;
  }
  // Tiles of 64 frames: a tile's words of every variable stay in the cache
  // while they are put in place.
  for (size_t tile = 0; tile < n; tile += 64) {
    size_t rows = n - tile < 64 ? n - tile : 64;
    for (size_t v = 0; v < vars; v++) put_column(j->columns[v], first + tile, rows, words + tile * vars + v, vars);
  }
  return n * vars * 4;
}

}  // namespace

int WriteBinary(const WriteJob *job, FILE *stream, bool columns) {
  if (job->frames == 0 || job->vars == 0) return 0;
  Binary b = {job, PIECE_SAMPLES, 1};
  WritePieces pieces;
  if (columns) {
    b.pieces_per_var = (int)((job->frames + PIECE_SAMPLES - 1) / PIECE_SAMPLES);
    pieces = {job->vars * b.pieces_per_var, PIECE_SAMPLES * 4, make_column_piece, &b};
  } else {
    b.per_piece = (PIECE_SAMPLES + (size_t)job->vars - 1) / (size_t)job->vars;
    pieces = {(int)((job->frames + b.per_piece - 1) / b.per_piece), b.per_piece * (size_t)job->vars * 4,
              make_row_piece, &b};
  }
  return WritePiecesRun(&pieces, stream, job->threads);
}
