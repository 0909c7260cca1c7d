// Starting the socket layer and opening a connection with the library's
// socket options.
#include <stdio.h>
#include <stdint.h>
#include <string.h>

#include "library_print.h"
#include "logger.h"
#include "net_socket.h"
#include "network.h"

void netStartup(void) {
#ifdef _WIN32
  WSADATA data;
  if (WSAStartup(MAKEWORD(1, 1), &data) != 0)
    log_message(LOG_ERROR, "libqonpipes: No winsock.dll installed!\n");
#endif
}

int netCleanup(void) {
#ifdef _WIN32
  return WSACleanup();
#else
  return 0;
#endif
}

void NetClose(int socket) {
  if (socket >= 0) NET_CLOSE(socket);
}

void NetAbort(int socket) {
  if (socket < 0) return;
  struct linger reset;
  reset.l_onoff = 1;
  reset.l_linger = 0;
  setsockopt(socket, SOL_SOCKET, SO_LINGER, (const char *)&reset, sizeof reset);
  NET_CLOSE(socket);
}

static void set_options(int s) {
  int one = 1;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, (const char *)&one, sizeof one);
  struct linger off;
  off.l_onoff = 0;
  off.l_linger = 0;
  setsockopt(s, SOL_SOCKET, SO_LINGER, (const char *)&off, sizeof off);

  int size = NET_SOCKET_BUFFER;
  if (setsockopt(s, SOL_SOCKET, SO_SNDBUF, (const char *)&size, sizeof size) != 0)
    LibraryPrint(LIBRARY_STDERR, "Warning: network socket send buffer increase failed.\n\t%s:%d (%s)\n",
                 __FILE__, __LINE__, strerror(errno));
  if (setsockopt(s, SOL_SOCKET, SO_RCVBUF, (const char *)&size, sizeof size) != 0)
    LibraryPrint(LIBRARY_STDERR, "Warning: network socket receive buffer increase failed.\n\t%s:%d (%s)\n",
                 __FILE__, __LINE__, strerror(errno));
}

// The host's IPv4 address in network order into *address: 0, or -1 when
// the host cannot be mapped. A dotted address is taken as it stands: its
// reverse lookup would give the same address back, after a wait on the
// name service that nothing bounds.
static int resolve(const char *host, struct in_addr *address) {
  // inet_addr's result type differs between the socket libraries; the
  // address itself is 32 bits in network order everywhere.
  uint32_t dotted = (uint32_t)inet_addr(host);
  if (dotted != (uint32_t)INADDR_NONE) {
    memcpy(address, &dotted, 4);
    return 0;
  }
  struct hostent *entry = gethostbyname(host);
  if (!entry || entry->h_addrtype != AF_INET || !entry->h_addr_list[0]) return -1;
  size_t length = (size_t)entry->h_length < sizeof *address ? (size_t)entry->h_length
                                                             : sizeof *address;
  memset(address, 0, sizeof *address);
  memcpy(address, entry->h_addr_list[0], length);
  return 0;
}

int connectNet(const char *host, int port) {
  int s = (int)socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return -1;
  set_options(s);

  struct sockaddr_in address;
  memset(&address, 0, sizeof address);
  address.sin_family = AF_INET;
  if (resolve(host, &address.sin_addr) != 0) {
    log_message(LOG_ERROR, "libqonpipes: Unable to map hostname (%s)\n", host);
    NET_CLOSE(s);
    return -1;
  }
  address.sin_port = htons((unsigned short)port);

  // The socket stays non-blocking: every later wait on it is one of the
  // network layer's own.
  PeerDeadline deadline = PeerDeadlineStart();
  int r = PeerWaitConnect(s, (struct sockaddr *)&address, sizeof address, &deadline);
  if (r != PEER_WAIT_READY) {
    if (r == PEER_WAIT_TIMED_OUT)
      log_message(LOG_ERROR,
                  "libqonpipes: no answer to the connection request for %g s; "
                  "the connection is given up.\n",
                  PeerWaitTimeout());
    NET_CLOSE(s);
    return -1;
  }
  return s;
}
