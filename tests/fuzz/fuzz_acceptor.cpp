// Fuzz target: the acceptor's handling of what a sender sends, fed in
// pieces to one pipe over a socket pair whose far end reads everything the
// acceptor answers, as a sender does; then the sender hangs up.
//
// Input: a flags byte, two bytes that give the size of each piece (0: all
// at once), then the sender's byte stream.
//   flags bit 0: the acceptor sends a request, an event and its close
//                after the first, second and fifth data packets
//   flags bit 1: the pipe is recorded, with a limit a few packets reach
//   flags bit 2: the far end never reads, so the answers pile up
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "acceptor.h"
#include "pipe.h"

extern "C" const char *__asan_default_options() {
  // A sender's counts may ask for more memory than there is; the acceptor
  // must then refuse them, which an allocation failure lets the fuzzer see.
  return "allocator_may_return_null=1:max_allocation_size_mb=64";
}

namespace {

enum { FLAG_TRIGGERS = 1, FLAG_RECORD = 2, FLAG_DEAF = 4 };

FILE *trace_file;
std::string record_dir;

void drain(int fd) {
  unsigned char buffer[65536];
  while (recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
  }
}

AcceptorOptions options_for(int flags) {
  AcceptorOptions options;
  if (flags & FLAG_TRIGGERS) {
    options.triggers.push_back({1, PIPE_MSG_REQUEST, "doit 1 2"});
    options.triggers.push_back({2, PIPE_MSG_EVENT, "MODEL other"});
    options.triggers.push_back({5, PIPE_MSG_CLOSE, ""});
  }
  if (flags & FLAG_RECORD) {
    options.record_template = record_dir + "/rec%d.dat";
    options.record_limit = 4096;
  }
  return options;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  signal(SIGPIPE, SIG_IGN);
  trace_file = fopen("/dev/null", "w");
  const char *base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  char dir[64];
  snprintf(dir, sizeof dir, "%s/qon_fuzz_acceptor.XXXXXX", base);
  if (!trace_file || !mkdtemp(dir)) abort();
  record_dir = dir;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size) {
  if (size < 3 || size > 100000) return 0;
  int flags = data[0];
  size_t piece = (size_t)data[1] << 8 | data[2];
  const unsigned char *stream = data + 3;
  size_t length = size - 3;
  if (piece == 0) piece = length ? length : 1;

  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return 0;
  fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
  AcceptorOptions options = options_for(flags);
  Trace trace(trace_file);
  {
    AcceptedPipe pipe(1, fds[0], "fuzz", options, trace);
    for (size_t at = 0; at < length && !pipe.finished(); at += piece) {
      pipe.Take(stream + at, length - at < piece ? length - at : piece);
      if (!(flags & FLAG_DEAF)) drain(fds[1]);
      if (!pipe.finished()) pipe.OnWritable();
    }
    pipe.Finish("disconnected");
  }
  close(fds[1]);
  if (flags & FLAG_RECORD) unlink((record_dir + "/rec1.dat").c_str());
  return 0;
}
