#pragma once
// One client connection of the data-log server: it answers every request
// until the client closes the connection or breaks the framing.

#include <chrono>
#include <vector>

#include "served_variables.h"

struct ServerConfig {
  std::vector<ServedVariable> variables;
  std::chrono::steady_clock::time_point started;
  bool verbose;
};

// Serves the connection on `fd` and closes it.
void serveClient(int fd, const ServerConfig &config, int clientNumber);
