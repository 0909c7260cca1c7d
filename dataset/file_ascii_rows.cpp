// ASCII row data: one line per frame, one number per declared variable.
// Rows beyond the declared frame count are gathered and merged once.
#include <stdlib.h>
#include <string.h>

#include "datafile_layouts.h"
#include "file_chars.h"
#include "zk_alloc.h"

#define ZK_MODULE "file"

enum { EXTRA_ROW_STEP = 100, NUMBER_BUFFER = 512 };


// Reads one decimal number the way "%f" does, white space (line ends
// included) skipped first. Words such as inf or nan are not numbers.
// Returns false when no number can be read.
static bool read_number(FILE *stream, float *out) {
  char buf[NUMBER_BUFFER];
  int n = 0;
  int c;
  while (file_is_space(c = file_read_char(stream))) {
  }
  auto take = [&](int ch) {
    if (n < NUMBER_BUFFER - 1) buf[n++] = (char)ch;
    return file_read_char(stream);
  };
  if (c == '+' || c == '-') c = take(c);
  int digits = 0;
  while (file_is_digit(c)) c = take(c), digits++;
  if (c == '.') {
    c = take(c);
    while (file_is_digit(c)) c = take(c), digits++;
  }
  if (digits == 0) {
    if (c != EOF) ungetc(c, stream);
    return false;
  }
  if (c == 'e' || c == 'E') {
    // An exponent mark must be followed by digits; "1e" is no number.
    c = take(c);
    if (c == '+' || c == '-') c = take(c);
    if (!file_is_digit(c)) {
      if (c != EOF) ungetc(c, stream);
      return false;
    }
    while (file_is_digit(c)) c = take(c);
  }
  if (c != EOF) ungetc(c, stream);
  buf[n] = '\0';
  *out = strtof(buf, NULL);
  return true;
}

static void skip_line(FILE *stream) {
  int c;
  while ((c = file_read_char(stream)) != EOF && c != '\n') {
  }
}

// Skips `$` lines where a row may start. Returns false at the end of the
// file; otherwise the first character of the row is pushed back.
static bool skip_comment_lines(FILE *stream) {
  int c = file_read_char(stream);
  while (c == '$') {
    skip_line(stream);
    c = file_read_char(stream);
  }
  if (c == EOF) return false;
  ungetc(c, stream);
  return true;
}

static void read_declared_rows(DataFile *file, FILE *stream) {
  int f = 0;
  for (; f < file->frames_declared && !file->end_reached; f++) {
    if (!skip_comment_lines(stream)) {
      file->end_reached = 1;
      file->frames_read = f;
      break;
    }
    for (int v = 0; v < file->var_count && !file->end_reached; v++) {
      float *samples = file->vars[v]->samples;
      float value;
      if (!read_number(stream, &value)) {
        file->end_reached = 1;
        file->frames_read = f;
      } else if (samples) {
        samples[f] = value;
      }
    }
    skip_line(stream);
  }
  if (!file->end_reached) file->frames_read = file->frames_declared;
}

// Reads the rows beyond the declared count into a table of rows; returns
// the number of rows accepted.
static int read_extra_rows(DataFile *file, FILE *stream, float **table) {
  int vars = file->var_count;
  int extra = 0;
  if (!skip_comment_lines(stream)) return 0;
  do {
    if (extra % EXTRA_ROW_STEP == 0) {
      size_t rows = (size_t)extra + EXTRA_ROW_STEP;
      *table = (float *)(*table ? ZK_REALLOC(*table, rows * (size_t)vars * sizeof(float))
                                : ZK_ALLOC(rows * (size_t)vars * sizeof(float)));
    }
    float *row = *table ? *table + (size_t)extra * (size_t)vars : NULL;
    for (int v = 0; v < vars; v++) {
      if (!read_number(stream, &row[v])) file->end_reached = 1;
    }
    skip_line(stream);
    if (!file->end_reached) extra++;
  } while (skip_comment_lines(stream));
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
  read_declared_rows(file, stream);
  float *table = NULL;
  int extra = file->var_count > 0 ? read_extra_rows(file, stream, &table) : 0;
  if (extra > 0) file->frames_read = file->frames_declared + extra;
  if (file->frames_read != file->frames_declared) merge_rows(file, table, extra);
  if (table) ZK_FREE(table);
}
