// ASCII rows and columns in pieces of some tens of thousands of samples,
// each sample the shortest text that reads back as the same float.
#include <stdlib.h>
#include <string.h>

#include "read/header.h"
#include "text/float_text.h"
#include "text/words.h"
#include "write/pieces.h"
#include "write/sources.h"

namespace {

// About this many samples make a piece: a quarter of a megabyte of text,
// which stays in the cache while it is made.
enum { PIECE_SAMPLES = 32768 };
// The longest text of a float is 15 characters, and a separator follows
// each; the last text of a piece may start with FLOAT_TEXT_SIZE bytes of
// room before the end.
enum { SAMPLE_ROOM = 16, PIECE_SLACK = FLOAT_TEXT_SIZE + 8 };

struct Rows {
  const WriteJob *job;
  size_t rows_per_piece;
};

// The piece's rows from the caller's source, each a line.
size_t make_given_rows(const WriteJob *j, size_t first, size_t end, char *out) {
  size_t vars = (size_t)j->vars;
  float *rows = (float *)malloc(((end - first) * vars + 1) * sizeof(float));
  if (!rows || j->rows(j->rows_user, first, end - first, rows) != 0) {
    free(rows);
    return WRITE_PIECE_FAILED;
  }
  char *p = out;
  for (size_t f = 0; f < end - first; f++) {
    for (size_t i = 0; i < vars; i++) {
      p = FloatTextWrite(p, rows[f * vars + i]);
      *p++ = ' ';
    }
    if (vars) p--;
    *p++ = '\n';
  }
  free(rows);
  return (size_t)(p - out);
}

size_t make_rows(void *user, int piece, char *out) {
  const Rows *r = (const Rows *)user;
  const WriteJob *j = r->job;
  size_t first = (size_t)piece * r->rows_per_piece;
  size_t end = first + r->rows_per_piece < j->frames ? first + r->rows_per_piece : j->frames;
  if (j->rows) return make_given_rows(j, first, end, out);
  char *p = out;
  for (size_t f = first; f < end; f++) {
    for (int i = 0; i < j->vars; i++) {
      p = FloatTextWrite(p, WriteColumnAt(j->columns[i], f));
      *p++ = ' ';
    }
    // The row's last separator is its line end.
    if (j->vars) p--;
    *p++ = '\n';
  }
  return (size_t)(p - out);
}

// Column pieces: each variable's frames in chunks, the first of a
// variable after its label line.
struct Columns {
  const WriteJob *job;
  size_t chunk;
  int chunks_per_var;
};

// "$N" and the like would read as keyword lines; a blank after the dollar
// keeps such a name a label.
char *write_label(char *p, const char *name) {
  char label[FILE_NAME_SIZE + 1];
  label[0] = '$';
  strcpy(label + 1, name);
  *p++ = '$';
  if (TableIndex(label, datafile_keywords) >= 0) *p++ = ' ';
  size_t n = strlen(name);
  memcpy(p, name, n);
  p += n;
  *p++ = '\n';
  return p;
}

size_t make_columns(void *user, int piece, char *out) {
  const Columns *c = (const Columns *)user;
  const WriteJob *j = c->job;
  int var = piece / c->chunks_per_var;
  size_t first = (size_t)(piece % c->chunks_per_var) * c->chunk;
  size_t end = first + c->chunk < j->frames ? first + c->chunk : j->frames;
  char *p = out;
  if (first == 0) p = write_label(p, j->file->vars[var]->name);
  const WriteColumn &column = j->columns[var];
  for (size_t f = first; f < end; f++) {
    p = FloatTextWrite(p, WriteColumnAt(column, f));
    *p++ = '\n';
  }
  return (size_t)(p - out);
}

}  // namespace

int WriteAsciiRows(const WriteJob *job, FILE *stream) {
  if (job->frames == 0) return 0;
  size_t per_row = (size_t)job->vars * SAMPLE_ROOM + 1;
  size_t samples = PIECE_SAMPLES;
  Rows r = {job, job->vars ? (samples + (size_t)job->vars - 1) / (size_t)job->vars : samples};
  WritePieces pieces = {(int)((job->frames + r.rows_per_piece - 1) / r.rows_per_piece),
                        r.rows_per_piece * per_row + PIECE_SLACK, make_rows, &r};
  return WritePiecesRun(&pieces, stream, job->threads);
}

int WriteAsciiColumns(const WriteJob *job, FILE *stream) {
  if (job->vars == 0) return 0;
  Columns c = {job, PIECE_SAMPLES, (int)((job->frames + PIECE_SAMPLES - 1) / PIECE_SAMPLES)};
  // A variable without frames is its label alone.
  if (c.chunks_per_var == 0) c.chunks_per_var = 1;
  WritePieces pieces = {job->vars * c.chunks_per_var, FILE_NAME_SIZE + 4 + c.chunk * SAMPLE_ROOM + PIECE_SLACK,
                        make_columns, &c};
  return WritePiecesRun(&pieces, stream, job->threads);
}
