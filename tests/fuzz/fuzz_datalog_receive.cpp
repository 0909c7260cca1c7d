// Fuzz target: the data-log client's receive paths fed arbitrary server
// bytes over a socket pair: the variable list (requestVariables), then a
// selection and a few data replies (receiveData), as the command drives
// them.
//
// Input: a selection byte (variable i is selected when bit i % 8 is set), a
// byte whose low 3 bits give the number of data requests, then the
// server's byte stream.
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "datalog_client.h"

extern "C" const char *__asan_default_options() {
  // A server's counts may ask for more memory than there is; the client
  // must then fail cleanly, which an allocation failure lets the fuzzer see.
  return "allocator_may_return_null=1:max_allocation_size_mb=64";
}

namespace {

void check_names(const DataLogClient &client) {
  qonRTListIterator<DataLogName> *walk = client.newNameIterator();
  if (!walk) return;
  for (DataLogName *record = walk->first(); record; record = walk->next()) {
    // A name must end within what was received for it.
    if (record->name && strnlen(record->name, (size_t)record->nameLength + 1) > record->nameLength) abort();
  }
  delete walk;
}

void collect(DataLogClient &client) {
  RingBufferSet *set = client.buffersOf(1);
  if (!set) return;
  // Exactly one float per buffer, as the command sizes its result.
  std::vector<float> values((size_t)set->bufferCount());
  set->collectFloats(values.data(), 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  signal(SIGPIPE, SIG_IGN);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size) {
  if (size < 2 || size > 100000) return 0;
  unsigned pattern = data[0];
  int requests = data[1] & 7;

  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return 0;
  int room = 1 << 20;
  setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
  // The whole reply stream is there before the client reads, and its end
  // tells a client waiting for more that nothing comes.
  size_t sent = 0;
  while (sent < size - 2) {
    ssize_t r = send(fds[1], data + 2 + sent, size - 2 - sent, MSG_NOSIGNAL);
    if (r <= 0) break;
    sent += (size_t)r;
  }
  shutdown(fds[1], SHUT_WR);

  HostAddress address = {0, 0};
  DataLogClient *client = new DataLogClient(address);
  FramedTCPSocket *socket = new FramedTCPSocket(false);
  socket->attach(fds[0]);
  client->attach(socket);
  client->sendSetup();
  if (client->requestVariables() > 0) {
    check_names(*client);
    int n = client->selection(1).size();
    if (n != client->nameCount()) abort();
    for (int i = 0; i < n; i++) client->select(1, i, (pattern >> (i % 8)) & 1);
    client->sendSelection(1);
  }
  for (int i = 0; i < requests; i++) {
    client->requestData(1);
    int param = 0;
    client->receiveData(1, &param);
    collect(*client);
  }
  delete client;
  close(fds[1]);
  return 0;
}
