// ASCII column data: blocks of numbers, each introduced by a `$name` label
// line. Damaged input is repaired and every repair reported (on stderr,
// unless the caller takes the reader's messages).
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "datafile.h"
#include "file_blocks.h"
#include "file_chars.h"
#include "file_alloc.h"
#include "file_number.h"
#include "file_samples.h"

#define FILE_ALLOC_MODULE "file"


// The repairs go where the record's reporter sends them.
static void report_text(DataFile *file, const char *text) {
  DataFileReporterWrite(&file->reporter, DATAFILE_STDERR, text);
}
#define report_format(file, ...) DataFileReporterPrintf(&(file)->reporter, DATAFILE_STDERR, __VA_ARGS__)

enum { TOKEN_BUFFER = 512, IDENTIFIER_MAX = 127 };

static bool is_letter(char c) { return file_is_letter((unsigned char)c); }
static bool is_digit(char c) { return file_is_digit((unsigned char)c); }
static bool is_space(char c) { return file_is_space((unsigned char)c); }

int IdentifierLength(const char *text) {
  if (!is_letter(text[0]) && text[0] != '.' && text[0] != '_') return 0;
  int n = 0;
  while (n < IDENTIFIER_MAX && (is_letter(text[n]) || is_digit(text[n]) || text[n] == '.' || text[n] == '_')) n++;
  return n;
}

static bool letter_is(char c, char upper) { return c == upper || c == upper + 32; }

// The class of the token [token, end) and its value. The byte at end must
// not continue a number or a word (a separator, a `$` or the zero byte).
static int parse_number(const char *token, const char *end, float *out) {
  const char *p = token;
  while (p < end && is_space(*p)) p++;
  if (p == end) {
    *out = 0.0f;
    return -2;
  }
  FileDecimal d;
  const char *number_end = file_scan_decimal(p, &d);
  if (number_end != p) {
    const char *rest = number_end;
    while (rest < end && is_space(*rest)) rest++;
    if (rest < end) {
      *out = 0.0f;
      return -2;
    }
    *out = file_decimal_value(p, number_end, &d);
    return 1;
  }
  p = token;
  while (p < end && (*p == ' ' || *p == '\t')) p++;
  float sign = 1.0f;
  if (*p == '+' || *p == '-') {
    if (*p == '-') sign = -1.0f;
    p++;
  }
  while (p < end && (*p == ' ' || *p == '\t')) p++;
  // A second sign makes no number, as any other unreadable token.
  if (letter_is(p[0], 'I') && letter_is(p[1], 'N') && letter_is(p[2], 'F')) {
    *out = sign * HUGE_VALF;
    return 3;
  }
  if (letter_is(p[0], 'N') && letter_is(p[1], 'A') && p[2] == 'N') {
    *out = NAN;
    return -1;
  }
  *out = 0.0f;
  return -2;
}

int ParseAsciiNumber(const char *token, float *out) { return parse_number(token, token + strlen(token), out); }

namespace {

// Each variable's buffer grows as its points arrive, up to the declared
// frame count; it starts at what the rest of the file could give each
// declared variable (file_samples.h).
struct ColumnReader {
  DataFile *file;
  size_t first_room;
  int current = -1;
  FileVariable *current_var = NULL;  // vars[current]; records stay where they are
  bool failed = false;  // memory ran out: the pass ends

  void data(const char *token, const char *end) {
    float v;
    parse_number(token, end, &v);
    store(v);
  }

  // Most values go to a variable whose buffer has room: that path is a
  // compare and a store.
  void store(float v) {
    FileVariable *var = current_var;
    if (var && (size_t)var->point_count < var->sample_capacity) {
      var->samples[var->point_count++] = v;
      return;
    }
    store_slowly(v);
  }

  void store_slowly(float v) {
    if (current < 0) {
      report_text(file, "Read Ascii Column Data: Found data without a variable label.\n");
      report_text(file, "   warning:  Ignoring data!\n");
      return;
    }
    FileVariable *var = file->vars[current];
    if (var->point_count >= file->frames_declared) {
      report_text(file, "Read Ascii Column Data: Warning.. extra points \n");
      report_format(file, "   in variable %s are being dropped!.\n", var->name);
      return;
    }
    size_t count = (size_t)var->point_count + 1;
    size_t want = count < first_room ? first_room : count;
    if (DataFileReserve(file, current, want, (size_t)file->frames_declared) != 0) {
      failed = true;
      return;
    }
    var->samples[var->point_count++] = v;
  }

  void select(int found) {
    current = found;
    current_var = file->vars[found];
  }

  void keyword_line(const char *line, int position) {
    if (position == KW_COMMENT) {
      size_t n = strlen(line) + 1;
      char *copy = (char *)FILE_ALLOC(file, n);
      if (copy) memcpy(copy, line, n);
      if (!copy || DataFileAddComment(file, copy) != 0) failed = true;
    } else if (position == KW_VAR) {
      report_text(file, "Read Ascii Col Data: Ignoring the following line: \n");
      report_format(file, "   -->%s\n", line);
      report_text(file, "This is not implemented yet.. still to come.. sorry.\n");
    } else {
      report_text(file, "Read Ascii Col Data: Bad keyword outside of header\n");
      report_format(file, "    I'm ignoring the command \"%s\".\n", line);
    }
  }

  void create_variable(const char *name) {
    report_text(file, "Read Ascii Col Data: found variable not in header.\n");
    report_format(file, "Creating new variable: %s\n", name);
    // Its buffer comes with its first point.
    if (!DataFileAddVariable(file, name, "nounits", -1.0, 1.0, NULL)) {
      failed = true;
      return;
    }
    int found = DataFileFindVariable(file, name);
    if (found < 0) {
      report_text(file, "Read Ascii Col Data: internal error.  ");
      report_text(file, "Unable to find newly created variable!\n");
      return;
    }
    select(found);
  }

  void label(const char *line) {
    const char *p = line + 1;
    while (*p == ' ' || *p == '\t') p++;
    int n = IdentifierLength(p);
    if (n == 0) {
      report_text(file, "Read Ascii Col Data: Ignoring garbage in line starting with ``$''\n");
      report_format(file, "Line ignored -->%s\n", line);
      return;
    }
    char name[IDENTIFIER_MAX + 1];
    memcpy(name, p, (size_t)n);
    name[n] = '\0';
    const char *rest = p + n;
    rest += strspn(rest, " \t");
    int found = DataFileFindVariable(file, name);
    if (*rest) {
      if (found >= 0) {
        select(found);
        return;
      }
      report_text(file, "Read Ascii Col Data: Unrecognized variable not created. \n");
      report_format(file, "Variable ignored -->%s\n", line);
      report_text(file, "    ignored because there was further info data on line.\n");
      report_text(file, "    that could not be part of the variable name.\n");
      return;
    }
    if (found >= 0) {
      select(found);
      return;
    }
    create_variable(name);
  }

  void dollar_line(const char *line) {
    int position = TableIndex(line, datafile_keywords);
    if (position >= 0)
      keyword_line(line, position);
    else
      label(line);
  }

  void finish() {
    int frames = 0;
    for (int i = 0; i < file->var_count; i++) {
      if (file->vars[i]->point_count > frames) frames = file->vars[i]->point_count;
    }
    file->frames_read = frames;
    if (frames == 0) {
      report_text(file, "Read Ascii Column Data: warning! no data found\n");
      return;
    }
    // Every variable is filled to the frames read: that is the result,
    // which must fit in memory as a whole before any of it is made.
    if (!DataFileCanHold(file, (size_t)frames)) return;
    for (int i = 0; i < file->var_count; i++) {
      FileVariable *var = file->vars[i];
      int p = var->point_count;
      if (p == 0) {
        report_text(file, "Read Ascii Column Data:  ");
        report_format(file, "No points found in variable ``%s''.\n", var->name);
        report_text(file, "       Initializing all points to to 0.0\n");
        if (DataFileReserveCleared(file, i, 0, (size_t)frames) != 0) return;
        var->point_count = frames;
      } else if (p < frames) {
        report_text(file, "Read Ascii Column Data:  ");
        report_format(file, "Not enough points found in variable ``%s''.\n", var->name);
        report_text(file, "       .  Extending final value.\n");
        if (DataFileReserve(file, i, (size_t)frames, (size_t)frames) != 0) return;
        float last = var->samples[p - 1];
        for (int k = p; k < frames; k++) var->samples[k] = last;
        var->point_count = frames;
      }
    }
  }
};

// A carriage return parts tokens and ends a `$` line as a newline does, so
// that lines ended by a carriage return and a newline read as lines ended
// by a newline.
bool is_separator(int c) { return c == '\0' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == ' '; }
bool ends_dollar_line(int c) { return c == '\0' || c == '\n' || c == '\r' || c == '\f'; }

}  // namespace

// A token that lies whole in the block is handled where it lies; one that
// runs past the end of the block, or past the token buffer, is collected a
// character at a time.
static const char *token_end(const char *p) {
  while (!is_separator((unsigned char)*p) && *p != '$') p++;
  return p;
}

static const char *terminate(char *token, int len) {
  token[len] = '\0';
  return token + len;
}

void DataFileReadAsciiColumns(DataFile *file, FILE *stream) {
  for (int i = 0; i < file->var_count; i++) file->vars[i]->point_count = 0;
  file->frames_read = 0;
  if (file->frames_declared <= 0) return;

  int vars = file->var_count > 0 ? file->var_count : 1;
  ColumnReader reader{file, DataFileFirstRoom(file->frames_declared, DataFileBytesLeft(stream), 2 * (long long)vars)};
  FileBlocks *in = FileBlocksCreate(stream);
  if (!in) {
    file->needed_bytes = file->needed_bytes ? file->needed_bytes : sizeof(FileBlocks);
    return;
  }
  char token[TOKEN_BUFFER];
  int len = 0;  // characters of the number token being collected
  int c;
  bool in_dollar_line = false;
  while (!reader.failed && (c = FileBlocksGet(in)) != EOF) {
    if (len == 0 && !is_separator(c) && c != '$') {
      in->p--;
      FileBlocksEnsure(in, TOKEN_BUFFER);
      const char *start = in->p;
      // Most tokens are plain numbers up to a separator.
      FileDecimal d;
      const char *end = file_scan_decimal(start, &d);
      if (end > start && end < in->end && end - start < TOKEN_BUFFER && (is_separator((unsigned char)*end) || *end == '$')) {
        reader.store(file_decimal_value(start, end, &d));
        in->p = end;
        continue;
      }
      end = token_end(start);
      if (end < in->end && end - start < TOKEN_BUFFER) {
        reader.data(start, end);
        in->p = end;
        continue;
      }
      c = FileBlocksGet(in);
    }
    if (c == '$') {
      if (len > 0) reader.data(token, terminate(token, len));
      token[0] = '$';
      len = 1;
      in_dollar_line = true;
      while ((c = FileBlocksGet(in)) != EOF && !ends_dollar_line(c)) {
        if (len < TOKEN_BUFFER - 1)
          token[len++] = (char)c;
        else
          report_text(file, "Read Ascii Col Data: Comment too long, truncating.\n");
      }
      if (c == EOF) break;  // a line cut off by the end of the file is dropped
      in_dollar_line = false;
      token[len] = '\0';
      len = 0;
      reader.dollar_line(token);
    } else if (is_separator(c)) {
      if (len > 0) {
        reader.data(token, terminate(token, len));
        len = 0;
      }
    } else if (len < TOKEN_BUFFER - 1) {
      token[len++] = (char)c;
    } else {
      report_text(file, "Read Ascii Col Data: number too big for buffer, truncating.\n");
      report_text(file, "      This probably signifies an error, I'll know in a sec.\n");
    }
  }
  if (ferror(stream)) {
    report_text(file, in_dollar_line ? "Read Ascii Col Data: A read error has occured.\n"
                                     : "Read Ascii Data: A read error has occured.\n");
  }
  // A number still being collected at the end of the file (no final line
  // end) is a sample like any other.
  if (!reader.failed && !in_dollar_line && len > 0) reader.data(token, terminate(token, len));
  FileBlocksDestroy(in);
  if (!reader.failed) reader.finish();
}
