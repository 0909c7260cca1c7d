// ASCII column data of a regular file, read in pieces at once. A first
// pass over every piece counts the data tokens between its `$` lines;
// the lines are then applied in file order, which tells every run of data
// its variable and its first position, and the size of the result. The
// second pass parses every piece straight into its places, and the join
// replays each piece's messages in file order, so that samples, repairs
// and messages are those of a reading in one pass.
#include <stdlib.h>
#include <string.h>

#include "layouts/layouts.h"
#include "record/alloc.h"
#include "read/blocks.h"
#include "layouts/column_labels.h"
#include "layouts/column_messages.h"
#include "pieces/column_scan.h"
#include "text/column_tokens.h"
#include "record/columns.h"
#include "pieces/piece_log.h"
#include "pieces/pieces.h"
#include "pieces/workers.h"

#define FILE_ALLOC_MODULE "file"

static const size_t PARSE_BLOCK = 64 * 1024;

namespace {

// The data between two `$` lines: where its samples go.
struct ColumnRun {
  int var;       // -1: no variable selected
  size_t start;  // the variable's first position for this run
  size_t room;   // how many of the run's samples are stored; the rest are extra
};

struct ColumnPieces {
  DataFile *file;
  int fd;
  DataFilePieces pieces;
  DataFileWorkers *crew;
  ColumnScan *scans;
  size_t *first_line;  // of each piece, in the numbering of the whole section
  ColumnLineKind *kinds;
  ColumnRun *runs;  // first_line[k] + k is the first of piece k
  PieceLog *logs;
  bool *read_errors;
  DataFileColumns columns;
  size_t frames;
};

void scan_task(void *user, int k) {
  ColumnPieces *c = (ColumnPieces *)user;
  ColumnScanPiece(&c->scans[k], c->fd, c->pieces.starts[k], c->pieces.starts[k + 1]);
}

// A worker's sink: each value goes to the next place of its run.
template <typename Sample>
struct PieceSink {
  const ColumnRun *runs;
  size_t run_count;
  Sample *const *columns;
  PieceLog *log;
  long long line;  // the next `$` line, in the section's numbering
  size_t run = 0;
  Sample *to = NULL;
  size_t room = 0;
  int var = -1;

  void begin(size_t r) {
    run = r;
    room = 0;
    var = -1;
    if (r >= run_count) return;
    var = runs[r].var;
    room = runs[r].room;
    to = room ? columns[var] + runs[r].start : NULL;
  }
  bool failed() const { return log->failed; }
  void value(float v) {
    if (room) {
      *to++ = (Sample)v;
      room--;
      return;
    }
    PieceLogAdd(log, var < 0 ? PIECE_LOG_NO_LABEL : PIECE_LOG_EXTRA, var);
  }
  void word(const char *b, const char *e) {
    float v;
    ColumnTokenValue(b, e, &v);
    value(v);
  }
  void too_big() { PieceLogAdd(log, PIECE_LOG_TOO_BIG, 0); }
  // Its own messages, the characters beyond the buffer among them, are
  // the line's: the join writes them where the line lies.
  void comment_too_long() {}
  void dollar_line(const char *) {
    PieceLogAdd(log, PIECE_LOG_LINE, line++);
    begin(run + 1);
  }
  void ended(bool) {}
};

template <typename Sample>
void parse_task(void *user, int k) {
  ColumnPieces *c = (ColumnPieces *)user;
  const ColumnScan &scan = c->scans[k];
  FileBlocks *in = FileBlocksOpenRange(c->fd, c->pieces.starts[k], c->pieces.starts[k + 1], PARSE_BLOCK);
  if (!in) {
    c->logs[k].failed = true;
    return;
  }
  PieceSink<Sample> sink{c->runs + c->first_line[k] + (size_t)k, (size_t)scan.line_count + 1,
                         DataFileColumnsOf<Sample>(&c->columns), &c->logs[k], (long long)c->first_line[k]};
  sink.begin(0);
  ColumnTokensRead(in, sink);
  c->read_errors[k] = in->failed;
  FileBlocksDestroy(in);
}

const char *line_text(const ColumnPieces *c, int k, int i) {
  return c->scans[k].arena + c->scans[k].lines[i].text;
}

// The lines in file order: each selects, creates or reports, and each run
// of data learns its variable and its first position.
bool plan(ColumnPieces *c) {
  DataFile *file = c->file;
  ColumnLabels labels = ColumnLabelsStart(file);
  size_t lines = 0;
  for (int k = 0; k < c->pieces.count; k++) lines += (size_t)c->scans[k].line_count;
  c->first_line = (size_t *)FILE_ALLOC(file, ((size_t)c->pieces.count + 1) * sizeof(size_t));
  c->kinds = (ColumnLineKind *)FILE_ALLOC(file, (lines + 1) * sizeof(ColumnLineKind));
  c->runs = (ColumnRun *)FILE_ALLOC(file, (lines + (size_t)c->pieces.count) * sizeof(ColumnRun));
  if (!c->first_line || !c->kinds || !c->runs) return false;
  size_t g = 0, r = 0;
  size_t declared = (size_t)file->frames_declared;
  for (int k = 0; k < c->pieces.count; k++) {
    const ColumnScan &scan = c->scans[k];
    c->first_line[k] = g;
    for (int i = 0; i <= scan.line_count; i++) {
      ColumnRun run{labels.current, 0, 0};
      if (run.var >= 0) {
        FileVariable *v = file->vars[run.var];
        run.start = (size_t)v->point_count;
        size_t left = declared - run.start;
        run.room = (unsigned long long)scan.counts[i] < left ? (size_t)scan.counts[i] : left;
        v->point_count += (int)run.room;
      }
      c->runs[r++] = run;
      if (i == scan.line_count) break;
      c->kinds[g++] = ColumnLabelsApply(&labels, line_text(c, k, i));
      if (labels.failed) return false;
    }
  }
  c->first_line[c->pieces.count] = g;
  int frames = 0;
  for (int i = 0; i < file->var_count; i++)
    if (file->vars[i]->point_count > frames) frames = file->vars[i]->point_count;
  c->frames = (size_t)frames;
  return true;
}

// The `$` line g of the section, as the one pass reports it.
void report_line(ColumnPieces *c, size_t g) {
  int k = 0;
  while (k + 1 < c->pieces.count && c->first_line[k + 1] <= g) k++;
  const ColumnScanLine &line = c->scans[k].lines[g - c->first_line[k]];
  for (long long n = 0; n < line.dropped; n++) ColumnReportCommentTooLong(c->file);
  ColumnLabelsReport(c->file, c->kinds[g], line_text(c, k, (int)(g - c->first_line[k])));
}

void replay(ColumnPieces *c, const PieceLog &log) {
  DataFile *file = c->file;
  for (size_t e = 0; e < log.count; e++) {
    const PieceLogEntry &entry = log.entries[e];
    for (long long n = 0; n < entry.count; n++) {
      switch (entry.kind) {
        case PIECE_LOG_NO_LABEL: ColumnReportNoLabel(file); break;
        case PIECE_LOG_EXTRA: ColumnReportExtraPoint(file, file->vars[entry.arg]->name); break;
        case PIECE_LOG_TOO_BIG: ColumnReportNumberTooBig(file); break;
        default:
          if ((size_t)entry.arg < c->first_line[c->pieces.count]) report_line(c, (size_t)entry.arg);
          break;
      }
    }
  }
}

// Every variable filled to the frames read, as the one pass repairs it.
template <typename Sample>
void fill_short(ColumnPieces *c) {
  DataFile *file = c->file;
  Sample **columns = DataFileColumnsOf<Sample>(&c->columns);
  size_t frames = c->frames;
  for (int i = 0; i < file->var_count; i++) {
    FileVariable *var = file->vars[i];
    size_t p = (size_t)var->point_count;
    if (p == 0) {
      ColumnReportNoPoints(file, var->name);
      memset(columns[i], 0, frames * sizeof(Sample));
    } else if (p < frames) {
      ColumnReportNotEnoughPoints(file, var->name);
      Sample last = columns[i][p - 1];
      for (size_t f = p; f < frames; f++) columns[i][f] = last;
    }
    var->point_count = (int)frames;
  }
}

template <typename Sample>
bool parse_and_join(ColumnPieces *c) {
  DataFile *file = c->file;
  DataFileWorkersRun(c->crew, c->pieces.count, parse_task<Sample>, c);
  for (int k = 0; k < c->pieces.count; k++) {
    if (c->logs[k].failed) {
      DataFileNeeds(file, FILE_ALLOC_MODULE, __LINE__, PARSE_BLOCK);
      return false;
    }
  }
  bool read_error = false;
  for (int k = 0; k < c->pieces.count; k++) {
    replay(c, c->logs[k]);
    read_error = read_error || c->read_errors[k];
  }
  const ColumnScan &last = c->scans[c->pieces.count - 1];
  if (last.cut)
    for (long long n = 0; n < last.cut_dropped; n++) ColumnReportCommentTooLong(file);
  if (read_error) ColumnReportReadError(file, last.cut);
  file->frames_read = (int)c->frames;
  if (c->frames == 0) {
    ColumnReportNoData(file);
    return true;
  }
  fill_short<Sample>(c);
  return true;
}

void release(ColumnPieces *c) {
  for (int k = 0; c->scans && k < c->pieces.count; k++) ColumnScanFree(&c->scans[k]);
  for (int k = 0; c->logs && k < c->pieces.count; k++) PieceLogFree(&c->logs[k]);
  free(c->scans);
  free(c->logs);
  free(c->read_errors);
  free(c->first_line);
  free(c->kinds);
  free(c->runs);
  DataFileColumnsFree(c->file, &c->columns);
  DataFilePiecesFree(&c->pieces);
  DataFileWorkersStop(c->crew);
}

// The scans; false when the section is better read in one pass (a piece
// too irregular, a read error), or when memory ran out.
bool scan(ColumnPieces *c, bool *one_pass) {
  DataFile *file = c->file;
  int n = c->pieces.count;
  c->scans = (ColumnScan *)FILE_ALLOC_ZEROED(file, (size_t)n * sizeof(ColumnScan));
  c->logs = (PieceLog *)FILE_ALLOC_ZEROED(file, (size_t)n * sizeof(PieceLog));
  c->read_errors = (bool *)FILE_ALLOC_ZEROED(file, (size_t)n);
  if (!c->scans || !c->logs || !c->read_errors) return false;
  int threads = DataFileThreads(file->threads);
  if (threads > 1 && n > 1) c->crew = DataFileWorkersStart(threads < n ? threads : n);
  DataFileWorkersRun(c->crew, n, scan_task, c);
  for (int k = 0; k < n; k++) {
    const ColumnScan &s = c->scans[k];
    if (s.too_irregular || s.read_error) {
      *one_pass = true;
      return false;
    }
    if (s.failed_bytes) {
      DataFileNeeds(file, FILE_ALLOC_MODULE, __LINE__, s.failed_bytes);
      return false;
    }
  }
  return true;
}

}  // namespace

bool DataFileReadAsciiColumnsInPieces(DataFile *file, int fd, long long begin, long long end) {
  if (file->frames_declared <= 0) return false;
  ColumnPieces c;
  memset(&c, 0, sizeof c);
  c.file = file;
  c.fd = fd;
  if (DataFilePiecesCut(file, fd, begin, end, &c.pieces) != 0) return true;
  bool one_pass = false;
  if (!scan(&c, &one_pass)) {
    release(&c);
    return !one_pass;
  }
  for (int i = 0; i < file->var_count; i++) file->vars[i]->point_count = 0;
  file->frames_read = 0;
  bool ok = plan(&c) && DataFileColumnsMake(file, &c.columns, c.frames) == 0;
  if (ok) ok = c.columns.doubles ? parse_and_join<double>(&c) : parse_and_join<float>(&c);
  if (ok) DataFileColumnsDone(file, &c.columns, c.frames);
  release(&c);
  return true;
}
