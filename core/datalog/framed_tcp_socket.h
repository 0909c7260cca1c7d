#pragma once
// FramedTCPSocket: every send is one frame and every receive reads one frame.
// A frame is a 4-byte little-endian payload length followed by the payload.

#include <stdint.h>

#include "tcp_socket.h"

class FramedTCPSocket : public TCPSocket {
 public:
  explicit FramedTCPSocket(bool noDelay = false) : TCPSocket(noDelay) {}
  ~FramedTCPSocket() override {}

  // Reads the length field L, then the smaller of L and `length` payload
  // bytes into `buffer`: 4 plus the payload bytes on success. The length
  // field's failure (0 or less) is passed on unchanged; a failure inside the
  // payload shows as a result of 4 or less. When L exceeds `length`, the
  // rest of the frame stays in the stream.
  int receive(char *buffer, int length, HostAddress *from) override;
  // The two halves of receive, for a caller that takes a long payload in
  // pieces: the length field (4 on success, else the failure), then
  // exactly `length` bytes of the payload (`length` on success).
  int receiveLength(uint32_t *frameLength, HostAddress *from);
  int receivePart(char *buffer, int length, HostAddress *from) { return TCPSocket::receive(buffer, length, from); }
  // 4 + `length` when the whole frame went out, 4 when only the length field
  // did (or the frame is empty), 0 when the length field could not be sent.
  int send(const char *data, int length, const HostAddress *to) override;

  TCPSocket *accept(HostAddress *peer) override { return TCPSocket::accept(peer); }
};
