#pragma once
// HostAddress: where a data-log server is found. The IPv4 address is kept in
// network byte order, as the text conversion and the name lookup deliver it;
// the port in host byte order, converted only when a socket connects.

#include <stdint.h>

struct HostAddress {
  uint32_t ip;
  uint16_t port;

  // Writes "addr:%s port:%i" (no newline) to the standard output and flushes it.
  void printAddress() const;
  // The all-zero address stands for a host that could not be found.
  bool isNull() const { return ip == 0 && port == 0; }
};

inline bool operator==(const HostAddress &a, const HostAddress &b) {
  return a.ip == b.ip && a.port == b.port;
}
inline bool operator!=(const HostAddress &a, const HostAddress &b) { return !(a == b); }

// A text that starts with a digit is taken as a dotted IPv4 address without
// any lookup (a malformed one gives 255.255.255.255); anything else is looked
// up as a host name. The port is 0; a name that cannot be found, or no text,
// gives the null address.
HostAddress resolveHost(const char *text);
