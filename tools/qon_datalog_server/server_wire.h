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
  // The server refuses frames above this size instead of buffering them.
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

// The receiving side of a connection, with the bytes read ahead of the
// frame in hand.
struct WireReader {
  int fd;
  unsigned char ahead[4096];
  size_t start;
  size_t end;
};

// Reads one whole frame: false when the peer closed, broke off or sent a
// frame above WIRE_MAX_FRAME.
bool readFrame(WireReader &in, std::vector<unsigned char> &payload);
bool writeFrame(int fd, const unsigned char *data, uint32_t length);
// Two frames in one send, so that a reply reaches the client as one
// segment rather than a header that wakes it and a payload it waits for.
bool writeFrames(int fd, const std::vector<unsigned char> &first, const std::vector<unsigned char> &second);
bool writeFrame(int fd, const std::vector<unsigned char> &payload);

// A header frame shorter than 24 bytes reads as if padded with zeros.
WireHeader decodeHeader(const std::vector<unsigned char> &frame);
std::vector<unsigned char> encodeHeader(int32_t type, int32_t param, uint32_t count);
