#include "host_address.h"

#include <stdio.h>
#include <string.h>

#include "library_print.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

void HostAddress::printAddress() const {
  // The bytes lie in memory in network order, so printing them in memory
  // order reads as the usual dotted form.
  const unsigned char *b = (const unsigned char *)&ip;
  char text[32];
  snprintf(text, sizeof text, "%i.%i.%i.%i", b[0], b[1], b[2], b[3]);
  LibraryPrint(LIBRARY_STDOUT, "addr:%s port:%i", text, (int)port);
}

static bool lookupName(const char *name, uint32_t *ip) {
  struct addrinfo hints;
  memset(&hints, 0, sizeof hints);
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  struct addrinfo *result = NULL;
  if (getaddrinfo(name, NULL, &hints, &result) != 0 || !result) return false;
  const struct sockaddr_in *first = (const struct sockaddr_in *)result->ai_addr;
  *ip = first->sin_addr.s_addr;
  freeaddrinfo(result);
  return true;
}

HostAddress resolveHost(const char *text) {
  HostAddress address = {0, 0};
  if (!text) return address;
  if (text[0] >= '0' && text[0] <= '9') {
    address.ip = (uint32_t)inet_addr(text);
    return address;
  }
  if (!lookupName(text, &address.ip)) address.ip = 0;
  return address;
}
