#pragma once
// The tokens of ASCII column data, read from blocks: numbers and other
// words, each a sample, and `$` lines. A sink takes them:
//   bool failed() const                 the reading ends (memory ran out)
//   void value(float v)                 a plain number
//   void word(const char *b, const char *e)  any other data token [b, e)
//   void too_big()                      a character of a data token beyond
//                                       the token buffer, dropped
//   void comment_too_long()             the same for a `$` line
//   void dollar_line(const char *line)  a whole `$` line, zero-terminated
//   void ended(bool in_dollar_line)     the blocks ended (before the
//                                       number still being collected)
#include "read/blocks.h"
#include "text/number.h"

enum { COLUMN_TOKEN_BUFFER = 512 };

// A carriage return parts tokens and ends a `$` line as a newline does, so
// that lines ended by a carriage return and a newline read as lines ended
// by a newline.
inline bool ColumnIsSeparator(int c) { return c == '\0' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == ' '; }
inline bool ColumnEndsDollarLine(int c) { return c == '\0' || c == '\n' || c == '\r' || c == '\f'; }

// The class of the token [token, end) and its value (ParseAsciiNumber).
// The byte at end must not continue a number or a word.
int ColumnTokenValue(const char *token, const char *end, float *out);
// The class of a zero-terminated token, read as sscanf's "%g%s" would: 1
// a number, 3 an infinity, -1 a not-a-number, -2 anything else (value 0);
// the value is always written.
int ParseAsciiNumber(const char *token, float *out);
// The number of characters of a variable name at the start of the text (a
// letter, '.' or '_', then letters, digits, '.' and '_'): 0 to 127.
int IdentifierLength(const char *text);

inline const char *ColumnTokenEnd(const char *p) {
  while (!ColumnIsSeparator((unsigned char)*p) && *p != '$') p++;
  return p;
}

// A separator as one test: the six are all at or below the blank.
inline bool ColumnIsSeparatorFast(unsigned char c) {
  const unsigned long long separators = (1ull << 0) | (1ull << '\t') | (1ull << '\n') | (1ull << '\r') |
                                        (1ull << '\f') | (1ull << ' ');
  return c <= ' ' && ((separators >> c) & 1);
}

// The common case at the front of the blocks: separators and plain
// numbers (file_parse_common), taken one after the other while the block
// holds more than the longest of them. Stops before anything else.
template <typename Sink>
void ColumnCommonTokens(FileBlocks *in, Sink &sink) {
  const char *p = in->p;
  const char *stop = in->end - 64;
  while (p < stop) {
    unsigned char c = (unsigned char)*p;
    if (ColumnIsSeparatorFast(c)) {
      p++;
      continue;
    }
    float v;
    const char *end = file_parse_common(p, &v);
    if (!end || !(ColumnIsSeparatorFast((unsigned char)*end) || *end == '$')) break;
    sink.value(v);
    p = end;
  }
  in->p = p;
}

// Reads every token of the blocks into the sink. A `$` line that the end
// of the blocks cuts off is dropped. A token that
// lies whole in the block is handled where it lies; one that runs past
// the end of the block, or past the token buffer, is collected a character
// at a time. A number still being collected at the end (no final line
// end) is a sample like any other.
template <typename Sink>
void ColumnTokensRead(FileBlocks *in, Sink &sink) {
  char token[COLUMN_TOKEN_BUFFER];
  int len = 0;  // characters of the number token being collected
  int c;
  bool in_dollar_line = false;
  while (!sink.failed()) {
    if (len == 0 && !in_dollar_line) ColumnCommonTokens(in, sink);
    if ((c = FileBlocksGet(in)) == EOF) break;
    if (len == 0 && !ColumnIsSeparator(c) && c != '$') {
      in->p--;
      FileBlocksEnsure(in, COLUMN_TOKEN_BUFFER);
      const char *start = in->p;
      // Most tokens are plain numbers up to a separator.
      FileDecimal d;
      const char *end = file_scan_decimal_padded(start, &d);
      if (end > start && end < in->end && end - start < COLUMN_TOKEN_BUFFER &&
          (ColumnIsSeparator((unsigned char)*end) || *end == '$')) {
        sink.value(file_decimal_value(start, end, &d));
        in->p = end;
        continue;
      }
      end = ColumnTokenEnd(start);
      if (end < in->end && end - start < COLUMN_TOKEN_BUFFER) {
        sink.word(start, end);
        in->p = end;
        continue;
      }
      c = FileBlocksGet(in);
    }
    if (c == '$') {
      if (len > 0) {
        token[len] = '\0';
        sink.word(token, token + len);
      }
      token[0] = '$';
      len = 1;
      in_dollar_line = true;
      while ((c = FileBlocksGet(in)) != EOF && !ColumnEndsDollarLine(c)) {
        if (len < COLUMN_TOKEN_BUFFER - 1)
          token[len++] = (char)c;
        else
          sink.comment_too_long();
      }
      if (c == EOF) break;  // a line cut off by the end of the file is dropped
      in_dollar_line = false;
      token[len] = '\0';
      len = 0;
      sink.dollar_line(token);
    } else if (ColumnIsSeparator(c)) {
      if (len > 0) {
        token[len] = '\0';
        sink.word(token, token + len);
        len = 0;
      }
    } else if (len < COLUMN_TOKEN_BUFFER - 1) {
      token[len++] = (char)c;
    } else {
      sink.too_big();
    }
  }
  sink.ended(in_dollar_line);
  if (!sink.failed() && !in_dollar_line && len > 0) {
    token[len] = '\0';
    sink.word(token, token + len);
  }
}
