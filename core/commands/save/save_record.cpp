#include "save_record.h"

#include <float.h>
#include <limits.h>
#include <math.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "datafile_write.h"

// The reader keeps 999 characters of a header line; a scrambled line may
// need one more byte behind its text.
enum { HEADER_LINE_MAX = 998 };

void SaveInputInit(SaveInput *input) {
  memset(input, 0, sizeof *input);
  input->dt = 0.008;
  input->layout = DATAFILE_BINARY_COLUMNS;
}

namespace {

struct Why {
  char *text;
  size_t size;
  bool say(const char *format, ...) __attribute__((format(printf, 2, 3))) {
    va_list args;
    va_start(args, format);
    vsnprintf(text, size, format, args);
    va_end(args);
    return false;
  }
};

bool fits_float(double x) { return !isfinite(x) || isfinite((float)x); }
bool is_word(const char *t) { return !strpbrk(t, " \t\r\n\v\f"); }

bool check_text(Why &why, const char *what, const char *keyword, const char *t) {
  if (!t) return true;
  if (strchr(t, '\n')) return why.say("the %s holds a line break, which a header line cannot", what);
  int most = HEADER_LINE_MAX - (int)strlen(keyword) - 1;
  if ((int)strlen(t) > most) return why.say("the %s is longer than the %d characters a header line holds", what, most);
  return true;
}

bool check_texts(Why &why, const SaveInput *in) {
  return check_text(why, "title", "$TITLE", in->title) && check_text(why, "when", "$WHEN", in->when) &&
         check_text(why, "source", "$SOURCE", in->source) && check_text(why, "model", "$MODEL", in->model) &&
         check_text(why, "individual", "$INDIVIDUAL", in->individual);
}

// A frame mark counts frames: a whole number, 0 or more.
bool check_mark(Why &why, const char *what, double mark) {
  if (mark != floor(mark) || mark < 0 || mark > INT_MAX) return why.say("%s must be a whole number, 0 or more", what);
  return true;
}

bool check_numbers(Why &why, const SaveInput *in) {
  if (!(in->dt >= 0) || isinf(in->dt)) return why.say("dt must be a number of seconds, 0 or more, not %g", in->dt);
  if (!fits_float(in->dt)) return why.say("dt %g does not fit a 32-bit float", in->dt);
  if (in->frames > INT_MAX) return why.say("%zu frames are more than a file holds (%d)", in->frames, INT_MAX);
  return check_mark(why, "in_mark", in->in_mark) && check_mark(why, "out_mark", in->out_mark);
}

// Names that the writer takes but the reader would give back as one.
bool check_distinct(Why &why, const SaveInput *in) {
  HT_hashtable *seen = HT_hashtable_create_growing(DATAFILE_INDEX_BUCKETS, stderr, string_copyid, string_freeid,
                                                   string_cmpid, string_spread_hashid);
  if (!seen) return why.say("not enough memory to compare the names");
  bool ok = true;
  for (int i = 0; i < in->var_count && ok; i++) {
    void *earlier = HT_hashtable_lookup(seen, in->names[i]);
    if (earlier) {
      ok = why.say("names{%d} and names{%d} are both '%s': each variable needs a name of its own",
                   (int)(intptr_t)earlier, i + 1, in->names[i]);
    } else if (HT_hashtable_insert(seen, in->names[i], (void *)(intptr_t)(i + 1), NULL) != 0) {
      ok = why.say("not enough memory to compare the names");
    }
  }
  for (int i = 0; i < in->var_count; i++) HT_hashtable_remove(seen, in->names[i]);
  HT_hashtable_destroy(seen);
  return ok;
}

double range_at(const SaveInput *in, int i, int end) { return in->ranges ? in->ranges[end * in->var_count + i] : 0.0; }

bool check_variable(Why &why, const SaveInput *in, int i) {
  const char *name = in->names[i];
  const char *units = in->units ? in->units[i] : "";
  if (strlen(name) >= FILE_NAME_SIZE)
    return why.say("names{%d} is longer than %d characters", i + 1, FILE_NAME_SIZE - 1);
  if (strlen(units) >= FILE_TEXT_SIZE)
    return why.say("the units of '%s' are longer than %d characters", name, FILE_TEXT_SIZE - 1);
  if (!is_word(units)) return why.say("the units of '%s' ('%s') hold white space: units are one word", name, units);
  double low = range_at(in, i, 0), high = range_at(in, i, 1);
  if (isnan(low) || isnan(high)) return why.say("the range of '%s' must be numbers, not NaN", name);
  if (!fits_float(low) || !fits_float(high))
    return why.say("the range of '%s' (%g to %g) does not fit 32-bit floats", name, low, high);
  if (!units[0] && (low != 0 || high != 0))
    return why.say("'%s' has a range but no units: a file keeps a variable's range only with its units", name);
  return true;
}

// Whether every value of the block fits: a value that does not narrows to
// an infinity, which the block's own infinities (and not-a-numbers) alone
// may also do. The test is branch-free, so that it runs at the speed of
// memory; a block that fails it is looked at value by value.
bool block_may_not_fit(const double *x, size_t n) {
  bool suspect = false;
  for (size_t f = 0; f < n; f++) suspect |= fabs(x[f]) > FLT_MAX;
  return suspect;
}

bool check_values(Why &why, const SaveInput *in) {
  if (!in->values) return true;
  enum { BLOCK = 4096 };
  for (int i = 0; i < in->var_count; i++) {
    const double *column = in->values + (size_t)i * in->frames;
    for (size_t first = 0; first < in->frames; first += BLOCK) {
      size_t n = in->frames - first < (size_t)BLOCK ? in->frames - first : (size_t)BLOCK;
      if (!block_may_not_fit(column + first, n)) continue;
      for (size_t f = first; f < first + n; f++) {
        if (!fits_float(column[f]))
          return why.say("the value %g of '%s' at frame %zu does not fit a 32-bit float", column[f], in->names[i],
                         f + 1);
      }
    }
  }
  return true;
}

bool check_param(Why &why, const SaveParam *p, int i) {
  const char *units = p->units ? p->units : "";
  if (!p->name || !p->name[0]) return why.say("params(%d) has no name", i + 1);
  if (strlen(p->name) >= FILE_NAME_SIZE)
    return why.say("params(%d).name is longer than %d characters", i + 1, FILE_NAME_SIZE - 1);
  if (!is_word(p->name)) return why.say("params(%d).name ('%s') holds white space: a name is one word", i + 1, p->name);
  if (strlen(units) >= FILE_TEXT_SIZE)
    return why.say("params(%d).units are longer than %d characters", i + 1, FILE_TEXT_SIZE - 1);
  if (!is_word(units)) return why.say("params(%d).units ('%s') hold white space: units are one word", i + 1, units);
  if (!fits_float(p->value)) return why.say("params(%d).value %g does not fit a 32-bit float", i + 1, p->value);
  return true;
}

bool check_comments(Why &why, const SaveInput *in) {
  int most = HEADER_LINE_MAX - (int)strlen("$COMMENT") - 1;
  for (int i = 0; i < in->comment_count; i++) {
    const char *c = in->comments[i];
    if (strchr(c, '\n')) return why.say("comments{%d} holds a line break, which a header line cannot", i + 1);
    if ((int)strlen(c) > most)
      return why.say("comments{%d} is longer than the %d characters a header line holds", i + 1, most);
  }
  return true;
}

bool check_input(Why &why, const SaveInput *in) {
  if (!check_texts(why, in) || !check_numbers(why, in) || !check_comments(why, in)) return false;
  for (int i = 0; i < in->var_count; i++)
    if (!check_variable(why, in, i)) return false;
  for (int i = 0; i < in->param_count; i++)
    if (!check_param(why, &in->params[i], i)) return false;
  return check_distinct(why, in) && check_values(why, in);
}

const char *non_finite_name(float x) { return isnan(x) ? "NaN" : x > 0 ? "Inf" : "-Inf"; }

float sample_at(const SaveInput *in, int i, int f) {
  size_t at = (size_t)i * in->frames + (size_t)f;
  return in->values ? (float)in->values[at] : in->single_values ? in->single_values[at] : 0.0f;
}

// What the writer refuses, told in the names the caller gave.
bool check_writable(Why &why, const SaveInput *in, const DataFile *file) {
  SaveColumns columns;
  if (SaveColumnsMake(in, &columns) != 0) return why.say("not enough memory to check the values");
  int v = 0, f = 0;
  int problem = DataFileWriteCheck(file, &columns.options, &v, &f);
  SaveColumnsRelease(&columns);
  const char *name = problem != DATAFILE_WRITE_BAD_LAYOUT && v < file->var_count ? file->vars[v]->name : "";
  switch (problem) {
    case DATAFILE_WRITE_OK:
      return true;
    case DATAFILE_WRITE_NOT_A_WORD:
      if (!name[0]) return why.say("names{%d} is empty", v + 1);
      return why.say("names{%d} ('%s') holds white space: a variable's name is one word", v + 1, name);
    case DATAFILE_WRITE_NOT_A_LABEL:
      return why.say(
          "names{%d} ('%s') is no label: in ascii-columns a name begins with a letter, '.' or '_' "
          "and holds only letters, digits, '.' and '_'",
          v + 1, name);
    case DATAFILE_WRITE_CASE_TWIN:
      for (int j = v + 1; j < file->var_count; j++) {
        if (strcmp(file->vars[j]->key, file->vars[v]->key) == 0)
          return why.say(
              "names{%d} ('%s') and names{%d} ('%s') differ only in case, which ascii-columns cannot "
              "keep apart",
              v + 1, name, j + 1, file->vars[j]->name);
      }
      return why.say("names{%d} ('%s') differs from another name only in case", v + 1, name);
    case DATAFILE_WRITE_NOT_FINITE:
      return why.say("ascii-rows holds finite numbers only: '%s' is %s at frame %d (the other layouts keep it)", name,
                     non_finite_name(sample_at(in, v, f)), f + 1);
    default:
      return why.say("no such layout");
  }
}

char *copy(const char *t) { return t ? strdup(t) : NULL; }

// Every allocation of the record: false when one failed.
bool copy_texts(DataFile *file, const SaveInput *in) {
  file->title = copy(in->title);
  file->when = copy(in->when);
  file->source = copy(in->source);
  file->model = copy(in->model);
  file->individual = copy(in->individual);
  return (!in->title || file->title) && (!in->when || file->when) && (!in->source || file->source) &&
         (!in->model || file->model) && (!in->individual || file->individual);
}

bool add_contents(DataFile *file, const SaveInput *in) {
  for (int i = 0; i < in->var_count; i++) {
    if (!DataFileAddVariable(file, in->names[i], in->units ? in->units[i] : "", range_at(in, i, 0),
                             range_at(in, i, 1), NULL))
      return false;
  }
  for (int i = 0; i < in->param_count; i++) {
    const SaveParam *p = &in->params[i];
    FileParam *added = DataFileAddParam(file, p->name, p->value, p->units ? p->units : "");
    if (!added) return false;
    added->is_const = p->is_const != 0;
  }
  for (int i = 0; i < in->comment_count; i++) {
    char *comment = strdup(in->comments[i]);
    if (!comment || DataFileAddComment(file, comment) != 0) return false;
  }
  return !file->needed_bytes;
}

DataFile *build(const SaveInput *in) {
  DataFile *file = DataFileCreate();
  if (!file) return NULL;
  file->dt = (float)in->dt;
  file->frames_declared = file->frames_read = (int)in->frames;
  file->var_hint = in->var_count;
  file->in_mark = (int)in->in_mark;
  file->out_mark = (int)in->out_mark;
  file->is_binary = in->layout >= DATAFILE_BINARY_COLUMNS;
  file->is_column = in->layout == DATAFILE_ASCII_COLUMNS || in->layout == DATAFILE_BINARY_COLUMNS;
  file->scrambled = in->scrambled != 0;
  if (!copy_texts(file, in) || !add_contents(file, in)) {
    DataFileDestroy(file);
    return NULL;
  }
  return file;
}

}  // namespace

int SaveRecordMake(const SaveInput *in, DataFile **out, char *text, size_t size) {
  *out = NULL;
  Why why{text, size};
  text[0] = '\0';
  if (in->layout < DATAFILE_ASCII_COLUMNS || in->layout > DATAFILE_BINARY_ROWS) {
    why.say("no such layout");
    return SAVE_INVALID;
  }
  if (!check_input(why, in)) return SAVE_INVALID;
  DataFile *file = build(in);
  if (!file) {
    why.say("Not enough memory for the record of %d variables", in->var_count);
    return SAVE_NO_MEMORY;
  }
  if (!check_writable(why, in, file)) {
    DataFileDestroy(file);
    return SAVE_INVALID;
  }
  *out = file;
  return SAVE_OK;
}

int SaveColumnsMake(const SaveInput *in, SaveColumns *out) {
  memset(out, 0, sizeof *out);
  out->options.layout = in->layout;
  out->options.scrambled = in->scrambled != 0;
  out->columns = (const void **)malloc(((size_t)in->var_count + 1) * sizeof(void *));
  if (!out->columns) return -1;
  for (int i = 0; i < in->var_count; i++) {
    size_t at = (size_t)i * in->frames;
    out->columns[i] = in->values ? (const void *)(in->values + at)
                                 : in->single_values ? (const void *)(in->single_values + at) : NULL;
  }
  // Without values (no frames) every column is all zero, of no frames.
  if (in->single_values && !in->values)
    out->options.floats = (const float *const *)out->columns;
  else
    out->options.doubles = (const double *const *)out->columns;
  return 0;
}

void SaveColumnsRelease(SaveColumns *columns) {
  free(columns->columns);
  columns->columns = NULL;
}
