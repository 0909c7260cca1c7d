#pragma once
// A binary sample as the file holds it: an IEEE float, its most
// significant byte first, whatever the host's order. The readers and the
// writer turn the same words the same way.
#include <stdint.h>
#include <string.h>

// Between the file's order and the host's, both ways.
inline uint32_t SampleWordSwap(uint32_t w) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  return w;
#elif defined(__GNUC__)
  return __builtin_bswap32(w);
#else
  return (w >> 24) | ((w >> 8) & 0xff00u) | ((w << 8) & 0xff0000u) | (w << 24);
#endif
}

inline float SampleWordToFloat(uint32_t file_word) {
  uint32_t w = SampleWordSwap(file_word);
  float x;
  memcpy(&x, &w, 4);
  return x;
}

inline uint32_t SampleWordFromFloat(float x) {
  uint32_t w;
  memcpy(&w, &x, 4);
  return SampleWordSwap(w);
}
