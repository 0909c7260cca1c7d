// ASCII row data: one line per frame, one number per declared variable.
// Rows beyond the declared frame count follow the declared ones in the
// same buffers, which grow as rows arrive (record/samples.h).
#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include "layouts/layouts.h"
#include "text/chars.h"
#include "read/blocks.h"
#include "text/number.h"
#include "text/row_numbers.h"
#include "record/alloc.h"
#include "record/samples.h"

// The fewest bytes a row of `vars` numbers takes: a digit and a separator
// for each.
static long long shortest_row(int vars) { return 2 * (long long)vars; }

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
    if (!RowReadNumber(in, &file->vars[v]->samples[f])) return false;
  }
  return true;
}

static void read_declared_rows(DataFile *file, FileBlocks *in, RowRoom *room) {
  int f = 0;
  for (; f < file->frames_declared && !file->end_reached; f++) {
    if (!RowSkipCommentLines(in)) {
      file->end_reached = 1;
      file->frames_read = f;
      break;
    }
    if (!room->make(file, f, (size_t)file->frames_declared)) return;
    if (!read_row(file, in, f)) {
      file->end_reached = 1;
      file->frames_read = f;
    }
    RowSkipLine(in);
  }
  if (!file->end_reached) file->frames_read = file->frames_declared;
}

// Reads the rows beyond the declared count after the declared ones;
// returns the number of rows accepted.
static int read_extra_rows(DataFile *file, FileBlocks *in, RowRoom *room) {
  int extra = 0;
  // After the first unreadable value no further row is accepted, so the
  // rest of the file need not be read.
  if (file->end_reached || !RowSkipCommentLines(in)) return 0;
  do {
    int f = file->frames_declared + extra;
    if (f == INT_MAX || !room->make(file, f, (size_t)INT_MAX)) return extra;
    if (!read_row(file, in, f)) file->end_reached = 1;
    RowSkipLine(in);
    if (!file->end_reached) extra++;
  } while (!file->end_reached && RowSkipCommentLines(in));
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
