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

inline void RowSkipSpace(FileBlocks *in) {
  for (;;) {
    while (RowIsSpace((unsigned char)*in->p)) in->p++;
    if (in->p < in->end || FileBlocksEnsure(in, 1) == 0) return;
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

// Reads one decimal number the way "%f" does, white space (line ends
// included) skipped first. Words such as inf or nan are not numbers.
// Returns false when no number can be read; nothing after that is used.
inline bool RowReadNumber(FileBlocks *in, float *out) {
  RowSkipSpace(in);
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
