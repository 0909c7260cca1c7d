#pragma once
// The private state of a TCPSocket.

#include "socket_platform.h"

struct TCPSocketState {
  qon_socket_t localHandle;
  struct sockaddr_in localAddr;
  qon_socket_t connHandle;
  struct sockaddr_in peerAddr;
  bool noDelay;
  // Bytes that arrived ahead of the read that fetched them: one receive
  // call takes what the peer has sent, usually a whole reply, instead of
  // one system call per field. Only bytes of the current connection.
  char inbox[4096];
  int inboxStart;
  int inboxEnd;
};
