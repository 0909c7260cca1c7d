#pragma once
// The few differences between Windows Sockets and BSD sockets that the
// network layer meets.
#ifdef _WIN32
#include <winsock.h>
typedef int socklen_t;
#define net_close closesocket
#define net_ioctl ioctlsocket
static inline int net_would_block(void) { return WSAGetLastError() == WSAEWOULDBLOCK; }
#define NET_SEND_FLAGS 0
#define NET_SEND_MORE 0
#else
#include <arpa/inet.h>
#include <errno.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#define net_close close
#define net_ioctl ioctl
static inline int net_would_block(void) { return errno == EWOULDBLOCK || errno == EAGAIN; }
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
#endif
