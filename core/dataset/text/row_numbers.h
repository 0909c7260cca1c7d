#pragma once
// The numbers of ASCII row data as "%f" reads them, from blocks, and the
// line skips around them: shared by the reading in one pass and the
// reading in pieces.
#include <stdlib.h>
#include <string.h>

#include "read/blocks.h"
#include "text/chars.h"
#include "text/number.h"

enum { ROW_NUMBER_BUFFER = 512, ROW_NUMBER_LOOKAHEAD = 2 * ROW_NUMBER_BUFFER };

// White space as one test: the six are all at or below the blank.
inline bool RowIsSpace(unsigned char c) {
  const unsigned long long spaces =
      (1ull << ' ') | (1ull << '\t') | (1ull << '\n') | (1ull << '\r') | (1ull << '\v') | (1ull << '\f');
  return c <= ' ' && ((spaces >> c) & 1);
}

// Skips white space, line ends included; returns the line ends it skipped.
inline int RowSkipSpace(FileBlocks *in) {
  int line_ends = 0;
  for (;;) {
    unsigned char c;
    while (RowIsSpace(c = (unsigned char)*in->p)) {
      line_ends += c == '\n';
      in->p++;
    }
    if (in->p < in->end || FileBlocksEnsure(in, 1) == 0) return line_ends;
  }
}

// The character-at-a-time reading of a number, for the rare number that is
// longer than the token buffer: its characters beyond 511 are dropped.
inline bool RowReadLongNumber(FileBlocks *in, float *out) {
  char buf[ROW_NUMBER_BUFFER];
  int n = 0;
  int c = FileBlocksPeek(in);
  auto take = [&](int ch) {
    if (n < ROW_NUMBER_BUFFER - 1) buf[n++] = (char)ch;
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

// Reads one decimal number the way "%f" does, from p, where white space
// has been skipped. Words such as inf or nan are not numbers. Returns false
// when no number can be read (p is then where it should have begun, or
// inside a number cut short); nothing after that is used.
inline bool RowParseNumber(FileBlocks *in, float *out) {
  // Most numbers are common ones well inside the block.
  if (in->end - in->p > 64) {
    const char *end = file_parse_common(in->p, out);
    if (end) {
      in->p = end;
      return true;
    }
  }
  FileBlocksEnsure(in, ROW_NUMBER_LOOKAHEAD);
  // The number is scanned where it lies; the zero byte after the block
  // stops the scan at its end.
  const char *s = in->p;
  FileDecimal d;
  const char *q = file_scan_decimal_padded(s, &d);
  if (q - s >= ROW_NUMBER_BUFFER || (q == in->end && !in->at_eof)) return RowReadLongNumber(in, out);
  // A mark without digits ("1e") makes no number.
  if (q == s || d.mark_without_digits) return false;
  in->p = q;
  *out = file_decimal_value(s, q, &d);
  return true;
}

// RowParseNumber after white space, line ends included, is skipped; the
// line ends skipped are added to line_ends.
inline bool RowReadNumber(FileBlocks *in, float *out, int &line_ends) {
  line_ends += RowSkipSpace(in);
  return RowParseNumber(in, out);
}

inline void RowSkipLine(FileBlocks *in) {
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

// What the rest of a row's last line held, as RowSkipRest found it.
enum { ROW_REST_TEXT = 1 };

// Skips the rest of the line after a row's last number, as RowSkipLine;
// returns ROW_REST_TEXT when the rest held more than white space (the
// reader uses none of it), else 0.
inline int RowSkipRest(FileBlocks *in) {
  // Most rows end right after their last number; the zero byte after the
  // block is no line end.
  if (*in->p == '\n') {
    in->p++;
    return 0;
  }
  for (;;) {
    unsigned char c;
    while ((c = (unsigned char)*in->p) != '\n' && RowIsSpace(c)) in->p++;
    if (in->p < in->end) break;
    if (FileBlocksEnsure(in, 1) == 0) return 0;
  }
  if (*in->p == '\n') {
    in->p++;
    return 0;
  }
  RowSkipLine(in);
  return ROW_REST_TEXT;
}

// Skips `$` lines where a row may start. Returns false at the end of the
// file; otherwise the first character of the row is the next to read.
inline bool RowSkipCommentLines(FileBlocks *in) {
  int c = FileBlocksPeek(in);
  while (c == '$') {
    RowSkipLine(in);
    c = FileBlocksPeek(in);
  }
  return c != EOF;
}
