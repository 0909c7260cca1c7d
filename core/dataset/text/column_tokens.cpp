// The value of a token of ASCII column data, and the length of a label's
// variable name.
#include "text/column_tokens.h"

#include <math.h>
#include <string.h>

#include "text/chars.h"

static bool is_space(char c) { return file_is_space((unsigned char)c); }
// Adding 32 to an ASCII capital gives its small letter.
static bool letter_is(char c, char upper) { return c == upper || c == upper + 32; }
static bool is_letter(char c) { return file_is_letter((unsigned char)c); }
static bool is_digit(char c) { return file_is_digit((unsigned char)c); }

// Tries the token as a decimal number first and looks for the words for infinity and not-a-number
// only when no number starts it.
int ColumnTokenValue(const char *token, const char *end, float *out) {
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
    // Anything but white space after the number spoils the whole token: "12abc" gives -2 and 0,
    // not 12.
    if (rest < end) {
      *out = 0.0f;
      return -2;
    }
    *out = file_decimal_value(p, number_end, &d);
    return 1;
  }
  // The word scan starts over from the front of the token and takes the sign itself, so "-inf"
  // gives minus infinity.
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
    // Three letters settle it, so "infinity" is accepted as well.
    return 3;
  }
  if (letter_is(p[0], 'N') && letter_is(p[1], 'A') && p[2] == 'N') {
    *out = NAN;
    return -1;
  }
  *out = 0.0f;
  return -2;
}

int ParseAsciiNumber(const char *token, float *out) { return ColumnTokenValue(token, token + strlen(token), out); }

enum { IDENTIFIER_MAX = 127 };

// The first character may not be a digit: "2ab" gives 0, while "_a1-b" gives 3, stopping at the
// hyphen.
int IdentifierLength(const char *text) {
  if (!is_letter(text[0]) && text[0] != '.' && text[0] != '_') return 0;
  int n = 0;
  while (n < IDENTIFIER_MAX && (is_letter(text[n]) || is_digit(text[n]) || text[n] == '.' || text[n] == '_')) n++;
  return n;
}
