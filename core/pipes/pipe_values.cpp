// Numbers as they travel in binary data packets.
#include <stdint.h>
#include <string.h>

#include "pipe.h"

static void put32(unsigned char *out, uint32_t bits) {
  out[0] = (unsigned char)(bits >> 24);
  out[1] = (unsigned char)(bits >> 16);
  out[2] = (unsigned char)(bits >> 8);
  out[3] = (unsigned char)bits;
}

static uint32_t get32(const unsigned char *in) {
  return ((uint32_t)in[0] << 24) | ((uint32_t)in[1] << 16) | ((uint32_t)in[2] << 8) | in[3];
}

void PipePutFloat(unsigned char *out, float value) {
  uint32_t bits;
  memcpy(&bits, &value, 4);
  put32(out, bits);
}

float PipeGetFloat(const unsigned char *in) {
  uint32_t bits = get32(in);
  float value;
  memcpy(&value, &bits, 4);
  return value;
}

// Peers read the two halves in this order; it is not the big-endian order
// of the whole 64-bit pattern.
void PipePutDouble(unsigned char *out, double value) {
  uint64_t bits;
  memcpy(&bits, &value, 8);
  put32(out, (uint32_t)bits);
  put32(out + 4, (uint32_t)(bits >> 32));
}

double PipeGetDouble(const unsigned char *in) {
  uint64_t bits = (uint64_t)get32(in) | ((uint64_t)get32(in + 4) << 32);
  double value;
  memcpy(&value, &bits, 8);
  return value;
}
