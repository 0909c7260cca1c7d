// Writing a DataFile: a header of keyword lines, plain or scrambled, and
// the samples in one of the four layouts, so that DataFileRead gives the
// same record back.
#include <errno.h>
#include <math.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Whether any of the n floats is an infinity or a not-a-number: all bits
// of the exponent set.
bool any_not_finite(const float *s, size_t n) {
  size_t f = 0;
  uint32_t any = 0;
#if defined(__SSE2__)
  const __m128i exponent = _mm_set1_epi32(0x7f800000);
  __m128i seen = _mm_setzero_si128();
  for (; f + 4 <= n; f += 4) {
    __m128i w = _mm_and_si128(_mm_loadu_si128((const __m128i *)(s + f)), exponent);
    seen = _mm_or_si128(seen, _mm_cmpeq_epi32(w, exponent));
  }
  any = (uint32_t)_mm_movemask_epi8(seen);
#endif
  for (; f < n; f++) {
    uint32_t w;
    memcpy(&w, &s[f], 4);
    any |= (w & 0x7f800000u) == 0x7f800000u;
  }
  return any != 0;
}

// Whether any of the n doubles narrows to a float that is not finite: a
// not-a-number, or a magnitude from halfway between FLT_MAX and 2^128 on.
bool any_not_finite(const double *s, size_t n) {
  const double limit = 0x1.ffffffp+127;
  size_t f = 0;
  bool any = false;
#if defined(__SSE2__)
  const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
  const __m128d bound = _mm_set1_pd(limit);
  __m128d seen = _mm_setzero_pd();
  for (; f + 2 <= n; f += 2)
    seen = _mm_or_pd(seen, _mm_cmpnlt_pd(_mm_and_pd(_mm_loadu_pd(s + f), magnitude), bound));
  any = _mm_movemask_pd(seen) != 0;
#endif
  for (; f < n; f++) any |= !(fabs(s[f]) < limit);
  return any;
}

// The first frame of the column that is not finite once narrowed, or -1;
// looked for a block at a time, each block at the speed of memory.
template <typename Sample>
long first_not_finite(const Sample *s, size_t frames) {
  enum { BLOCK = 4096 };
  for (size_t first = 0; first < frames; first += BLOCK) {
    size_t n = frames - first < (size_t)BLOCK ? frames - first : (size_t)BLOCK;
    if (!any_not_finite(s + first, n)) continue;
    for (size_t f = first; f < first + n; f++)
      if (!isfinite((float)s[f])) return (long)f;
  }
  return -1;
}

long first_not_finite(const WriteColumn &c, size_t frames) {
  if (c.floats) return first_not_finite(c.floats, frames);
  if (c.doubles) return first_not_finite(c.doubles, frames);
  return -1;
}

int layout_of(const DataFileWriteOptions *options) { return options ? options->layout : DATAFILE_ASCII_COLUMNS; }

bool by_rows(const DataFileWriteOptions *options) { return options && options->rows && !options->floats && !options->doubles; }

// The first frame of the caller's rows that holds a sample that is not
// finite, with its variable, a block of rows at a time; -1 for none, -2
// when the rows could not be had.
long first_row_not_finite(const DataFile *file, const DataFileWriteOptions *options, int *variable) {
  enum { BLOCK = 65536 };
  size_t vars = (size_t)file->var_count, frames = file->frames_read > 0 ? (size_t)file->frames_read : 0;
  if (vars == 0 || frames == 0) return -1;
  size_t per_block = BLOCK / vars ? BLOCK / vars : 1;
  float *block = (float *)malloc(per_block * vars * sizeof(float));
  if (!block) return -2;
  long found = -1;
  for (size_t first = 0; first < frames && found == -1; first += per_block) {
    size_t n = frames - first < per_block ? frames - first : per_block;
    if (options->rows(options->rows_user, first, n, block) != 0) {
      found = -2;
    } else if (any_not_finite(block, n * vars)) {
      for (size_t k = 0; k < n * vars && found == -1; k++) {
        if (!isfinite(block[k])) {
          found = (long)(first + k / vars);
          *variable = (int)(k % vars);
        }
      }
    }
  }
  free(block);
  return found;
}

}  // namespace

// What a layout cannot carry: column labels must be names the label
// reader takes whole, and rows hold decimal numbers only.
int DataFileWriteCheck(const DataFile *file, const DataFileWriteOptions *options, int *variable, int *frame) {
  int layout = layout_of(options);
  if (layout < DATAFILE_ASCII_COLUMNS || layout > DATAFILE_BINARY_ROWS) return DATAFILE_WRITE_BAD_LAYOUT;
  // Rows given a block at a time make no columns.
  if (by_rows(options) && (layout == DATAFILE_ASCII_COLUMNS || layout == DATAFILE_BINARY_COLUMNS))
    return DATAFILE_WRITE_BAD_LAYOUT;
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
    if (layout == DATAFILE_ASCII_ROWS && !by_rows(options)) {
      long f = first_not_finite(WriteColumnOf(file, options, i), frames);
      if (f >= 0) {
        *frame = (int)f;
        return DATAFILE_WRITE_NOT_FINITE;
      }
    }
  }
  if (layout == DATAFILE_ASCII_ROWS && by_rows(options)) {
    long f = first_row_not_finite(file, options, variable);
    // Rows that cannot be had are the write's failure, not the record's.
    if (f >= 0) {
      *frame = (int)f;
      return DATAFILE_WRITE_NOT_FINITE;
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
                  options ? options->threads : 0, by_rows(options) ? options->rows : NULL,
                  options ? options->rows_user : NULL};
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
