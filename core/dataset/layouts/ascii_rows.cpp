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
#include "layouts/shortfalls.h"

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

// What the reading of the rows met that a caller is told of, with the lines
// of the places it names (the blocks count lines only for such a caller).
struct RowNotes {
  RowShortfalls found = {};
  bool wanted = false;
  int header_lines = 0;

  void fill(RowPlace *p, const FileBlocks *in) const {
    if (!p) return;
    p->line_at = header_lines + 1 + FileBlocksLineEnds(in);
    p->line_before = p->line_at - (FileBlocksByteBefore(in) == '\n');
  }
};

// Reads one row into frame f; returns the numbers read, all of the
// variables' when the row is whole (the row's values read before a number
// that cannot be read are written, but the row does not count). The line
// ends after its first number are added to *line_ends.
static int read_row(DataFile *file, FileBlocks *in, int f, int *line_ends) {
  int before = 0;
  for (int v = 0; v < file->var_count; v++) {
    if (!RowReadNumber(in, &file->vars[v]->samples[f], v ? *line_ends : before)) return v;
  }
  return file->var_count;
}

// Reads the row of frame f and the rest of its line; false when a number
// cannot be read, which ends the rows.
static bool read_frame(DataFile *file, FileBlocks *in, int f, RowNotes *notes) {
  int line_ends = 0;
  int got = read_row(file, in, f, &line_ends);
  if (got < file->var_count) {
    if (notes->wanted) notes->fill(RowNoteEnd(&notes->found, f, got, line_ends, in), in);
    RowSkipLine(in);
    return false;
  }
  int rest = RowSkipRest(in);
  if ((line_ends | rest) && notes->wanted) notes->fill(RowNoteRow(&notes->found, f, line_ends, rest, in), in);
  return true;
}

// Where a row should begin, the file ended.
static void note_clean_end(FileBlocks *in, int f, RowNotes *notes) {
  if (notes->wanted) notes->fill(RowNoteEnd(&notes->found, f, 0, 0, in), in);
}

static void read_declared_rows(DataFile *file, FileBlocks *in, RowRoom *room, RowNotes *notes) {
  int f = 0;
  for (; f < file->frames_declared && !file->end_reached; f++) {
    if (!RowSkipCommentLines(in)) {
      note_clean_end(in, f, notes);
      file->end_reached = 1;
      file->frames_read = f;
      break;
    }
    if (!room->make(file, f, (size_t)file->frames_declared)) return;
    if (!read_frame(file, in, f, notes)) {
      file->end_reached = 1;
      file->frames_read = f;
    }
  }
  if (!file->end_reached) file->frames_read = file->frames_declared;
}

// Reads the rows beyond the declared count after the declared ones;
// returns the number of rows accepted.
static int read_extra_rows(DataFile *file, FileBlocks *in, RowRoom *room, RowNotes *notes) {
  int extra = 0;
  // After the first unreadable value no further row is accepted, so the
  // rest of the file need not be read.
  if (file->end_reached) return 0;
  if (!RowSkipCommentLines(in)) {
    note_clean_end(in, file->frames_declared, notes);
    return 0;
  }
  do {
    int f = file->frames_declared + extra;
    if (f == INT_MAX || !room->make(file, f, (size_t)INT_MAX)) return extra;
    if (!read_frame(file, in, f, notes)) file->end_reached = 1;
    if (!file->end_reached) extra++;
    if (!file->end_reached && !RowSkipCommentLines(in)) {
      note_clean_end(in, f + 1, notes);
      break;
    }
  } while (!file->end_reached);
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
  RowNotes notes;
  notes.wanted = DataFileTellsShortfalls(file) && file->var_count > 0;
  notes.header_lines = file->header_lines;
  in->counts_lines = notes.wanted;
  read_declared_rows(file, in, &room, &notes);
  int extra = file->var_count > 0 && !DataFileOutOfMemory(file) ? read_extra_rows(file, in, &room, &notes) : 0;
  if (extra > 0) file->frames_read = file->frames_declared + extra;
  FileBlocksDestroy(in);
  if (notes.wanted && !DataFileOutOfMemory(file)) DataFileTellRowShortfalls(file, &notes.found);
}
