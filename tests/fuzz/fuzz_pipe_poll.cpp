// Fuzz target: PipePoll fed arbitrary bytes from the acceptor's side of a
// socket pair, until everything that arrived has been handled or the pipe
// has been taken down.
//
// Input: a flags byte, two bytes that place the ring's read position, then
// the acceptor's byte stream.
//   flags bit 0: variables hold doubles (PIPE_DOUBLE), else floats
//   flags bit 1: the stream arrives frame by frame, the first length byte
//                of each frame alone first, else all at once
//   flags bit 2: the pipe has a variable lookup
//   flags bit 3: the pipe has event and request callbacks
//   flags bit 4: the ring's positions are moved first (else they start at 0)
#include <signal.h>
#include <sys/ioctl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "pipe.h"

extern "C" const char *__asan_default_options() {
  // A peer's counts may ask for more memory than there is; the pipe must
  // then fail cleanly, which an allocation failure lets the fuzzer see.
  return "allocator_may_return_null=1:max_allocation_size_mb=64";
}

namespace {

enum { FLAG_DOUBLE = 1, FLAG_SPLIT = 2, FLAG_LOOKUP = 4, FLAG_CALLBACKS = 8, FLAG_PLACE = 16, CELLS = 5 };

// Each cell its own allocation, so that a value stored with the wrong width
// runs past it.
float *float_cells[CELLS];
double *double_cells[CELLS];
bool doubles;
std::vector<std::string> requests;

void check_text(const char *text, size_t limit) {
  if (strnlen(text, limit + 1) > limit) abort();
}

unsigned name_hash(const char *name) {
  unsigned h = 0;
  for (const unsigned char *p = (const unsigned char *)name; *p; p++) h = h * 31 + *p;
  return h;
}

void *lookup(int, const char *name) {
  check_text(name, PIPE_NAME_SIZE - 1);
  unsigned h = name_hash(name) % (CELLS + 1);
  if (h == CELLS) return NULL;  // a variable this side does not have
  return doubles ? (void *)double_cells[h] : (void *)float_cells[h];
}

void on_event(int, const char *key, const char *value) {
  check_text(key, PIPE_BUFFER_SIZE);
  check_text(value, PIPE_BUFFER_SIZE);
}

int on_request(int, const char *name, const char *argument) {
  check_text(name, PIPE_BUFFER_SIZE);
  check_text(argument, PIPE_BUFFER_SIZE);
  if (requests.size() < 8) requests.push_back(std::string(name) + " " + argument);
  return 0;
}

void check_pipe(const Pipe *p) {
  const NetBuf *nb = p->net;
  if (nb->count < 0 || nb->count > NET_RING_SIZE) abort();
  if (nb->read_pos < 0 || nb->read_pos >= NET_RING_SIZE) abort();
  if (nb->write_pos < 0 || nb->write_pos >= NET_RING_SIZE) abort();
  if (nb->frame_left < 0 || nb->frame_left > 65535) abort();
  // A refused header start leaves rx_declared as it was, with no variables.
  if (p->rx_var_count < 0 || p->rx_declared < 0) abort();
  // The table grows as declarations arrive; a refused header leaves it
  // as it was, with no variables counted.
  if (p->rx_declared > 0 && !p->rx_vars) abort();
  if (p->rx_declared > p->rx_vars_room) abort();
}

bool send_all(int fd, const unsigned char *bytes, size_t n) {
  while (n > 0) {
    ssize_t r = send(fd, bytes, n, MSG_NOSIGNAL);
    if (r <= 0) return false;
    bytes += r;
    n -= (size_t)r;
  }
  return true;
}

// One poll; false once the pipe is gone.
bool poll_once(Pipe **p) {
  int r = PipePoll(*p);
  if (r == -1) {
    *p = NULL;
    return false;
  }
  if (r < 0 || r > 12) abort();
  check_pipe(*p);
  return true;
}

// Nothing that arrived can still make a message: no bytes wait in the
// socket, and the ring holds none (or a lone length byte).
bool drained(const Pipe *p, int fd) {
  int ready = 0;
  if (ioctl(fd, FIONREAD, &ready) != 0 || ready > 0) return false;
  const NetBuf *nb = p->net;
  return nb->count == 0 || (nb->count == 1 && nb->frame_left == 0);
}

// Moves the ring's read and write positions to `offset` with one frame of
// the ignored type, so that short inputs reach the ring's wrap-around.
bool place_ring(Pipe **p, int peer, unsigned offset) {
  if (offset == 0) return true;
  // A single byte cannot be a frame; 32768 bytes wrap round to position 1.
  size_t frame = offset == 1 ? 32768 : offset;
  std::vector<unsigned char> bytes(frame, 0);
  bytes[0] = (unsigned char)((frame - 2) >> 8);
  bytes[1] = (unsigned char)(frame - 2);
  if (frame > 2) bytes[2] = PIPE_MSG_IGNORED;
  if (!send_all(peer, bytes.data(), bytes.size())) return false;
  return poll_once(p) && (*p)->net->count == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  signal(SIGPIPE, SIG_IGN);
  for (int i = 0; i < CELLS; i++) {
    float_cells[i] = new float(0);
    double_cells[i] = new double(0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size) {
  if (size < 3 || size > 100000) return 0;
  int flags = data[0];
  unsigned offset = ((unsigned)data[1] << 8 | data[2]) % NET_RING_SIZE;
  const unsigned char *stream = data + 3;
  size_t length = size - 3;

  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return 0;
  int room = 1 << 20;
  setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
  doubles = flags & FLAG_DOUBLE;
  requests.clear();
  Pipe *p = PipeAttach(fds[0], (flags & FLAG_LOOKUP) ? lookup : NULL,
                       (flags & FLAG_CALLBACKS) ? on_event : NULL,
                       (flags & FLAG_CALLBACKS) ? on_request : NULL, 0);
  if (!p) abort();
  if (doubles) p->flags |= PIPE_DOUBLE;

  bool alive = !(flags & FLAG_PLACE) || place_ring(&p, fds[1], offset);
  if (alive && (flags & FLAG_SPLIT)) {
    // Frame by frame: a lone first length byte, then the rest of the frame.
    // Every frame written is complete, so no poll waits for a body.
    size_t pos = 0;
    while (alive && pos + 2 <= length) {
      size_t frame = 2 + ((size_t)stream[pos] << 8 | stream[pos + 1]);
      if (pos + frame > length) break;
      alive = send_all(fds[1], stream + pos, 1) && poll_once(&p);
      alive = alive && send_all(fds[1], stream + pos + 1, frame - 1) && poll_once(&p);
      pos += frame;
    }
    stream += pos;
    length -= pos;
  }
  // Whatever is left goes at once; the end of the stream then tells a poll
  // waiting inside a body that nothing more comes.
  if (alive) send_all(fds[1], stream, length);
  shutdown(fds[1], SHUT_WR);
  // Every message takes at least its 2 length bytes, so this many polls
  // handle everything that arrived.
  size_t polls = size / 2 + 4;
  for (size_t i = 0; alive && i < polls && !drained(p, fds[0]); i++) alive = poll_once(&p);
  if (p) PipeClose(p);
  close(fds[1]);
  return 0;
}
