/*
 * Moves length-prefixed frames over a socket and converts header fields to and from little-endian
 * bytes. readFrame takes its bytes through readAll, which may receive more than the frame needs
 * and keeps the rest in the WireReader, so every read of a connection has to go through the same
 * reader. The write functions join prefix and payload in one buffer and hand it to writeAll.
 * Nothing here locks, so a connection should be used by one thread at a time.
 */
#include "server_wire.h"

#include <errno.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

// Shifting makes the result independent of the host's byte order: 258 becomes the bytes 2, 1, 0,
// 0.
void putLE32(std::vector<unsigned char> &out, uint32_t value) {
  for (int i = 0; i < 4; i++) out.push_back((unsigned char)(value >> (8 * i)));
}

uint32_t getLE32(const unsigned char *p) {
  // Each byte is widened to uint32_t before the shift; as a promoted int, a top byte of 128 or
  // more would shift into the sign bit.
  return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

// What was read ahead goes out first; a short rest reads ahead as much as
// the client has sent (one recv for a whole request), a long one goes
// straight to the caller's buffer.
static bool readAll(WireReader &in, unsigned char *buffer, size_t length) {
  size_t got = 0;
  while (got < length) {
    if (in.start < in.end) {
      size_t n = in.end - in.start < length - got ? in.end - in.start : length - got;
      memcpy(buffer + got, in.ahead + in.start, n);
      in.start += n;
      got += n;
      continue;
    }
    // Reached only when the read-ahead buffer is empty, so refilling it from 0 overwrites nothing
    // unread. With 5000 bytes still to get, recv writes straight to the caller; with 100 it fills
    // the buffer and the next round copies from there.
    bool direct = length - got >= sizeof in.ahead;
    ssize_t n = direct ? recv(in.fd, buffer + got, length - got, 0) : recv(in.fd, in.ahead, sizeof in.ahead, 0);
    if (n < 0 && errno == EINTR) continue;
    // A result of 0 means the peer has closed, which is a failure even halfway through a frame.
    if (n <= 0) return false;
    if (direct) {
      got += (size_t)n;
    } else {
      in.start = 0;
      in.end = (size_t)n;
    }
  }
  return true;
}

static bool writeAll(int fd, const unsigned char *data, size_t length) {
  size_t sent = 0;
  while (sent < length) {
    // send may accept only part of the data, hence the loop. MSG_NOSIGNAL turns a closed peer into
    // an error return instead of a SIGPIPE.
    ssize_t n = send(fd, data + sent, length - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += (size_t)n;
  }
  return true;
}

bool readFrame(WireReader &in, std::vector<unsigned char> &payload) {
  unsigned char field[4];
  if (!readAll(in, field, 4)) return false;
  uint32_t length = getLE32(field);
  // Tested before the resize, so that an announced length alone cannot force a huge allocation. A
  // frame of exactly WIRE_MAX_FRAME bytes still passes.
  if (length > WIRE_MAX_FRAME) return false;
  payload.resize(length);
  return length == 0 || readAll(in, payload.data(), length);
}

bool writeFrame(int fd, const unsigned char *data, uint32_t length) {
  std::vector<unsigned char> frame;
  frame.reserve(4 + (size_t)length);
  putLE32(frame, length);
  frame.insert(frame.end(), data, data + length);
  return writeAll(fd, frame.data(), frame.size());
}

bool writeFrames(int fd, const std::vector<unsigned char> &first, const std::vector<unsigned char> &second) {
  std::vector<unsigned char> frames;
  // The 8 bytes are the two length prefixes.
  frames.reserve(8 + first.size() + second.size());
  putLE32(frames, (uint32_t)first.size());
  frames.insert(frames.end(), first.begin(), first.end());
  putLE32(frames, (uint32_t)second.size());
  frames.insert(frames.end(), second.begin(), second.end());
  return writeAll(fd, frames.data(), frames.size());
}

bool writeFrame(int fd, const std::vector<unsigned char> &payload) {
  return writeFrame(fd, payload.data(), (uint32_t)payload.size());
}

// Bytes beyond the 24th are ignored. An empty frame decodes to type 0, which is WIRE_REQUEST_VARS.
WireHeader decodeHeader(const std::vector<unsigned char> &frame) {
  unsigned char bytes[WIRE_HEADER_SIZE] = {0};
  for (size_t i = 0; i < frame.size() && i < sizeof bytes; i++) bytes[i] = frame[i];
  WireHeader h;
  h.type = (int32_t)getLE32(bytes);
  h.size = (int32_t)getLE32(bytes + 4);
  h.param = (int32_t)getLE32(bytes + 8);
  h.count = getLE32(bytes + 12);
  // The four bytes at offset 16 are not decoded; option is the sixth field.
  h.option = (int32_t)getLE32(bytes + 20);
  return h;
}

// Six fields of 4 bytes make up WIRE_HEADER_SIZE, so a field added here changes the size sent in
// the second one. The last two are sent as zero.
std::vector<unsigned char> encodeHeader(int32_t type, int32_t param, uint32_t count) {
  std::vector<unsigned char> h;
  putLE32(h, (uint32_t)type);
  putLE32(h, WIRE_HEADER_SIZE);
  putLE32(h, (uint32_t)param);
  putLE32(h, count);
  putLE32(h, 0);
  putLE32(h, 0);
  return h;
}
