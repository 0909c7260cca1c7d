// Writing a DataFile: a header of keyword lines, plain or scrambled, and
// the samples in one of the four layouts, so that DataFileRead gives the
// same record back.
#include <errno.h>
#include <math.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

#include "datafile_write.h"
#include "read/header.h"
#include "text/column_tokens.h"
#include "text/float_text.h"
#include "write/sources.h"

enum { WRITE_LINE_BUFFER = 1100 };

const char *const datafile_layout_names[] = {"ascii-columns", "ascii-rows", "binary-columns", "binary-rows", NULL};

namespace {

// A float of the header as the samples are written.
struct FloatText {
  char text[FLOAT_TEXT_SIZE + 1];
  explicit FloatText(float x) { *FloatTextWrite(text, x) = '\0'; }
  const char *c_str() const { return text; }
};

struct HeaderWriter {
  FILE *stream;
  bool scrambled;

  void line(const char *format, ...) __attribute__((format(printf, 2, 3))) {
    char text[WRITE_LINE_BUFFER];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text - 1, format, args);
    va_end(args);
    if (scrambled) {
      DataFileScrambleLine(text);
      // The reader trims white space before it unscrambles; a line whose
      // last scrambled byte reads as white space gets a blank behind it,
      // which the second trim after unscrambling removes.
      size_t n = strlen(text);
      if (n > 0 && strchr(" \t\r\v\f", text[n - 1])) {
        text[n] = (char)(' ' ^ DATAFILE_SCRAMBLE_KEY);
        text[n + 1] = '\0';
      }
    }
    fputs(text, stream);
    fputc('\n', stream);
  }
  void text(const char *keyword, const char *value) {
    if (value) line("%s %s", keyword, value);
  }
};

const char *layout_keywords(int layout) {
  switch (layout) {
    case DATAFILE_ASCII_ROWS: return "$ASCII\n$ROW";
    case DATAFILE_BINARY_COLUMNS: return "$BINARY\n$COLUMN";
    case DATAFILE_BINARY_ROWS: return "$BINARY\n$ROW";
    default: return "$ASCII\n$COLUMN";
  }
}

void write_header(const DataFile *file, FILE *stream, int layout, bool scrambled) {
  HeaderWriter w{stream, scrambled};
  w.line("$BEGIN_HEADER");
  char keywords[32];
  strcpy(keywords, layout_keywords(layout));
  for (char *k = strtok(keywords, "\n"); k; k = strtok(NULL, "\n")) w.line("%s", k);
  w.text("$TITLE", file->title);
  w.text("$WHEN", file->when);
  w.text("$SOURCE", file->source);
  w.text("$MODEL", file->model);
  w.text("$INDIVIDUAL", file->individual);
  w.line("$DT %s", FloatText(file->dt).c_str());
  w.line("$N %d", file->frames_read);
  w.line("$NVAR %d", file->var_count);
  if (file->in_mark) w.line("$IN %d", file->in_mark);
  if (file->out_mark && file->out_mark != file->frames_read) w.line("$OUT %d", file->out_mark);
  for (int i = 0; i < file->var_count; i++) {
    const FileVariable *v = file->vars[i];
    if (v->units[0])
      w.line("$VAR %s %s %s %s", v->name, v->units, FloatText(v->range_min).c_str(),
             FloatText(v->range_max).c_str());
    else
      w.line("$VAR %s", v->name);
  }
  for (int i = 0; i < file->param_count; i++) {
    const FileParam *p = file->params[i];
    w.line("%s %s %s %s", p->is_const ? "$CONST" : "$PARAM", p->name, FloatText(p->value).c_str(), p->units);
  }
  for (int i = 0; i < file->comment_count; i++) w.line("$COMMENT %s", file->comments[i]);
  w.line("$END_HEADER");
}

// The first frame of the column that is not finite, or -1.
template <typename Sample>
long first_not_finite(const Sample *s, size_t frames) {
  for (size_t f = 0; f < frames; f++)
    if (!isfinite((float)s[f])) return (long)f;
  return -1;
}

long first_not_finite(const WriteColumn &c, size_t frames) {
  if (c.floats) return first_not_finite(c.floats, frames);
  if (c.doubles) return first_not_finite(c.doubles, frames);
  return -1;
}

int layout_of(const DataFileWriteOptions *options) { return options ? options->layout : DATAFILE_ASCII_COLUMNS; }

}  // namespace

// What a layout cannot carry: column labels must be names the label
// reader takes whole, and rows hold decimal numbers only.
int DataFileWriteCheck(const DataFile *file, const DataFileWriteOptions *options, int *variable, int *frame) {
  int layout = layout_of(options);
  if (layout < DATAFILE_ASCII_COLUMNS || layout > DATAFILE_BINARY_ROWS) return DATAFILE_WRITE_BAD_LAYOUT;
  size_t frames = file->frames_read > 0 ? (size_t)file->frames_read : 0;
  for (int i = 0; i < file->var_count; i++) {
    const FileVariable *v = file->vars[i];
    *variable = i;
    if (!v->name[0] || strpbrk(v->name, " \t\r\n\v\f")) return DATAFILE_WRITE_NOT_A_WORD;
    if (layout == DATAFILE_ASCII_COLUMNS && IdentifierLength(v->name) != (int)strlen(v->name))
      return DATAFILE_WRITE_NOT_A_LABEL;
    // Other programs that read these files take labels regardless of case:
    // two names that differ only in case would read back there as one.
    if (layout == DATAFILE_ASCII_COLUMNS && HT_hashtable_lookup(file->var_index, v->key) != v)
      return DATAFILE_WRITE_CASE_TWIN;
    if (layout == DATAFILE_ASCII_ROWS) {
      long f = first_not_finite(WriteColumnOf(file, options, i), frames);
      if (f >= 0) {
        *frame = (int)f;
        return DATAFILE_WRITE_NOT_FINITE;
      }
    }
  }
  return DATAFILE_WRITE_OK;
}

int DataFileWrite(const DataFile *file, FILE *stream, const DataFileWriteOptions *options) {
  int variable, frame;
  if (DataFileWriteCheck(file, options, &variable, &frame) != DATAFILE_WRITE_OK) {
    errno = EINVAL;
    return -1;
  }
  int layout = layout_of(options);
  WriteColumn *columns = (WriteColumn *)malloc(((size_t)file->var_count + 1) * sizeof(WriteColumn));
  if (!columns) {
    errno = ENOMEM;
    return -1;
  }
  for (int i = 0; i < file->var_count; i++) columns[i] = WriteColumnOf(file, options, i);
  WriteJob job = {file, columns, file->frames_read > 0 ? (size_t)file->frames_read : 0, file->var_count,
                  options ? options->threads : 0};
  write_header(file, stream, layout, options && options->scrambled);
  int r;
  switch (layout) {
    case DATAFILE_ASCII_COLUMNS: r = WriteAsciiColumns(&job, stream); break;
    case DATAFILE_ASCII_ROWS: r = WriteAsciiRows(&job, stream); break;
    case DATAFILE_BINARY_COLUMNS: r = WriteBinary(&job, stream, true); break;
    default: r = WriteBinary(&job, stream, false); break;
  }
  int e = errno;
  free(columns);
  if (r == 0 && ferror(stream)) r = -1;
  if (r != 0) errno = e ? e : EIO;
  return r;
}
