// Numbers in option values: decimal only, the whole text, within range.
#include <ctype.h>
#include <errno.h>
#include <math.h>
#include <stdlib.h>

#include "tool_options.h"

static const char *skip_digits(const char *p) {
  while (isdigit((unsigned char)*p)) p++;
  return p;
}

int ReadInteger(const char *text, long long min, long long max, long long *out) {
  const char *p = text;
  if (*p == '+' || *p == '-') p++;
  if (!isdigit((unsigned char)*p) || *skip_digits(p) != '\0') return 0;
  errno = 0;
  long long n = strtoll(text, NULL, 10);
  if (errno == ERANGE || n < min || n > max) return 0;
  *out = n;
  return 1;
}

// Digits with an optional fraction and exponent; strtod alone would also
// take blanks, hexadecimal numbers, "inf" and "nan".
static int is_decimal(const char *p) {
  if (*p == '+') p++;
  const char *digits = p;
  p = skip_digits(p);
  int whole = p > digits;
  if (*p == '.') {
    const char *fraction = ++p;
    p = skip_digits(p);
    whole = whole || p > fraction;
  }
  if (!whole) return 0;
  if (*p == 'e' || *p == 'E') {
    p++;
    if (*p == '+' || *p == '-') p++;
    if (!isdigit((unsigned char)*p)) return 0;
    p = skip_digits(p);
  }
  return *p == '\0';
}

int ReadSeconds(const char *text, double *out) {
  if (!is_decimal(text)) return 0;
  double seconds = strtod(text, NULL);
  if (!isfinite(seconds)) return 0;
  *out = seconds;
  return 1;
}
