#pragma once
// The data-log server's side of the wire: length-prefixed frames and the
// little-endian fields of the 24-byte message header.

#include <stddef.h>
#include <stdint.h>

#include <vector>

enum {
  WIRE_REQUEST_VARS = 0,
  WIRE_VARS = 1,
  WIRE_SETUP = 2,
  WIRE_RECORD = 4,
  WIRE_REQUEST_DATA = 6,
  WIRE_DATA = 8,
  WIRE_NO_DATA = 9,
  WIRE_HEADER_SIZE = 24,
  // The server drops a client that announces a frame above this size
  // instead of buffering it.
  WIRE_MAX_FRAME = 1 << 20
};

struct WireHeader {
  int32_t type;
  int32_t size;
  int32_t param;
  uint32_t count;
  int32_t option;
};

void putLE32(std::vector<unsigned char> &out, uint32_t value);
uint32_t getLE32(const unsigned char *p);
// Appends one frame: its length, then its bytes.
void appendFrame(std::vector<unsigned char> &out, const std::vector<unsigned char> &payload);

// A header frame shorter than 24 bytes reads as if padded with zeros.
WireHeader decodeHeader(const std::vector<unsigned char> &frame);
std::vector<unsigned char> encodeHeader(int32_t type, int32_t param, uint32_t count);
