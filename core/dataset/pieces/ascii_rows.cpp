// ASCII rows of a regular file, read in pieces at once. A quick pass
// counts the lines of each piece that can begin a row, which places each
// piece's rows in the result before any number is parsed. Each piece is
// then parsed as if a row began at its first line; the join checks that
// the rows before it really ended there (a row may run over several
// lines), takes the piece from the true start of its first row when it
// is one the piece met, and parses it again from there when it is not.
#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include "layouts/layouts.h"
#include "record/alloc.h"
#include "read/blocks.h"
#include "text/chars.h"
#include "record/columns.h"
#include "pieces/pieces.h"
#include "text/row_numbers.h"
#include "pieces/workers.h"
#include "layouts/shortfalls.h"

#define FILE_ALLOC_MODULE "file"

static const size_t ROW_BLOCK = 64 * 1024;
// The starts of its first rows that a piece remembers, to find the true
// start of its first row among them.
enum { REMEMBERED_STARTS = 16 };

namespace {

struct RowPiece {
  long long start, stop;
  long long lines;  // lines that can begin a row
  long long line_ends;  // all the line ends of the piece
  long long last_line;  // the start of the last of them (-1: none)
  size_t first_row;  // its rows' place in the columns
  size_t room;
  // What the parse found.
  size_t rows;
  bool failed;  // a row could not be read: the data end there
  bool ended;   // the end of the data where a row would begin
  bool overflow;  // more rows than the room and the spill hold (the file changed since the count)
  bool read_error;
  bool no_memory;  // the worker could not have its blocks
  long long exit;  // where the next row begins, at or after `stop`
  long long starts[REMEMBERED_STARTS];
  int start_count;
  void *spill;  // the one row that may begin in the piece beyond its room
  RowShortfalls found;  // its frames by their row in the piece, its places by file offset
};

struct RowPieces {
  DataFile *file;
  int fd;
  long long end;
  DataFilePieces pieces;
  DataFileWorkers *crew;
  RowPiece *p;
  DataFileColumns columns;
};

// A line begins a row unless it is blank or a `$` line.
void count_lines(RowPieces *c, int k) {
  RowPiece &p = c->p[k];
  p.last_line = -1;
  FileBlocks *in = FileBlocksOpenRange(c->fd, p.start, p.stop, ROW_BLOCK);
  if (!in) {
    p.no_memory = true;
    return;
  }
  long long lines = 0, line_ends = 0;
  bool at_start = true;  // in the blanks that begin a line
  long long line_at = p.start;
  while (FileBlocksEnsure(in, 1) > 0) {
    if (at_start) {
      char ch = *in->p;
      if (ch == '\n') {
        in->p++;
        line_ends++;
        line_at = FileBlocksOffset(in);
        continue;
      }
      if (file_is_space((unsigned char)ch)) {
        in->p++;
        continue;
      }
      if (ch != '$' || FileBlocksOffset(in) != line_at) {
        lines++;
        p.last_line = line_at;
      }
      at_start = false;
    }
    const char *nl = (const char *)memchr(in->p, '\n', (size_t)(in->end - in->p));
    if (!nl) {
      in->p = in->end;
      continue;
    }
    in->p = nl + 1;
    line_ends++;
    line_at = FileBlocksOffset(in);
    at_start = true;
  }
  p.lines = lines;
  p.line_ends = line_ends;
  p.read_error = in->failed;
  FileBlocksDestroy(in);
}

void count_task(void *user, int k) { count_lines((RowPieces *)user, k); }

// Whether the line at `at` holds at least `vars` words: a last line with
// fewer can end no row.
bool holds_a_row(RowPieces *c, long long at, int vars) {
  FileBlocks *in = FileBlocksOpenRange(c->fd, at, c->end, ROW_BLOCK);
  if (!in) return true;
  int words = 0;
  bool inside = false;
  int ch;
  while (words < vars && (ch = FileBlocksGet(in)) != EOF && ch != '\n') {
    bool space = file_is_space(ch);
    if (!space && !inside) words++;
    inside = !space;
  }
  FileBlocksDestroy(in);
  return words >= vars;
}

// The next number of a row: most are common ones, parsed where they lie
// well inside the block; any other goes the way of "%f". With Count, the
// line ends before it are added to line_ends (kept in a register: nothing
// takes its address); the first number of a row need not count them.
template <bool Count>
inline bool next_number(FileBlocks *in, float *x, int &line_ends) {
  const char *p = in->p;
  unsigned char c;
  while (RowIsSpace(c = (unsigned char)*p)) {
    if (Count && __builtin_expect(c == '\n', 0)) line_ends++;
    p++;
  }
  if (in->end - p > 64) {
    const char *end = file_parse_common(p, x);
    if (end) {
      in->p = end;
      return true;
    }
  }
  in->p = p;
  int skipped = RowSkipSpace(in);
  if (Count) line_ends += skipped;
  return RowParseNumber(in, x);
}

// Reads one row; returns the numbers read, `vars` when it is whole. The
// line ends after its first number are added to *line_ends.
template <typename Sample>
int read_row(FileBlocks *in, Sample *const *columns, int vars, size_t row, Sample *spill, int *line_ends) {
  auto put = [&](int v, float x) {
    if (spill)
      spill[v] = (Sample)x;
    else
      columns[v][row] = (Sample)x;
  };
  float x;
  int ends = 0;
  if (vars == 0) return 0;
  if (!next_number<false>(in, &x, ends)) return 0;
  put(0, x);
  for (int v = 1; v < vars; v++) {
    if (!next_number<true>(in, &x, ends)) {
      *line_ends = ends;
      return v;
    }
    put(v, x);
  }
  *line_ends = ends;
  return vars;
}

// Parses the rows that begin in piece k from `from` on, into its room.
template <typename Sample>
void parse_rows(RowPieces *c, int k, long long from) {
  RowPiece &p = c->p[k];
  p.rows = 0;
  p.failed = p.ended = p.overflow = false;
  p.start_count = 0;
  p.exit = from;
  p.found = RowShortfalls{};
  FileBlocks *in = FileBlocksOpenRange(c->fd, from, c->end, ROW_BLOCK);
  if (!in) {
    p.no_memory = true;
    return;
  }
  Sample *const *columns = DataFileColumnsOf<Sample>(&c->columns);
  int vars = c->file->var_count;
  for (;;) {
    long long at = FileBlocksOffset(in);
    p.exit = at;
    if (at >= p.stop) break;
    if (p.start_count < REMEMBERED_STARTS) p.starts[p.start_count++] = at;
    if (!RowSkipCommentLines(in)) {
      p.ended = true;
      RowNoteEnd(&p.found, (long long)p.rows, 0, 0, in);
      break;
    }
    if (p.rows > p.room) {
      p.overflow = true;
      break;
    }
    Sample *spill = p.rows == p.room ? (Sample *)p.spill : NULL;
    int line_ends = 0;
    int got = read_row(in, columns, vars, p.first_row + p.rows, spill, &line_ends);
    if (got < vars) {
      RowNoteEnd(&p.found, (long long)p.rows, got, line_ends, in);
      RowSkipLine(in);
      p.failed = true;
      break;
    }
    int rest = RowSkipRest(in);
    if (line_ends | rest) RowNoteRow(&p.found, (long long)p.rows, line_ends, rest, in);
    p.rows++;
  }
  p.read_error = p.read_error || in->failed;
  FileBlocksDestroy(in);
}

template <typename Sample>
void parse_task(void *user, int k) {
  RowPieces *c = (RowPieces *)user;
  parse_rows<Sample>(c, k, c->p[k].start);
}

// Where the rows of the pieces lie; false when they do not fit in the
// rows a result can have.
bool place(RowPieces *c) {
  int vars = c->file->var_count;
  RowPiece &last = c->p[c->pieces.count - 1];
  if (last.last_line >= 0 && !holds_a_row(c, last.last_line, vars)) last.lines--;
  size_t row = 0;
  for (int k = 0; k < c->pieces.count; k++) {
    RowPiece &p = c->p[k];
    // A row takes at least a digit and a blank per number.
    long long most = (p.stop - p.start) / (2 * (long long)vars) + 1;
    p.room = (size_t)(p.lines < most ? p.lines : most);
    p.first_row = row;
    row += p.room;
    if (row >= (size_t)INT_MAX) return false;
  }
  return true;
}

struct Join {
  DataFileSegment *segments;
  size_t count;
  size_t frames;
  bool exact;
  bool failed;
  RowShortfalls found;  // its frames in the result, its places by file offset
};

size_t found_start(const RowPiece &p, long long at) {
  for (int i = 0; i < p.start_count; i++)
    if (p.starts[i] == at) return (size_t)i;
  return (size_t)-1;
}

// Whether a row the piece noted lies before its row `first`: a row that
// did not begin where the piece's parse began it.
bool noted_before(const RowPiece &p, size_t first) {
  for (int kind = 0; kind < ROW_KINDS; kind++)
    if (p.found.counts[kind] > 0 && p.found.first[kind].frame < (long long)first) return true;
  return false;
}

// The piece's notes from its row `first` on, before its rows join the result.
void add_notes(Join *j, const RowPiece &p, size_t first) {
  long long shift = (long long)j->frames - (long long)first;
  for (int kind = 0; kind < ROW_KINDS; kind++) {
    if (p.found.counts[kind] == 0) continue;
    if (j->found.counts[kind] == 0) {
      j->found.first[kind] = p.found.first[kind];
      j->found.first[kind].frame += shift;
    }
    j->found.counts[kind] += p.found.counts[kind];
  }
  if (!p.failed && !p.ended) return;
  j->found.ended = true;
  j->found.end = p.found.end;
  j->found.numbers = p.found.numbers;
  memcpy(j->found.word, p.found.word, sizeof j->found.word);
  j->found.end_place = p.found.end_place;
  j->found.end_place.frame += shift;
}

void add_segments(Join *j, const RowPiece &p, size_t first) {
  if (first != 0 || p.rows != p.room) j->exact = false;
  size_t in_room = p.rows < p.room ? p.rows : p.room;
  if (in_room > first) j->segments[j->count++] = DataFileSegment{(long long)(p.first_row + first), in_room - first, NULL};
  if (p.rows > p.room && first <= p.room) j->segments[j->count++] = DataFileSegment{-1, 1, p.spill};
  j->frames += p.rows - first;
}

// The pieces in file order, each from the true start of its first row.
// False when a piece met more rows than its room (the file changed).
template <typename Sample>
bool join(RowPieces *c, Join *j) {
  long long expected = c->pieces.starts[0];
  j->exact = true;
  for (int k = 0; k < c->pieces.count; k++) {
    RowPiece &p = c->p[k];
    if (expected >= p.stop) {
      // A row that began before ran over the whole piece.
      j->exact = false;
      continue;
    }
    size_t first = found_start(p, expected);
    if (first == (size_t)-1) {
      parse_rows<Sample>(c, k, expected);
      first = 0;
      j->exact = false;
    }
    if (p.overflow) return false;
    if (first > p.rows) first = p.rows;
    if (first > 0 && noted_before(p, first)) {
      parse_rows<Sample>(c, k, expected);
      first = 0;
      j->exact = false;
      if (p.overflow) return false;
    }
    add_notes(j, p, first);
    add_segments(j, p, first);
    expected = p.exit;
    if (p.failed || p.ended) {
      j->failed = p.failed;
      if (k + 1 < c->pieces.count) j->exact = false;
      return true;
    }
  }
  // The rows ended with the file.
  j->found.ended = true;
  j->found.end = ROW_END_CLEAN;
  j->found.end_place = RowPlace{(long long)j->frames, c->end, 0, false, 0, 0};
  return true;
}

// Line ends in the data section before file offset `at`: those of the
// pieces before the one it lies in, counted when they were measured, and
// those of that piece before it, counted now.
long long line_ends_before(const RowPieces *c, long long at) {
  long long n = 0;
  int k = 0;
  for (; k < c->pieces.count && c->pieces.starts[k + 1] <= at; k++) n += c->p[k].line_ends;
  if (k == c->pieces.count) return n;
  FileBlocks *in = FileBlocksOpenRange(c->fd, c->pieces.starts[k], at, ROW_BLOCK);
  if (!in) return n;
  while (FileBlocksEnsure(in, 1) > 0) {
    for (const char *nl = in->p; (nl = (const char *)memchr(nl, '\n', (size_t)(in->end - nl))) != NULL; nl++) n++;
    in->p = in->end;
  }
  FileBlocksDestroy(in);
  return n;
}

int byte_at(const RowPieces *c, long long at) {
  FileBlocks *in = FileBlocksOpenRange(c->fd, at, at + 1, 1);
  int b = in ? FileBlocksPeek(in) : EOF;
  FileBlocksDestroy(in);
  return b;
}

// The place's lines, and its offset in the data section.
void fill_place(const RowPieces *c, RowPlace *p) {
  long long begin = c->pieces.starts[0];
  p->line_at = c->file->header_lines + 1 + line_ends_before(c, p->at);
  p->line_before = p->line_at - (p->at > begin && byte_at(c, p->at - 1) == '\n');
  p->at -= begin;
}

void tell_shortfalls(RowPieces *c, RowShortfalls *found) {
  for (int kind = 0; kind < ROW_KINDS; kind++)
    if (found->counts[kind] > 0) fill_place(c, &found->first[kind]);
  if (found->ended) fill_place(c, &found->end_place);
  DataFileTellRowShortfalls(c->file, found);
}

void release(RowPieces *c) {
  for (int k = 0; c->p && k < c->pieces.count; k++) free(c->p[k].spill);
  free(c->p);
  DataFileColumnsFree(c->file, &c->columns);
  DataFilePiecesFree(&c->pieces);
  DataFileWorkersStop(c->crew);
}

bool any_read_error(const RowPieces *c) {
  for (int k = 0; k < c->pieces.count; k++)
    if (c->p[k].read_error) return true;
  return false;
}

// A worker that could not have its blocks ends the read as out of memory.
bool any_out_of_memory(RowPieces *c) {
  for (int k = 0; k < c->pieces.count; k++) {
    if (c->p[k].no_memory) {
      DataFileNeeds(c->file, FILE_ALLOC_MODULE, __LINE__, ROW_BLOCK);
      return true;
    }
  }
  return false;
}

// After the counts: the columns, the parse and the join. False when the
// section must be read in one pass after all.
template <typename Sample>
bool parse_and_join(RowPieces *c) {
  DataFile *file = c->file;
  int n = c->pieces.count;
  for (int k = 0; k < n; k++) {
    c->p[k].spill = FILE_ALLOC(file, (size_t)file->var_count * sizeof(Sample));
    if (!c->p[k].spill) return true;
  }
  DataFileWorkersRun(c->crew, n, parse_task<Sample>, c);
  Join j = {};
  j.segments = (DataFileSegment *)FILE_ALLOC(file, 2 * (size_t)n * sizeof(DataFileSegment));
  if (!j.segments) return true;
  bool ok = join<Sample>(c, &j);
  if (any_out_of_memory(c)) {
    free(j.segments);
    return true;
  }
  ok = ok && !any_read_error(c);
  if (ok) {
    file->frames_read = (int)j.frames;
    file->end_reached = j.failed || j.frames < (size_t)file->frames_declared;
    // A memory failure here ends the read as out of memory.
    bool gathered = (j.exact && j.frames == c->columns.rows) ||
                    DataFileColumnsGather(file, &c->columns, j.segments, j.count, j.frames) == 0;
    if (gathered) DataFileColumnsDone(file, &c->columns, j.frames);
    if (gathered && DataFileTellsShortfalls(file) && !DataFileOutOfMemory(file)) tell_shortfalls(c, &j.found);
  }
  free(j.segments);
  return ok;
}

// What the record held before: nothing read.
void forget(DataFile *file) {
  file->frames_read = 0;
  file->end_reached = 0;
  for (int i = 0; i < file->var_count; i++) {
    free(file->vars[i]->samples);
    file->vars[i]->samples = NULL;
    file->vars[i]->sample_capacity = 0;
    file->var_data[i] = NULL;
  }
}

}  // namespace

bool DataFileReadAsciiRowsInPieces(DataFile *file, int fd, long long begin, long long end) {
  if (file->var_count <= 0) return false;
  RowPieces c;
  memset(&c, 0, sizeof c);
  c.file = file;
  c.fd = fd;
  c.end = end;
  if (DataFilePiecesCut(file, fd, begin, end, &c.pieces) != 0) return true;
  c.p = (RowPiece *)FILE_ALLOC_ZEROED(file, (size_t)c.pieces.count * sizeof(RowPiece));
  if (!c.p) {
    release(&c);
    return true;
  }
  for (int k = 0; k < c.pieces.count; k++) {
    c.p[k].start = c.pieces.starts[k];
    c.p[k].stop = c.pieces.starts[k + 1];
  }
  int threads = DataFileThreads(file->threads);
  if (threads > 1 && c.pieces.count > 1) c.crew = DataFileWorkersStart(threads < c.pieces.count ? threads : c.pieces.count);
  DataFileWorkersRun(c.crew, c.pieces.count, count_task, &c);
  if (any_out_of_memory(&c)) {
    release(&c);
    return true;
  }
  if (any_read_error(&c) || !place(&c)) {
    release(&c);
    return false;
  }
  size_t rows = c.p[c.pieces.count - 1].first_row + c.p[c.pieces.count - 1].room;
  bool done = true;
  if (DataFileColumnsMake(file, &c.columns, rows) == 0)
    done = c.columns.doubles ? parse_and_join<double>(&c) : parse_and_join<float>(&c);
  if (!done) forget(file);
  release(&c);
  return done;
}
