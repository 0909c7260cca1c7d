#include "framed_tcp_socket.h"

#include <stdint.h>

#include "little_endian.h"

int FramedTCPSocket::receiveLength(uint32_t *frameLength, HostAddress *from) {
  unsigned char field[4];
  int r = TCPSocket::receive((char *)field, 4, from);
  if (r > 0) *frameLength = readLE32(field);
  return r;
}

int FramedTCPSocket::receive(char *buffer, int length, HostAddress *from) {
  uint32_t frameLength = 0;
  int r = receiveLength(&frameLength, from);
  if (r <= 0) return r;
  uint32_t room = length > 0 ? (uint32_t)length : 0;
  uint32_t take = frameLength < room ? frameLength : room;
  return r + TCPSocket::receive(buffer, (int)take, from);
}

int FramedTCPSocket::send(const char *data, int length, const HostAddress *to) {
  unsigned char field[4];
  writeLE32(field, length > 0 ? (uint32_t)length : 0);
  if (length <= 0) {
    if (TCPSocket::send((const char *)field, 4, to) <= 0) return 0;
    TCPSocket::send(data, length, to);
    return 4;
  }
  int sent = sendTwoParts((const char *)field, 4, data, length);
  if (sent < 4) return 0;
  return sent < 4 + length ? 4 : 4 + length;
}
