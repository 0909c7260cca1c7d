#pragma once
// TCPSocket: TCP over IPv4 with whole-buffer reads and writes.
// `open` makes a bound local socket (the listening one for `accept`);
// `connect` makes the connected socket that `receive` and `send` use.
//
// Every wait on the peer (connecting, a read that has not all its bytes, a
// write the peer does not take) gives up once the peer has been silent for
// the module's time-out (support/peer_wait.h), or when the host asks to
// interrupt; errno then says ETIMEDOUT or EINTR. A read or write that
// fails takes the connection down, since the stream is then out of step;
// every later read or write fails at once with ENOTCONN.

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
  // Reads exactly `length` bytes: `length` on success, 0 when the peer closed,
  // a negative result on error; the connection is closed here in both cases.
  int receive(char *buffer, int length, HostAddress *from) override;
  // Writes all `length` bytes: `length` on success, 0 on failure.
  int send(const char *data, int length, const HostAddress *to) override;

  // False when the connection is refused, cannot be made or the wait for
  // it gave up; the reason is in errno.
  virtual bool connect(const HostAddress *server);
  // Waits for one connection on the opened socket and returns it as a new
  // plain TCPSocket (owned by the caller); none when the local socket cannot
  // listen or accept at all, or no caller came within the time-out.
  virtual TCPSocket *accept(HostAddress *peer);

  // Makes `connected`, a connection made elsewhere (one end of a socket
  // pair in the tests), this socket's connection; a connection held
  // before is closed.
  void attach(intptr_t connected);
  // Whether there is a connection to read from and write to.
  bool connected() const;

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
