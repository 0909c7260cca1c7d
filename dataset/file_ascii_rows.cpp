// ASCII row data: one line per frame, one number per declared variable.
// Rows beyond the declared frame count follow the declared ones in the
// same buffers, which grow as rows arrive (file_samples.h).
#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include "datafile_layouts.h"
#include "file_chars.h"
#include "file_blocks.h"
#include "file_number.h"
#include "file_alloc.h"
#include "file_samples.h"

enum { NUMBER_BUFFER = 512, NUMBER_LOOKAHEAD = 2 * NUMBER_BUFFER };

// The fewest bytes a row of `vars` numbers takes: a digit and a separator
// for each.
static long long shortest_row(int vars) { return 2 * (long long)vars; }

static void skip_space(FileBlocks *in) {
  for (;;) {
    while (file_is_space((unsigned char)*in->p)) in->p++;
    if (in->p < in->end || FileBlocksEnsure(in, 1) == 0) return;
  }
}

// The character-at-a-time reading of a number, for the rare number that is
// longer than the token buffer: its characters beyond 511 are dropped.
static bool read_long_number(FileBlocks *in, float *out) {
  char buf[NUMBER_BUFFER];
  int n = 0;
  int c = FileBlocksPeek(in);
  auto take = [&](int ch) {
    if (n < NUMBER_BUFFER - 1) buf[n++] = (char)ch;
    in->p++;
    return FileBlocksPeek(in);
  };
  if (c == '+' || c == '-') c = take(c);
  int digits = 0;
  while (file_is_digit(c)) c = take(c), digits++;
  if (c == '.') {
    c = take(c);
    while (file_is_digit(c)) c = take(c), digits++;
  }
  if (digits == 0) return false;
  if (c == 'e' || c == 'E') {
    c = take(c);
    if (c == '+' || c == '-') c = take(c);
    if (!file_is_digit(c)) return false;
    while (file_is_digit(c)) c = take(c);
  }
  buf[n] = '\0';
  *out = strtof(buf, NULL);
  return true;
}

// Reads one decimal number the way "%f" does, white space (line ends
// included) skipped first. Words such as inf or nan are not numbers.
// Returns false when no number can be read; nothing after that is used.
static bool read_number(FileBlocks *in, float *out) {
  skip_space(in);
  FileBlocksEnsure(in, NUMBER_LOOKAHEAD);
  // The number is scanned where it lies; the zero byte after the block
  // stops the scan at its end.
  const char *s = in->p;
  FileDecimal d;
  const char *q = file_scan_decimal(s, &d);
  if (q - s >= NUMBER_BUFFER || (q == in->end && !in->at_eof)) return read_long_number(in, out);
  // A mark without digits ("1e") makes no number.
  if (q == s || d.mark_without_digits) return false;
  in->p = q;
  *out = file_decimal_value(s, q, &d);
  return true;
}

static void skip_line(FileBlocks *in) {
  for (;;) {
    const char *nl = (const char *)memchr(in->p, '\n', (size_t)(in->end - in->p));
    if (nl) {
      in->p = nl + 1;
      return;
    }
    in->p = in->end;
    if (FileBlocksEnsure(in, 1) == 0) return;
  }
}

// Skips `$` lines where a row may start. Returns false at the end of the
// file; otherwise the first character of the row is the next to read.
static bool skip_comment_lines(FileBlocks *in) {
  int c = FileBlocksPeek(in);
  while (c == '$') {
    skip_line(in);
    c = FileBlocksPeek(in);
  }
  return c != EOF;
}

// The buffers' common room; every buffer has room for at least this many
// samples. 0 when memory ran out.
struct RowRoom {
  size_t room = 0;
  bool make(DataFile *file, int f, size_t limit) {
    if ((size_t)f < room) return true;
    room = DataFileReserveAll(file, (size_t)f + 1, limit);
    return room != 0;
  }
};

// Reads one row into frame f; false when a number cannot be read (the
// row's values read before it are written, but the row does not count).
static bool read_row(DataFile *file, FileBlocks *in, int f) {
  for (int v = 0; v < file->var_count; v++) {
    if (!read_number(in, &file->vars[v]->samples[f])) return false;
  }
  return true;
}

static void read_declared_rows(DataFile *file, FileBlocks *in, RowRoom *room) {
  int f = 0;
  for (; f < file->frames_declared && !file->end_reached; f++) {
    if (!skip_comment_lines(in)) {
      file->end_reached = 1;
      file->frames_read = f;
      break;
    }
    if (!room->make(file, f, (size_t)file->frames_declared)) return;
    if (!read_row(file, in, f)) {
      file->end_reached = 1;
      file->frames_read = f;
    }
    skip_line(in);
  }
  if (!file->end_reached) file->frames_read = file->frames_declared;
}

// Reads the rows beyond the declared count after the declared ones;
// returns the number of rows accepted.
static int read_extra_rows(DataFile *file, FileBlocks *in, RowRoom *room) {
  int extra = 0;
  // After the first unreadable value no further row is accepted, so the
  // rest of the file need not be read.
  if (file->end_reached || !skip_comment_lines(in)) return 0;
  do {
    int f = file->frames_declared + extra;
    if (f == INT_MAX || !room->make(file, f, (size_t)INT_MAX)) return extra;
    if (!read_row(file, in, f)) file->end_reached = 1;
    skip_line(in);
    if (!file->end_reached) extra++;
  } while (!file->end_reached && skip_comment_lines(in));
  return extra;
}

void DataFileReadAsciiRows(DataFile *file, FILE *stream) {
  RowRoom room;
  int declared = file->frames_declared;
  if (file->var_count > 0 && declared > 0) {
    size_t first = DataFileFirstRoom(declared, DataFileBytesLeft(stream) + 1, shortest_row(file->var_count));
    if (first > 0 && (room.room = DataFileReserveAll(file, first, first)) == 0) return;
  }
  FileBlocks *in = FileBlocksCreate(stream);
  if (!in) {
    file->needed_bytes = file->needed_bytes ? file->needed_bytes : sizeof(FileBlocks);
    return;
  }
  read_declared_rows(file, in, &room);
  int extra = file->var_count > 0 && !DataFileOutOfMemory(file) ? read_extra_rows(file, in, &room) : 0;
  if (extra > 0) file->frames_read = file->frames_declared + extra;
  FileBlocksDestroy(in);
}

bool DataFileReadAsciiRowsInPieces(DataFile *, int, long long, long long) { return false; }
