// Fuzz target: the data-log server's handling of what a client sends, fed
// in pieces to one session, its replies taken as a client would take them
// (or left to pile up, as the server's loop then stops reading).
//
// Input: a byte that gives the size of each piece (0: all at once), a byte
// whose low bit says whether the replies are taken, then the client's
// byte stream.
#include <stdlib.h>

#include <chrono>
#include <string>

#include "server_session.h"
#include "server_wire.h"

namespace {

// What the server's loop lets a session's replies reach before it stops
// reading the client.
const size_t OUTPUT_HIGH_WATER = 1 << 20;

ServerConfig config;

// Replies go out whole: what waits is a run of complete frames.
bool whole_frames(const unsigned char *out, size_t size) {
  size_t at = 0;
  while (size - at >= 4) {
    size_t frame = getLE32(out + at);
    if (size - at - 4 < frame) return false;
    at += 4 + frame;
  }
  return at == size;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  for (const char *spec : {"hip:float", "knee:double:1.5", "count:int:count", ":float", "odd:7"}) {
    ServedVariable v;
    std::string reason;
    if (!parseVariable(spec, v, reason)) abort();
    config.variables.push_back(v);
  }
  config.started = std::chrono::steady_clock::now();
  config.verbose = false;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size) {
  if (size < 2 || size > 100000) return 0;
  size_t piece = data[0];
  bool takes = data[1] & 1;
  const unsigned char *stream = data + 2;
  size_t length = size - 2;
  if (piece == 0) piece = length ? length : 1;

  ServerSession session(config, 1);
  for (size_t at = 0; at < length; at += piece) {
    if (!session.receive(stream + at, length - at < piece ? length - at : piece)) break;
    size_t waiting = session.outputSize();
    if (!whole_frames(session.output(), waiting)) abort();
    if (takes)
      session.sent(waiting);
    else if (waiting > OUTPUT_HIGH_WATER)
      break;  // the loop reads no more from such a client
  }
  return 0;
}
