// Writing a DataFile: a header of keyword lines, plain or scrambled, and
// the samples in one of the four layouts, so that DataFileRead gives the
// same record back.
#include <math.h>
#include <stdarg.h>
#include <stdint.h>
#include <string.h>

#include "datafile_write.h"
#include "read/header.h"
#include "text/column_tokens.h"
#include "text/words.h"

enum { WRITE_LINE_BUFFER = 1100 };

const char *const datafile_layout_names[] = {"ascii-columns", "ascii-rows", "binary-columns", "binary-rows", NULL};

namespace {

// The shortest "%g" text that reads back as the same float.
struct FloatText {
  char text[32];
  explicit FloatText(float x) {
    for (int digits = 6; digits <= 9; digits++) {
      snprintf(text, sizeof text, "%.*g", digits, (double)x);
      if (strtof(text, NULL) == x) return;
    }
  }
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

void write_ascii_sample(FILE *stream, float x) {
  // "nan" would read as 0.0; the column reader takes "NaN".
  fputs(isnan(x) ? "NaN" : FloatText(x).c_str(), stream);
}

void write_ascii_columns(const DataFile *file, FILE *stream) {
  for (int i = 0; i < file->var_count; i++) {
    const FileVariable *v = file->vars[i];
    // "$N" and the like would read as keyword lines; a blank after the
    // dollar keeps such a name a label.
    char label[FILE_NAME_SIZE + 1];
    snprintf(label, sizeof label, "$%s", v->name);
    fputs(TableIndex(label, datafile_keywords) >= 0 ? "$ " : "$", stream);
    fputs(v->name, stream);
    fputc('\n', stream);
    for (int f = 0; f < file->frames_read; f++) {
      write_ascii_sample(stream, v->samples ? v->samples[f] : 0.0f);
      fputc('\n', stream);
    }
  }
}

void write_ascii_rows(const DataFile *file, FILE *stream) {
  for (int f = 0; f < file->frames_read; f++) {
    for (int i = 0; i < file->var_count; i++) {
      const float *s = file->vars[i]->samples;
      if (i) fputc(' ', stream);
      fputs(FloatText(s ? s[f] : 0.0f).c_str(), stream);
    }
    fputc('\n', stream);
  }
}

void put_big_endian(FILE *stream, float x) {
  uint32_t w;
  memcpy(&w, &x, 4);
  unsigned char b[4] = {(unsigned char)(w >> 24), (unsigned char)(w >> 16), (unsigned char)(w >> 8),
                        (unsigned char)w};
  fwrite(b, 1, 4, stream);
}

void write_binary(const DataFile *file, FILE *stream, bool columns) {
  int vars = file->var_count;
  int frames = file->frames_read;
  int outer = columns ? vars : frames;
  int inner = columns ? frames : vars;
  for (int o = 0; o < outer; o++) {
    for (int i = 0; i < inner; i++) {
      int v = columns ? o : i;
      int f = columns ? i : o;
      const float *s = file->vars[v]->samples;
      put_big_endian(stream, s ? s[f] : 0.0f);
    }
  }
}

}  // namespace

// What a layout cannot carry: column labels must be names the label
// reader takes whole, and rows hold decimal numbers only.
int DataFileWriteCheck(const DataFile *file, int layout, int *variable, int *frame) {
  if (layout < DATAFILE_ASCII_COLUMNS || layout > DATAFILE_BINARY_ROWS) return DATAFILE_WRITE_BAD_LAYOUT;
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
    if (layout == DATAFILE_ASCII_ROWS && v->samples) {
      for (int f = 0; f < file->frames_read; f++) {
        *frame = f;
        if (!isfinite(v->samples[f])) return DATAFILE_WRITE_NOT_FINITE;
      }
    }
  }
  return DATAFILE_WRITE_OK;
}

int DataFileWrite(const DataFile *file, FILE *stream, int layout, int scrambled) {
  int variable, frame;
  if (DataFileWriteCheck(file, layout, &variable, &frame) != DATAFILE_WRITE_OK) return -1;
  write_header(file, stream, layout, scrambled != 0);
  switch (layout) {
    case DATAFILE_ASCII_COLUMNS: write_ascii_columns(file, stream); break;
    case DATAFILE_ASCII_ROWS: write_ascii_rows(file, stream); break;
    case DATAFILE_BINARY_COLUMNS: write_binary(file, stream, true); break;
    default: write_binary(file, stream, false); break;
  }
  return ferror(stream) ? -1 : 0;
}
