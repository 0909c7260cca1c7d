// ASCII row data: one line per frame, one number per declared variable.
// Rows beyond the declared frame count are gathered and merged once.
#include <stdlib.h>
#include <string.h>

#include "datafile_layouts.h"
#include "file_chars.h"
#include "file_blocks.h"
#include "file_number.h"
#include "zk_alloc.h"

#define ZK_MODULE "file"

enum { EXTRA_ROW_STEP = 100, NUMBER_BUFFER = 512, NUMBER_LOOKAHEAD = 2 * NUMBER_BUFFER };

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

static void read_declared_rows(DataFile *file, FileBlocks *in) {
  int f = 0;
  for (; f < file->frames_declared && !file->end_reached; f++) {
    if (!skip_comment_lines(in)) {
      file->end_reached = 1;
      file->frames_read = f;
      break;
    }
    for (int v = 0; v < file->var_count && !file->end_reached; v++) {
      float *samples = file->vars[v]->samples;
      float value;
      if (!read_number(in, &value)) {
        file->end_reached = 1;
        file->frames_read = f;
      } else if (samples) {
        samples[f] = value;
      }
    }
    skip_line(in);
  }
  if (!file->end_reached) file->frames_read = file->frames_declared;
}

// Reads the rows beyond the declared count into a table of rows; returns
// the number of rows accepted.
static int read_extra_rows(DataFile *file, FileBlocks *in, float **table) {
  int vars = file->var_count;
  int extra = 0;
  // After the first unreadable value no further row is accepted, so the
  // rest of the file need not be read.
  if (file->end_reached || !skip_comment_lines(in)) return 0;
  do {
    if (extra % EXTRA_ROW_STEP == 0) {
      size_t rows = (size_t)extra + EXTRA_ROW_STEP;
      *table = (float *)(*table ? ZK_REALLOC(*table, rows * (size_t)vars * sizeof(float))
                                : ZK_ALLOC(rows * (size_t)vars * sizeof(float)));
    }
    float *row = *table ? *table + (size_t)extra * (size_t)vars : NULL;
    for (int v = 0; v < vars; v++) {
      if (!read_number(in, &row[v])) file->end_reached = 1;
    }
    skip_line(in);
    if (!file->end_reached) extra++;
  } while (!file->end_reached && skip_comment_lines(in));
  return extra;
}

// Gives every variable a buffer of exactly `frames_read` samples: the
// declared rows that were read, then the extra rows.
static void merge_rows(DataFile *file, const float *table, int extra) {
  int frames = file->frames_read;
  int kept = frames < file->frames_declared ? frames : file->frames_declared;
  for (int v = 0; v < file->var_count; v++) {
    FileVariable *var = file->vars[v];
    if (!var->samples) continue;
    float *buffer = (float *)ZK_ALLOC((size_t)frames * sizeof(float));
    if (kept > 0) memcpy(buffer, var->samples, (size_t)kept * sizeof(float));
    for (int e = 0; e < extra; e++) buffer[kept + e] = table[(size_t)e * (size_t)file->var_count + (size_t)v];
    ZK_FREE(var->samples);
    var->samples = buffer;
    file->var_data[v] = buffer;
  }
}

void DataFileReadAsciiRows(DataFile *file, FILE *stream) {
  FileBlocks *in = FileBlocksCreate(stream);
  read_declared_rows(file, in);
  float *table = NULL;
  int extra = file->var_count > 0 ? read_extra_rows(file, in, &table) : 0;
  if (extra > 0) file->frames_read = file->frames_declared + extra;
  if (file->frames_read != file->frames_declared) merge_rows(file, table, extra);
  if (table) ZK_FREE(table);
  FileBlocksDestroy(in);
}
