#pragma once
// Decimal numbers of the text layouts: their form and their float value.
#include <stdint.h>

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
