#include "server_wire.h"

#include <errno.h>
#include <sys/socket.h>
#include <unistd.h>

void putLE32(std::vector<unsigned char> &out, uint32_t value) {
  for (int i = 0; i < 4; i++) out.push_back((unsigned char)(value >> (8 * i)));
}

uint32_t getLE32(const unsigned char *p) {
  return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

static bool readAll(int fd, unsigned char *buffer, size_t length) {
  size_t got = 0;
  while (got < length) {
    ssize_t n = recv(fd, buffer + got, length - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += (size_t)n;
  }
  return true;
}

static bool writeAll(int fd, const unsigned char *data, size_t length) {
  size_t sent = 0;
  while (sent < length) {
    ssize_t n = send(fd, data + sent, length - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += (size_t)n;
  }
  return true;
}

bool readFrame(int fd, std::vector<unsigned char> &payload) {
  unsigned char field[4];
  if (!readAll(fd, field, 4)) return false;
  uint32_t length = getLE32(field);
  if (length > WIRE_MAX_FRAME) return false;
  payload.resize(length);
  return length == 0 || readAll(fd, payload.data(), length);
}

bool writeFrame(int fd, const unsigned char *data, uint32_t length) {
  std::vector<unsigned char> frame;
  frame.reserve(4 + (size_t)length);
  putLE32(frame, length);
  frame.insert(frame.end(), data, data + length);
  return writeAll(fd, frame.data(), frame.size());
}

bool writeFrame(int fd, const std::vector<unsigned char> &payload) {
  return writeFrame(fd, payload.data(), (uint32_t)payload.size());
}

WireHeader decodeHeader(const std::vector<unsigned char> &frame) {
  unsigned char bytes[WIRE_HEADER_SIZE] = {0};
  for (size_t i = 0; i < frame.size() && i < sizeof bytes; i++) bytes[i] = frame[i];
  WireHeader h;
  h.type = (int32_t)getLE32(bytes);
  h.size = (int32_t)getLE32(bytes + 4);
  h.param = (int32_t)getLE32(bytes + 8);
  h.count = getLE32(bytes + 12);
  h.option = (int32_t)getLE32(bytes + 20);
  return h;
}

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
