#include "file_number.h"

#include <stdlib.h>
#include <string.h>

#include <charconv>

enum { NUMBER_TEXT = 512 };

float file_decimal_value(const char *begin, const char *end) {
  // from_chars rounds exactly, as strtof does, but reads no plus sign.
  const char *digits = *begin == '+' ? begin + 1 : begin;
  float value;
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
