#pragma once
// TCPSocket: blocking TCP over IPv4 with whole-buffer reads and writes.
// `open` makes a bound local socket (the listening one for `accept`);
// `connect` makes the connected socket that `receive` and `send` use.

#include <stdint.h>

#include "socket.h"

struct TCPSocketState;

class TCPSocket : public Socket {
 public:
  explicit TCPSocket(bool noDelay = false);
  ~TCPSocket() override;

  bool open(int port) override;
  // Releases the local and the connected socket; always true.
  bool close() override;
  // Reads exactly `length` bytes: `length` on success, 0 when the peer closed
  // (the connection is then closed here too), a negative result on error.
  int receive(char *buffer, int length, HostAddress *from) override;
  // Writes all `length` bytes: `length` on success, 0 on failure.
  int send(const char *data, int length, const HostAddress *to) override;

  virtual bool connect(const HostAddress *server);
  // Waits for one connection on the opened socket and returns it as a new
  // plain TCPSocket (owned by the caller); none when the local socket cannot
  // listen or accept at all.
  virtual TCPSocket *accept(HostAddress *peer);

  // Makes `connected`, a connection made elsewhere (one end of a socket
  // pair in the tests), this socket's connection; a connection held
  // before is closed.
  void attach(intptr_t connected);

  // The port the local socket is bound to, or -1; lets a caller that opened
  // port 0 tell its peers where to connect.
  int localPort() const;

 protected:
  // send() with more to follow at once: the bytes may wait for the rest
  // instead of going out as a segment of their own.
  int sendFirstPart(const char *data, int length);
  // Both parts back to back, as one segment where they fit; the number of
  // bytes sent, short of both lengths when the connection failed.
  int sendTwoParts(const char *first, int firstLength, const char *second, int secondLength);

 private:
  int sendAll(const char *data, int length, int flags);

  TCPSocket(const TCPSocket &) = delete;
  TCPSocket &operator=(const TCPSocket &) = delete;

  TCPSocketState *state;
};
