#pragma once
// What a data section promised and did not give, told to a caller's
// reporter once the data are read (DATAFILE_SHORTFALL, datafile_report.h):
// fewer frames than `$N` in ASCII rows and in the binary layouts, and in
// ASCII rows a line that goes on after a frame's numbers, a frame that takes
// numbers from later lines, and a number that cannot be read. The readers
// note each case where they meet it, at no cost to a row that is whole;
// the texts, with the lines they name, are made only for a caller that
// takes them. The samples and the record are the same either way.
#include "datafile.h"
#include "read/blocks.h"

// A place in an ASCII row data section that a text names.
typedef struct RowPlace {
  long long frame;  // from 0; in a piece, the row within the piece until the pieces are joined
  long long at;     // offset in the data section (in a piece, in the file until the join): after
                    // the frame and the rest of its line, or where the reading of rows stopped
  int line_ends;    // line ends between the frame's first number and `at`
  bool rest;        // the frame's last line held more after its numbers
  // The lines (from 1, in the file) of the byte at `at` and of the byte
  // before it, filled in once the place is to be told.
  long long line_at;
  long long line_before;
} RowPlace;

enum { ROW_LONG, ROW_SPILL, ROW_KINDS };            // a line that goes on; a frame over several lines
enum { ROW_END_CLEAN, ROW_END_CUT, ROW_END_WORD };  // the file ended between frames, within one; no number
enum { ROW_WORD_SHOWN = 20 };                       // characters of the text that is no number, shown

typedef struct RowShortfalls {
  long long counts[ROW_KINDS];
  RowPlace first[ROW_KINDS];  // the first frame of each kind
  int end;                    // how the reading of rows stopped, when it did
  bool ended;
  RowPlace end_place;
  int numbers;  // the numbers read of the frame that ended them
  char word[ROW_WORD_SHOWN + 4];
} RowShortfalls;

// Whether the read tells its shortfalls: only a caller's reporter hears them.
inline bool DataFileTellsShortfalls(const DataFile *file) { return file->reporter.report != NULL; }

// A row read whole, whose numbers spread over `line_ends` line ends, and
// whose line went on (ROW_REST_TEXT) or not; in is after its line. Returns
// the place to fill in with its lines when it is the first of its kind,
// else none.
inline RowPlace *RowNoteRow(RowShortfalls *s, long long frame, int line_ends, int rest, const FileBlocks *in) {
  int kind = line_ends > 0 ? ROW_SPILL : ROW_LONG;
  if (s->counts[kind]++ > 0) return NULL;
  RowPlace *p = &s->first[kind];
  p->frame = frame;
  p->at = FileBlocksOffset(in);
  p->line_ends = line_ends;
  p->rest = rest != 0;
  return p;
}

// The reading of rows stopped in frame `frame` after `numbers` numbers, with
// `line_ends` line ends after its first one; in is where the next number
// should have begun. Returns the place to fill in with its lines.
RowPlace *RowNoteEnd(RowShortfalls *s, long long frame, int numbers, int line_ends, FileBlocks *in);

// The texts of an ASCII row read, its places filled in with their lines.
void DataFileTellRowShortfalls(DataFile *file, const RowShortfalls *s);
// The text of a binary read of fewer frames than declared, from the file
// offsets where its data section begins and ends.
void DataFileTellBinaryShortfall(DataFile *file, long long begin, long long end);
