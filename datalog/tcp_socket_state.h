#pragma once
// The private state of a TCPSocket.

#include "socket_platform.h"

struct TCPSocketState {
  qon_socket_t localHandle;
  struct sockaddr_in localAddr;
  qon_socket_t connHandle;
  struct sockaddr_in peerAddr;
  bool noDelay;
};
