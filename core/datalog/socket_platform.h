#pragma once
// The few places where BSD sockets and Winsock differ, for the socket classes.

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
typedef SOCKET qon_socket_t;
typedef int qon_socklen_t;
#define QON_CLOSE_SOCKET closesocket
#define QON_SEND_FLAGS 0
#define QON_MORE_FLAG 0
// The call found nothing to do without waiting (or a signal came first).
inline bool qon_must_wait() {
  int e = WSAGetLastError();
  return e == WSAEWOULDBLOCK || e == WSAEINTR;
}
// A receive that times out leaves a Winsock connection in an undefined
// state: connections stay non-blocking and each wait is a poll.
#define QON_KERNEL_SLICES 0
#else
#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
typedef int qon_socket_t;
typedef socklen_t qon_socklen_t;
#define QON_CLOSE_SOCKET ::close
// A peer that has gone away must fail the send, not raise SIGPIPE and end
// the host process.
#define QON_SEND_FLAGS MSG_NOSIGNAL
// A frame's length field goes out together with its payload: sent alone, it
// would hold the payload back until the peer acknowledges it (Nagle's rule
// against a delayed acknowledgement), tens of milliseconds per frame.
#ifdef MSG_MORE
#define QON_MORE_FLAG MSG_MORE
#else
#define QON_MORE_FLAG 0
#endif
// The call found nothing to do within its slice (or a signal came first).
inline bool qon_must_wait() { return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR; }
// Connections block in the kernel for one slice at most (SO_RCVTIMEO,
// SO_SNDTIMEO): a read whose bytes are on their way costs one system call,
// as on a plain blocking socket, where a poll before it would cost two.
#define QON_KERNEL_SLICES 1
#endif
