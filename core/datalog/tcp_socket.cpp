#include "tcp_socket.h"

#include <errno.h>
#include <new>
#include <stdio.h>
#include <string.h>

#include "host_interrupt.h"
#include "library_print.h"
#include "peer_wait.h"
#include "system_error.h"
#include "tcp_socket_state.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/time.h>
#include <sys/uio.h>
#endif

static const qon_socket_t NO_HANDLE = (qon_socket_t)-1;

static void setOption(qon_socket_t handle, int level, int option) {
  int one = 1;
  setsockopt(handle, level, option, (const char *)&one, sizeof one);
}

static void closeHandle(qon_socket_t *handle) {
  if (*handle != NO_HANDLE) QON_CLOSE_SOCKET(*handle);
  *handle = NO_HANDLE;
}

// The connection and what was read ahead from it go together.
static void closeConnection(TCPSocketState *state) {
  closeHandle(&state->connHandle);
  state->inboxStart = 0;
  state->inboxEnd = 0;
}

// A read or write that failed part-way leaves the stream out of step: the
// connection goes, and every later call on it fails at once. The caller
// still reports the reason from errno.
static void dropConnection(TCPSocketState *state) {
  int reason = errno;
  if (state) closeConnection(state);
  errno = reason;
}

// How long a call may still wait on its peer. The deadline is taken only
// once the call finds nothing to do, so the usual call that finds its
// bytes already there costs no clock reading, and it is taken anew after
// every bit of progress: the bound is on the peer's silence.
struct Patience {
  bool started;
  PeerDeadline deadline;
};

static Patience freshPatience() {
  Patience p;
  p.started = false;
  p.deadline.end_us = -1;
  return p;
}

// Called when a read or write on `handle` found nothing to do: true when
// it may try again, false when the wait gives up, with errno ETIMEDOUT
// (the peer was silent for the whole time-out), EINTR (the host asked to
// interrupt) or the wait's own error.
static bool waitFor(qon_socket_t handle, int direction, Patience *patience) {
#if QON_KERNEL_SLICES
  // The call has already waited its slice in the kernel.
  (void)handle;
  (void)direction;
  if (!patience->started) {
    patience->deadline = PeerDeadlineStart();
    if (patience->deadline.end_us >= 0) patience->deadline.end_us -= PEER_WAIT_SLICE_MS * 1000;
    patience->started = true;
  }
  if (HostInterruptPending()) {
    errno = EINTR;
    return false;
  }
  if (patience->deadline.end_us >= 0 && PeerWaitNowUs() >= patience->deadline.end_us) {
    errno = ETIMEDOUT;
    return false;
  }
  return true;
#else
  if (!patience->started) {
    patience->deadline = PeerDeadlineStart();
    patience->started = true;
  }
  int r = PeerWaitSocket((intptr_t)handle, direction, &patience->deadline);
  if (r == PEER_WAIT_READY) return true;
  if (r == PEER_WAIT_TIMED_OUT) errno = ETIMEDOUT;
  if (r == PEER_WAIT_INTERRUPTED) errno = EINTR;
  return false;
#endif
}

// After a call that moved some bytes, with more to move: the wait starts
// afresh, but a peer that keeps trickling bytes must not keep the host's
// interrupt waiting. False, with errno EINTR, when the host asks to
// interrupt.
static bool keepGoing(Patience *patience) {
  patience->started = false;
  if (!HostInterruptPending()) return true;
  errno = EINTR;
  return false;
}

// Makes a connection (or a listening socket) wait in slices: blocking for
// at most one slice per call where the kernel bounds it, else
// non-blocking. False when the socket refuses.
static bool waitInSlices(qon_socket_t handle) {
#if QON_KERNEL_SLICES
  int flags = fcntl(handle, F_GETFL, 0);
  if (flags < 0 || fcntl(handle, F_SETFL, flags & ~O_NONBLOCK) != 0) return false;
  struct timeval slice;
  slice.tv_sec = 0;
  slice.tv_usec = PEER_WAIT_SLICE_MS * 1000;
  return setsockopt(handle, SOL_SOCKET, SO_RCVTIMEO, &slice, sizeof slice) == 0 &&
         setsockopt(handle, SOL_SOCKET, SO_SNDTIMEO, &slice, sizeof slice) == 0;
#else
  return PeerWaitNonBlocking((intptr_t)handle) == 0;
#endif
}

static bool hasConnection(const TCPSocketState *state) { return state && state->connHandle != NO_HANDLE; }

static TCPSocketState *newState(bool noDelay) {
  TCPSocketState *s = new (std::nothrow) TCPSocketState;
  if (!s) return NULL;
  memset(s, 0, sizeof *s);
  s->localHandle = NO_HANDLE;
  s->connHandle = NO_HANDLE;
  s->noDelay = noDelay;
  return s;
}

TCPSocket::TCPSocket(bool noDelay) : state(newState(noDelay)) {}

TCPSocket::~TCPSocket() {
  close();
  delete state;
}

bool TCPSocket::open(int port) {
  if (!state) return false;
  closeHandle(&state->localHandle);
  state->localHandle = socket(AF_INET, SOCK_STREAM, 0);
  setOption(state->localHandle, SOL_SOCKET, SO_REUSEADDR);
  if (state->noDelay) setOption(state->localHandle, IPPROTO_TCP, TCP_NODELAY);
  memset(&state->localAddr, 0, sizeof state->localAddr);
  state->localAddr.sin_family = AF_INET;
  state->localAddr.sin_addr.s_addr = htonl(INADDR_ANY);
  state->localAddr.sin_port = htons((uint16_t)port);
  if (bind(state->localHandle, (struct sockaddr *)&state->localAddr, sizeof state->localAddr) != 0) {
    reportSystemError("cannot bind port ");
    return false;
  }
  return true;
}

bool TCPSocket::close() {
  if (!state) return true;
  closeHandle(&state->localHandle);
  closeConnection(state);
  return true;
}

bool TCPSocket::connect(const HostAddress *server) {
  if (!state || !server) return false;
  // A socket connected a second time lets go of the first connection.
  closeConnection(state);
  memset(&state->peerAddr, 0, sizeof state->peerAddr);
  state->peerAddr.sin_family = AF_INET;
  state->peerAddr.sin_addr.s_addr = server->ip;
  state->peerAddr.sin_port = htons(server->port);
  state->connHandle = socket(AF_INET, SOCK_STREAM, 0);
  if (state->noDelay) setOption(state->connHandle, IPPROTO_TCP, TCP_NODELAY);
  PeerDeadline deadline = PeerDeadlineStart();
  if (PeerWaitConnect((intptr_t)state->connHandle, (struct sockaddr *)&state->peerAddr, sizeof state->peerAddr,
                      &deadline) == PEER_WAIT_READY &&
      waitInSlices(state->connHandle))
    return true;
  // The caller reports the reason from errno, which closing must not change.
  int reason = errno;
  closeHandle(&state->connHandle);
  errno = reason;
  return false;
}

// Hands out read-ahead bytes; how many were copied.
static int takeAhead(TCPSocketState *state, char *buffer, int length) {
  int ahead = state->inboxEnd - state->inboxStart;
  int n = ahead < length ? ahead : length;
  if (n <= 0) return 0;
  memcpy(buffer, state->inbox + state->inboxStart, (size_t)n);
  state->inboxStart += n;
  if (state->inboxStart == state->inboxEnd) state->inboxStart = state->inboxEnd = 0;
  return n;
}

// One recv for the rest of a read: a short rest reads ahead into the
// inbox, a long one goes straight to the caller's buffer.
static int receiveSome(TCPSocketState *state, qon_socket_t handle, char *buffer, int length) {
  if (!state || length >= (int)sizeof state->inbox) return (int)recv(handle, buffer, (size_t)length, 0);
  int n = (int)recv(handle, state->inbox, sizeof state->inbox, 0);
  if (n <= 0) return n;
  state->inboxStart = 0;
  state->inboxEnd = n;
  return takeAhead(state, buffer, length);
}

void TCPSocket::attach(intptr_t connected) {
  if (!state) return;
  closeConnection(state);
  state->connHandle = (qon_socket_t)connected;
  waitInSlices(state->connHandle);
}

bool TCPSocket::connected() const { return hasConnection(state); }

int TCPSocket::receive(char *buffer, int length, HostAddress * /*from*/) {
  if (length <= 0) return 0;
  if (!hasConnection(state)) {
    errno = ENOTCONN;
    reportSystemError(" cannot receive data ");
    return -1;
  }
  qon_socket_t handle = state->connHandle;
  int got = takeAhead(state, buffer, length);
  Patience patience = freshPatience();
  while (got < length) {
    int n = receiveSome(state, handle, buffer + got, length - got);
    if (n > 0) {
      got += n;
      if (got == length || keepGoing(&patience)) continue;
      n = -1;
    } else if (n == 0) {
      LibraryPrint(LIBRARY_STDOUT, " connection closed by client\n");
      closeConnection(state);
      // What the caller reports: the connection is gone, not the last
      // slice's time-out.
      errno = ENOTCONN;
      return 0;
    } else if (qon_must_wait() && waitFor(handle, PEER_WAIT_READ, &patience)) {
      continue;
    }
    reportSystemError(" cannot receive data ");
    dropConnection(state);
    return n;
  }
  return length;
}

int TCPSocket::send(const char *data, int length, const HostAddress * /*to*/) {
  return sendAll(data, length, QON_SEND_FLAGS);
}

int TCPSocket::sendFirstPart(const char *data, int length) {
  return sendAll(data, length, QON_SEND_FLAGS | QON_MORE_FLAG);
}

#ifndef _WIN32
// Both parts in as few system calls as the socket takes: usually one.
int TCPSocket::sendTwoParts(const char *first, int firstLength, const char *second, int secondLength) {
  if (!hasConnection(state)) {
    errno = ENOTCONN;
    return 0;
  }
  qon_socket_t handle = state->connHandle;
  int total = firstLength + secondLength;
  int sent = 0;
  Patience patience = freshPatience();
  while (sent < total) {
    struct iovec parts[2];
    int k = 0;
    if (sent < firstLength) {
      parts[k].iov_base = (void *)(first + sent);
      parts[k++].iov_len = (size_t)(firstLength - sent);
    }
    int intoSecond = sent > firstLength ? sent - firstLength : 0;
    parts[k].iov_base = (void *)(second + intoSecond);
    parts[k++].iov_len = (size_t)(secondLength - intoSecond);
    struct msghdr message;
    memset(&message, 0, sizeof message);
    message.msg_iov = parts;
    message.msg_iovlen = (size_t)k;
    int n = (int)sendmsg(handle, &message, QON_SEND_FLAGS);
    if (n > 0) {
      sent += n;
      if (sent == total || keepGoing(&patience)) continue;
    } else if (n < 0 && qon_must_wait() && waitFor(handle, PEER_WAIT_WRITE, &patience)) {
      continue;
    }
    dropConnection(state);
    break;
  }
  return sent;
}
#else
int TCPSocket::sendTwoParts(const char *first, int firstLength, const char *second, int secondLength) {
  if (sendFirstPart(first, firstLength) <= 0) return 0;
  return firstLength + (send(second, secondLength, NULL) <= 0 ? 0 : secondLength);
}
#endif

int TCPSocket::sendAll(const char *data, int length, int flags) {
  if (!hasConnection(state)) {
    errno = ENOTCONN;
    return 0;
  }
  qon_socket_t handle = state->connHandle;
  if (length <= 0) {
    ::send(handle, data, 0, flags);
    return 0;
  }
  int sent = 0;
  Patience patience = freshPatience();
  while (sent < length) {
    int n = (int)::send(handle, data + sent, (size_t)(length - sent), flags);
    if (n > 0) {
      sent += n;
      if (sent == length || keepGoing(&patience)) continue;
    } else if (n < 0 && qon_must_wait() && waitFor(handle, PEER_WAIT_WRITE, &patience)) {
      // A peer that does not read makes the send wait once the buffers on
      // both sides are full.
      continue;
    }
    dropConnection(state);
    return 0;
  }
  return length;
}

static bool acceptWorthRetrying(int error) { return error == ECONNABORTED || error == EPROTO; }

TCPSocket *TCPSocket::accept(HostAddress *peer) {
  if (!state || state->localHandle == NO_HANDLE) return NULL;
  if (listen(state->localHandle, 5) != 0 || !waitInSlices(state->localHandle)) return NULL;
  qon_socket_t conn;
  // Waiting for a caller has the same bound as waiting on a peer.
  Patience patience = freshPatience();
  for (;;) {
    qon_socklen_t size = sizeof state->peerAddr;
    conn = ::accept(state->localHandle, (struct sockaddr *)&state->peerAddr, &size);
    if (conn != NO_HANDLE) break;
    if (qon_must_wait()) {
      if (!waitFor(state->localHandle, PEER_WAIT_READ, &patience)) return NULL;
    } else if (!acceptWorthRetrying(errno)) {
      return NULL;
    }
  }
  waitInSlices(conn);
  if (peer) {
    peer->ip = state->peerAddr.sin_addr.s_addr;
    peer->port = ntohs(state->peerAddr.sin_port);
  }
  TCPSocket *accepted = new (std::nothrow) TCPSocket(false);
  if (!accepted || !accepted->state) {
    delete accepted;
    QON_CLOSE_SOCKET(conn);
    return NULL;
  }
  accepted->state->connHandle = conn;
  accepted->state->peerAddr = state->peerAddr;
  return accepted;
}

int TCPSocket::localPort() const {
  if (!state || state->localHandle == NO_HANDLE) return -1;
  struct sockaddr_in bound;
  qon_socklen_t size = sizeof bound;
  if (getsockname(state->localHandle, (struct sockaddr *)&bound, &size) != 0) return -1;
  return ntohs(bound.sin_port);
}
