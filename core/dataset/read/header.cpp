// The header of a dataset file: its keyword lines, plain or scrambled,
// parsed into the record.
#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include "read/header.h"
#include "datafile_open.h"
#include "text/chars.h"
#include "datastream.h"
#include "record/alloc.h"
#include "record/samples.h"
#include "text/words.h"
#include "logger.h"

#define FILE_ALLOC_MODULE "file"

enum { HEADER_LINE_BUFFER = 1000 };

const char *const datafile_keywords[] = {
    "$ASCII", "$BEGIN_HEADER", "$BINARY", "$COLUMN", "$COMMENT", "$DT", "$END_HEADER", "$MODEL",
    "$N", "$NVAR", "$PARAM", "$ROW", "$SOURCE", "$TITLE", "$VAR", "$WHEN", "$START", "$INDIVIDUAL",
    "$SUN_DATA", "$IN", "$OUT", "$CONST", NULL};

void DataFileScrambleLine(char *line) {
  for (unsigned char *p = (unsigned char *)line; *p; p++) {
    unsigned char s = (unsigned char)(*p ^ DATAFILE_SCRAMBLE_KEY);
    if (s != '\0' && s != '\n') *p = s;
  }
}

int DataFileLineOpensHeader(const char *line) {
  char buf[HEADER_LINE_BUFFER];
  snprintf(buf, sizeof buf, "%s", line);
  if (strstr(buf, "$BEGIN_HEADER")) return 1;
  DataFileScrambleLine(buf);
  return strstr(buf, "$BEGIN_HEADER") != NULL;
}

static bool is_trim_space(char c) { return file_is_space((unsigned char)c); }

// Trims white space at both ends in place and returns the start.
static char *trim(char *line) {
  while (is_trim_space(*line)) line++;
  size_t n = strlen(line);
  while (n > 0 && is_trim_space(line[n - 1])) line[--n] = '\0';
  return line;
}

// Reads one line into buf, keeping at most its first 999 characters; the
// rest of a longer line is dropped. Returns the bytes kept, -1 at the end.
static int read_line(FILE *stream, char *buf) {
  if (!fgets(buf, HEADER_LINE_BUFFER, stream)) return -1;
  size_t n = strlen(buf);
  if (n == HEADER_LINE_BUFFER - 1 && buf[n - 1] != '\n') {
    int c;
    while ((c = getc(stream)) != EOF && c != '\n') {
    }
  }
  return (int)n;
}

// None when memory ran out (remembered in the record).
static char *copy_text(DataFile *file, const char *text) {
  size_t n = strlen(text) + 1;
  char *copy = (char *)FILE_ALLOC(file, n);
  if (copy) memcpy(copy, text, n);
  return copy;
}

static void replace_text(DataFile *file, char **field, const char *text) {
  char *copy = copy_text(file, text);
  if (!copy) return;
  free(*field);
  *field = copy;
}

// A cursor over an argument text that reads fields the way sscanf's %s, %f
// and %d do, each text field cut to the size of its destination.
struct FieldScanner {
  const char *p;

  void skip_space() {
    while (is_trim_space(*p)) p++;
  }
  bool word(char *dest, size_t size) {
    skip_space();
    if (!*p) return false;
    size_t n = 0;
    while (*p && !is_trim_space(*p)) {
      if (n + 1 < size) dest[n++] = *p;
      p++;
    }
    dest[n] = '\0';
    return true;
  }
  bool number(float *out) {
    skip_space();
    char *end;
    float v = strtof(p, &end);
    if (end == p) return false;
    *out = v;
    p = end;
    return true;
  }
};

static void read_int(const char *text, int *field) {
  int v;
  if (sscanf(text, "%d", &v) == 1) *field = v;
}

static float word_number(const char *word) { return strtof(word, NULL); }

static void add_variable(DataFile *file, const char *text) {
  char name[FILE_NAME_SIZE], units[FILE_TEXT_SIZE], third[FILE_NAME_SIZE];
  float fourth = 0.0f, fifth = 0.0f;
  FieldScanner scan{text};
  int fields = 0;
  if (scan.word(name, sizeof name)) {
    fields = 1;
    if (scan.word(units, sizeof units)) {
      fields = 2;
      if (scan.word(third, sizeof third)) {
        fields = 3;
        if (scan.number(&fourth)) fields = scan.number(&fifth) ? 5 : 4;
      }
    }
  }
  switch (fields) {
    case 0:  // a $VAR line without a name declares nothing
      return;
    case 1:
      DataFileAddVariable(file, name, "", 0.0, 0.0, NULL);
      return;
    case 2:
      DataFileAddVariable(file, name, units, 0.0, 0.0, NULL);
      return;
    case 3:  // name a b: the range is read from the second and third fields
      DataFileAddVariable(file, name, "nounits", word_number(units), word_number(third), NULL);
      return;
    case 4:  // name units a b
      DataFileAddVariable(file, name, units, word_number(third), fourth, NULL);
      return;
    default:  // name units x a b
      DataFileAddVariable(file, name, units, fourth, fifth, NULL);
      return;
  }
}

static void add_param(DataFile *file, const char *text, int is_const) {
  char name[FILE_NAME_SIZE], units[FILE_TEXT_SIZE];
  float value = 0.0f;
  units[0] = '\0';
  FieldScanner scan{text};
  if (!scan.word(name, sizeof name)) return;  // nothing to name the parameter by
  if (scan.number(&value)) scan.word(units, sizeof units);
  FileParam *p = DataFileAddParam(file, name, value, units);
  if (p) p->is_const = is_const;
}

// Applies one header line. Returns 1 when the line ends the header.
static int apply_keyword(DataFile *file, int position, const char *keyword, const char *text) {
  switch (position) {
    case KW_ASCII: file->is_binary = 0; break;
    case KW_BEGIN_HEADER:
      file->header_begun = 1;
      file->is_binary = 0;
      file->is_column = 0;
      break;
    case KW_BINARY: file->is_binary = 1; break;
    case KW_COLUMN: file->is_column = 1; break;
    case KW_COMMENT: {
      char *copy = copy_text(file, text);
      if (copy) DataFileAddComment(file, copy);
      break;
    }
    case KW_DT:
      file->dt_exact = atof(text);
      file->dt = (float)file->dt_exact;
      break;
    case KW_END_HEADER: return 1;
    case KW_MODEL: replace_text(file, &file->model, text); break;
    case KW_N:
      read_int(text, &file->frames_declared);
      if (!file->header_begun) {
        DataFileReporterWrite(&file->reporter, DATAFILE_STDOUT, "case N\n");
        return 1;
      }
      break;
    case KW_NVAR: read_int(text, &file->var_hint); break;
    case KW_PARAM: add_param(file, text, 0); break;
    case KW_CONST: add_param(file, text, 1); break;
    case KW_ROW: file->is_column = 0; break;
    case KW_SOURCE: replace_text(file, &file->source, text); break;
    case KW_TITLE: replace_text(file, &file->title, text); break;
    case KW_VAR: add_variable(file, text); break;
    case KW_WHEN: replace_text(file, &file->when, text); break;
    case KW_INDIVIDUAL: replace_text(file, &file->individual, text); break;
    case KW_SUN_DATA: break;  // the samples are big-endian whatever the header says
    case KW_IN: read_int(text, &file->in_mark); break;
    case KW_OUT: read_int(text, &file->out_mark); break;
    default:  // unknown, and $START
      if (*keyword) {
        DataFileReporterPrintf(&file->reporter, DATAFILE_STDOUT, "%s: Unknown keyword '%s' in data file\n",
                             file->source ? file->source : "", keyword);
      }
      break;
  }
  return 0;
}

// The shortest line that declares a variable: "$VAR a" and its line end.
enum { SHORTEST_VAR_LINE = 6 };

// What the rest of the file can declare caps the room that `$NVAR` asks
// for; a stream without a size gives the hint nothing beyond the first
// step of the list.
static int variables_the_file_can_hold(FILE *stream) {
  long long left = DataFileBytesLeft(stream);
  if (left < 0) return DATAFILE_LIST_STEP;
  long long n = left / SHORTEST_VAR_LINE + 1;
  return n < INT_MAX ? (int)n : INT_MAX;
}

// Why a header is refused, for a caller that asks (datafile_report.h).
static int refuse(DataFile *file, const char *reason) {
  file->end_reached = 1;
  DataFileReporterWrite(&file->reporter, DATAFILE_REFUSAL, reason);
  return 0;
}

int DataFileParseHeader(DataFile *file, FILE *stream) {
  char buf[HEADER_LINE_BUFFER];
  int previous = KW_START;
  bool scrambled = false;
  bool first_line = true;
  file->var_room = variables_the_file_can_hold(stream);
  for (;;) {
    int bytes = read_line(stream, buf);
    if (bytes < 0) {
      if (first_line) return refuse(file, "the file is empty");
      return refuse(file, "the header does not end: no $END_HEADER before the end of the file");
    }
    file->header_lines++;
    char *line = trim(buf);
    log_message(LOG_TRACE, "HDRTRACE: read %5d bytes: %s\n", bytes, line);
    if (scrambled) {
      DataFileScrambleLine(line);
      // A line's own white space is trimmed like a plain line's.
      line = trim(line);
    }
    if (previous == KW_START && !strstr(line, "$BEGIN_HEADER")) {
      DataFileScrambleLine(line);
      if (!strstr(line, "$BEGIN_HEADER"))
        return refuse(file, first_line ? "no $BEGIN_HEADER on its first line"
                                       : "no $BEGIN_HEADER on the line after $START");
      scrambled = true;
      file->scrambled = 1;
      line = trim(line);
    }
    first_line = false;
    size_t kwlen = strcspn(line, " \t");
    const char *text = line + kwlen;
    if (*text) {
      line[kwlen] = '\0';
      text++;
      text += strspn(text, " \t");
    }
    previous = TableIndex(line, datafile_keywords);
    int ended = apply_keyword(file, previous, line, text);
    // Out of memory: the header is not read (DataFileRead tells why).
    if (DataFileOutOfMemory(file)) return 0;
    if (ended) return 1;
  }
}
