#pragma once
// The text of a sample as the writer writes it: the shortest decimal that
// reads back as the same float, in fixed or exponent form, whichever is
// shorter ("0.1", "-1e-07", "3.4028235e+38", "-0"). An infinity is "inf"
// or "-inf" and a not-a-number "NaN", the words the column reader takes.
#include <charconv>
#include <math.h>
#include <string.h>

// Room that any float's text fits in ("-1.17549435e-38" and one to spare).
enum { FLOAT_TEXT_SIZE = 24 };

// Writes the text at `out` (no terminating zero) and returns its end.
inline char *FloatTextWrite(char *out, float x) {
  if (isfinite(x)) return std::to_chars(out, out + FLOAT_TEXT_SIZE, x).ptr;
  const char *word = isnan(x) ? "NaN" : x > 0 ? "inf" : "-inf";
  size_t n = strlen(word);
  memcpy(out, word, n);
  return out + n;
}
