#pragma once
// The data-log server's one thread: every client on one event loop, each
// socket non-blocking, so that no client can hold the others up or take
// the server down.

#include "server_session.h"

struct LoopOptions {
  int maxClients;        // clients beyond this are refused as they connect
  double clientTimeout;  // seconds a message may stay unfinished, or replies unread; 0: for ever
  double lifetime;       // 0: serve until killed
};

// Serves the clients of `listener` until the lifetime is over.
void ServeClients(int listener, const ServerConfig &config, const LoopOptions &options);
