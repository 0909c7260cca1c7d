#pragma once
// Decimal numbers of the text layouts: their form and their float value.
#include <stdint.h>
#include <string.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// What a scan learnt about a number on the way, so that most values need
// no second look at the digits.
typedef struct FileDecimal {
  uint32_t significand;  // the digits as an integer, when `exact`
  int exponent;          // the power of ten to apply to it
  bool exact;            // both are exact in single precision
  bool negative;
  bool mark_without_digits;  // an exponent mark follows, with no digits
} FileDecimal;

// Scans a decimal number at p: an optional sign, digits with an optional
// point (at least one digit in all) and an exponent (a mark, an optional
// sign and digits). Returns its end, before a mark without digits; p
// itself when no number starts there. The byte after the text must not
// continue a number (the zero byte, a separator, ...).
const char *file_scan_decimal(const char *p, FileDecimal *d);

// The float nearest to the number [begin, end) scanned into d (at most 511
// characters): the value strtof gives for that text in the C locale,
// out-of-range values included.
float file_decimal_value(const char *begin, const char *end, const FileDecimal *d);

// As file_scan_decimal, for text in a buffer that can be read for 16 bytes
// past the byte after the number (the blocks of read/blocks.h): the digits
// are taken eight at a time, without a test per digit.
inline const char *file_scan_decimal_padded(const char *p, FileDecimal *d);
// For text in such a buffer: see below.
inline const char *file_parse_common(const char *p, float *out);

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ && defined(__GNUC__)

inline bool file_is_digit_char(char c) { return (unsigned char)(c - '0') < 10; }

// The number of decimal digits that begin the 8 bytes x, the first byte
// lowest. A byte's test may be spoilt by a carry from a byte before it,
// but only from one that is no digit, after which nothing counts.
inline int file_leading_digits(uint64_t x) {
  uint64_t high = x & 0xF0F0F0F0F0F0F0F0ull;
  uint64_t past_nine = (x + 0x0606060606060606ull) & 0xF0F0F0F0F0F0F0F0ull;
  uint64_t other = (high | (past_nine >> 4)) ^ 0x3333333333333333ull;  // zero for a digit
  uint64_t marks = (((other & 0x7F7F7F7F7F7F7F7Full) + 0x7F7F7F7F7F7F7F7Full) | other) & 0x8080808080808080ull;
  return marks ? __builtin_ctzll(marks) >> 3 : 8;
}

// The value of the first n (1 to 8) digits of x.
inline uint32_t file_digits_value(uint64_t x, int n) {
  uint64_t t = (x - 0x3030303030303030ull) << (8 * (8 - n));
  t = t * 10 + (t >> 8);
  t = (((t & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
       (((t >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >>
      32;
  return (uint32_t)t;
}

// The digits at p appended to *w (as long as they fit: past 19 digits the
// caller no longer uses *w); returns their end and adds their number.
inline const char *file_digit_run(const char *p, uint64_t *w, size_t *count) {
  static const uint64_t scale[9] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
  for (;;) {
    uint64_t x;
    memcpy(&x, p, 8);
    int n = file_leading_digits(x);
    if (n == 0) return p;
    *w = *w * scale[n] + file_digits_value(x, n);
    *count += (size_t)n;
    p += n;
    if (n < 8) return p;
  }
}

const char *file_scan_exponent(const char *p, uint64_t w, size_t count, long exponent,
                               FileDecimal *d);

// The number of decimal digits that begin the 16 bytes at p (0 to 16).
inline int file_leading_digits16(const char *p) {
#if defined(__SSE2__)
  __m128i t = _mm_sub_epi8(_mm_loadu_si128((const __m128i *)p), _mm_set1_epi8('0'));
  // A digit is a byte that is at most 9 above '0'.
  __m128i nine = _mm_set1_epi8(9);
  unsigned digits = (unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(t, nine), nine));
  return __builtin_ctz(~digits | 0x10000u);
#else
  uint64_t x;
  memcpy(&x, p, 8);
  int n = file_leading_digits(x);
  if (n < 8) return n;
  memcpy(&x, p + 8, 8);
  return 8 + file_leading_digits(x);
#endif
}

// The value of the first n (0 to 8) digits at p.
inline uint64_t file_digits_at(const char *p, int n) {
  uint64_t x;
  memcpy(&x, p, 8);
  return n ? file_digits_value(x, n) : 0;
}

// The common number of a recording: a sign, up to 19 digits with a point
// (at most 8 before it, 16 after it) and at most two of exponent, whose
// digits make an integer of at most 2^24 and whose power of ten is at most
// 10: one division or multiplication of two exact floats gives its float
// exactly. For text that can be read for 16 bytes past the byte after the
// number. Returns its end with the value in *out, or none for any other
// text (which the general reading takes).
inline const char *file_parse_common(const char *p, float *out) {
  static const uint64_t scale[9] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
  static const float tens[11] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
  bool negative = *p == '-';
  p += (*p == '-') | (*p == '+');
  int whole = file_leading_digits16(p);
  if (whole > 8) return NULL;
  uint64_t w = file_digits_at(p, whole);
  p += whole;
  int fraction = 0;
  if (*p == '.') {
    p++;
    fraction = file_leading_digits16(p);
    if (fraction <= 8) {
      w = w * scale[fraction] + file_digits_at(p, fraction);
    } else {
      if (fraction == 16 || whole + fraction > 19) return NULL;
      w = (w * scale[8] + file_digits_at(p, 8)) * scale[fraction - 8] + file_digits_at(p + 8, fraction - 8);
    }
    p += fraction;
  }
  if (whole + fraction == 0) return NULL;
  int e = -fraction;
  if ((*p | 0x20) == 'e') {
    const char *q = p + 1;
    bool below = *q == '-';
    q += (*q == '-') | (*q == '+');
    if (!file_is_digit_char(q[0])) return NULL;
    int k = q[0] - '0';
    q++;
    if (file_is_digit_char(q[0])) k = k * 10 + (*q++ - '0');
    if (file_is_digit_char(q[0])) return NULL;
    e += below ? -k : k;
    p = q;
  }
  if (w > (1u << 24)) return NULL;
  if (e < -10 || e > 10) {
    if (w != 0) return NULL;
    e = 0;
  }
  float v = (float)w;
  v = e < 0 ? v / tens[-e] : v * tens[e];
  // The sign as a bit, not as a branch that half the numbers take.
  uint32_t bits;
  memcpy(&bits, &v, 4);
  bits ^= (uint32_t)negative << 31;
  memcpy(out, &bits, 4);
  return p;
}

inline const char *file_scan_decimal_padded(const char *p, FileDecimal *d) {
  const char *start = p;
  d->negative = *p == '-';
  if (*p == '+' || *p == '-') p++;
  uint64_t w = 0;
  size_t count = 0;
  p = file_digit_run(p, &w, &count);
  long exponent = 0;
  if (*p == '.') {
    const char *fraction = ++p;
    p = file_digit_run(p, &w, &count);
    exponent = -(long)(p - fraction);
  }
  if (count == 0) return start;
  return file_scan_exponent(p, w, count, exponent, d);
}

#else

inline const char *file_scan_decimal_padded(const char *p, FileDecimal *d) { return file_scan_decimal(p, d); }
inline const char *file_parse_common(const char *, float *) { return NULL; }

#endif
