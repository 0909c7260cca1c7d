#pragma once
// Socket: the interface of the data-log client's transport. Addresses are
// part of the general interface; connected stream sockets ignore them.

#include "host_address.h"

class Socket {
 public:
  virtual ~Socket() {}
  virtual bool open(int port) = 0;
  virtual bool close() = 0;
  virtual int receive(char *buffer, int length, HostAddress *from) = 0;
  virtual int send(const char *data, int length, const HostAddress *to) = 0;
};
