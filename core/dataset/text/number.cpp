#include "text/number.h"

#include <stdlib.h>
#include <string.h>

#include <charconv>

enum { NUMBER_TEXT = 512, EXACT_EXPONENT = 10, EXPONENT_CAP = 100000 };

// Every power of ten up to 1e10 is exact in single precision.
static const float powers_of_ten[EXACT_EXPONENT + 1] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                                        1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
static const uint32_t exact_significand = 1u << 24;

static bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The rest of a number after its digits: the exponent, and whether the
// digits and the power of ten make an exact float.
const char *file_scan_exponent(const char *p, uint64_t w, size_t count, long exponent,
                               FileDecimal *d) {
  bool exact = count <= 19 && w <= exact_significand;
  d->mark_without_digits = false;
  if (*p == 'e' || *p == 'E') {
    const char *q = p + 1;
    bool below = *q == '-';
    if (*q == '+' || *q == '-') q++;
    if (!is_digit(*q)) {
      d->mark_without_digits = true;
    } else {
      long e = 0;
      for (; is_digit(*q); q++) {
        if (e < EXPONENT_CAP) e = e * 10 + (*q - '0');
      }
      exponent += below ? -e : e;
      p = q;
    }
  }
  if (exact && (exponent < -EXACT_EXPONENT || exponent > EXACT_EXPONENT)) {
    if (w == 0)
      exponent = 0;  // zero, whatever the power of ten
    else
      exact = false;
  }
  d->significand = (uint32_t)w;
  d->exponent = (int)exponent;
  d->exact = exact;
  return p;
}

const char *file_scan_decimal(const char *p, FileDecimal *d) {
  const char *start = p;
  d->negative = *p == '-';
  if (*p == '+' || *p == '-') p++;
  // The digits are gathered without a check per digit; at most 19 of
  // them fit the integer, and only then can it be exact.
  uint64_t w = 0;
  const char *digits = p;
  for (; is_digit(*p); p++) w = w * 10 + (uint64_t)(*p - '0');
  size_t count = (size_t)(p - digits);
  long exponent = 0;
  if (*p == '.') {
    const char *fraction = ++p;
    for (; is_digit(*p); p++) w = w * 10 + (uint64_t)(*p - '0');
    exponent = -(long)(p - fraction);
    count += (size_t)(p - fraction);
  }
  if (count == 0) return start;
  return file_scan_exponent(p, w, count, exponent, d);
}

float file_decimal_value(const char *begin, const char *end, const FileDecimal *d) {
  float value;
  if (d->exact) {
    // One multiplication or division of two exact floats rounds correctly
    // by itself.
    value = (float)d->significand;
    value = d->exponent < 0 ? value / powers_of_ten[-d->exponent] : value * powers_of_ten[d->exponent];
    return d->negative ? -value : value;
  }
  // from_chars rounds exactly, as strtof does, but reads no plus sign.
  const char *digits = *begin == '+' ? begin + 1 : begin;
  std::from_chars_result r = std::from_chars(digits, end, value);
  if (r.ec == std::errc() && r.ptr == end) return value;
  // Overflow and underflow leave the value to strtof, which gives the
  // infinity, the zero or the subnormal that the text asks for.
  char text[NUMBER_TEXT];
  size_t n = (size_t)(end - begin);
  if (n > NUMBER_TEXT - 1) n = NUMBER_TEXT - 1;
  memcpy(text, begin, n);
  text[n] = '\0';
  return strtof(text, NULL);
}
