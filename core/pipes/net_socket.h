#pragma once
// The few differences between Windows Sockets and BSD sockets that the
// network layer meets.
#ifdef _WIN32
// winsock2.h, not winsock.h: the waits (support/peer_wait.h) need it, and
// the two cannot be included together.
#include <winsock2.h>
typedef int socklen_t;
#define NET_CLOSE closesocket
#define NET_IOCTL ioctlsocket
static inline int NetWouldBlock(void) { return WSAGetLastError() == WSAEWOULDBLOCK; }
#define NET_SEND_FLAGS 0
#define NET_SEND_MORE 0
// The sockets are non-blocking from their connect on.
#define NET_DONTWAIT 0
#else
#include <arpa/inet.h>
#include <errno.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#define NET_CLOSE close
#define NET_IOCTL ioctl
static inline int NetWouldBlock(void) { return errno == EWOULDBLOCK || errno == EAGAIN; }
// A peer that has gone away must show as a failed send, not as a signal
// that ends the host process.
#ifdef MSG_NOSIGNAL
#define NET_SEND_FLAGS MSG_NOSIGNAL
#else
#define NET_SEND_FLAGS 0
#endif
// Holds a frame's length header back until its body follows, so that the
// two leave in one segment despite TCP_NODELAY.
#ifdef MSG_MORE
#define NET_SEND_MORE MSG_MORE
#else
#define NET_SEND_MORE 0
#endif
// Every send and receive returns at once, whatever mode the socket is in
// (a pipe may be given a blocking socket): a wait is always one of ours,
// bounded and in slices.
#define NET_DONTWAIT MSG_DONTWAIT
#endif

#include "peer_wait.h"

// One wait of the network layer on its peer. The deadline starts at the
// first wait and starts again after every step of progress, so that the
// bound is on the peer's silence, not on the length of the exchange.
typedef struct NetWait {
  int started;
  PeerDeadline deadline;
} NetWait;

static inline void NetWaitBegin(NetWait *wait) { wait->started = 0; }
static inline void NetWaitProgress(NetWait *wait) { wait->started = 0; }

// 0 once the socket is ready for `direction` (PEER_WAIT_READ or
// PEER_WAIT_WRITE); -1 when the wait gives up: the time-out passed (which
// is logged, `what` saying what did not happen), the host asked to
// interrupt, or the wait itself failed.
int NetWaitReady(NetWait *wait, int socket, int direction, const char *what);
