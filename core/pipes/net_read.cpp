// The frame reader: takes from the socket only what has already arrived,
// keeps it in the ring, and hands out one frame body at a time.
#include <string.h>

#include "logger.h"
#include "net_socket.h"
#include "network.h"

int wait_read(int socket, void *buffer, int size) {
  if (size == 0) return 0;
  NetWait wait;
  NetWaitBegin(&wait);
  for (;;) {
    int r = (int)recv(socket, (char *)buffer, (size_t)size, NET_DONTWAIT);
    if (r > 0) return r;
    if (r == 0) {
      log_message(LOG_ERROR, "libqonpipes: read returned 0 in wait_read()\n");
      return 0;
    }
    if (!NetWouldBlock()) return -1;
    if (NetWaitReady(&wait, socket, PEER_WAIT_READ, "the peer sent no bytes") != 0) return -1;
  }
}

static int ready_bytes(int socket) {
#ifdef _WIN32
  u_long ready = 0;
#else
  int ready = 0;
#endif
  // A failing query counts as nothing ready: the next poll asks again.
  if (NET_IOCTL(socket, FIONREAD, &ready) != 0) return 0;
  return (int)ready;
}

static void advance(int *pos, int by) {
  *pos += by;
  if (*pos >= NET_RING_SIZE) *pos -= NET_RING_SIZE;
}

static void took(NetBuf *nb, int r) {
  nb->count += r;
  nb->received += r;
}

// Moves up to `ready` bytes into the free space of the ring. -1 on failure.
static int fill_ring(NetBuf *nb, int socket, int ready) {
  int free_space = NET_RING_SIZE - nb->count;
  int wanted = ready < free_space ? ready : free_space;
  if (wanted <= 0) return 0;
  if (nb->write_pos >= nb->read_pos) {
    // Free space runs to the end of the ring and on from index 0.
    int tail = NET_RING_SIZE - nb->write_pos;
    int r = wait_read(socket, nb->ring + nb->write_pos, wanted < tail ? wanted : tail);
    if (r < 0) return -1;
    nb->write_pos += r;
    took(nb, r);
    if (nb->write_pos == NET_RING_SIZE) {
      nb->write_pos = 0;
      if (r < wanted) {
        int r2 = wait_read(socket, nb->ring, wanted - r);
        if (r2 < 0) return -1;
        nb->write_pos += r2;
        took(nb, r2);
      }
    }
  } else {
    int r = wait_read(socket, nb->ring + nb->write_pos, wanted);
    if (r < 0) return -1;
    nb->write_pos += r;
    took(nb, r);
  }
  return 0;
}

// A whole frame, length header and body, waits in the ring.
static int whole_frame_buffered(const NetBuf *nb) {
  if (nb->frame_left != 0 || nb->count < 2) return 0;
  int length = nb->ring[nb->read_pos] * 256 + nb->ring[(nb->read_pos + 1) % NET_RING_SIZE];
  return nb->count >= 2 + length;
}

// Takes into the ring what the socket holds, and notes how much had
// arrived. -1 on a receive failure; otherwise the bytes the socket held.
static int take_arrived(NetBuf *nb, int socket) {
  int ready = ready_bytes(socket);
  nb->arrived = nb->received + ready;
  nb->query_due = 0;
  nb->queried_us = PeerWaitNowUs();
  if (ready > 0 && fill_ring(nb, socket, ready) < 0) return -1;
  return ready;
}

int ReadNetStream(NetBuf *nb, int socket, void *dest, int capacity) {
  // While a whole frame waits in the ring the socket is not asked: a peer
  // that sends many small messages at once costs no system call per
  // message.
  if (nb->query_due || !whole_frame_buffered(nb)) {
    int ready = take_arrived(nb, socket);
    if (ready < 0) return -1;
    if (nb->count == 0 && ready == 0) return -2;
  }

  if (nb->frame_left == 0) {
    if (nb->count < 2) return -2;
    int high = nb->ring[nb->read_pos];
    int low = nb->ring[(nb->read_pos + 1) % NET_RING_SIZE];
    nb->frame_left = high * 256 + low;
    nb->count -= 2;
    nb->handed += 2;
    advance(&nb->read_pos, 2);
  }
  if (nb->frame_left == 0) return 0;

  unsigned char *out = (unsigned char *)dest;
  int copied = 0;
  while (nb->frame_left > 0 && copied < capacity) {
    if (nb->count <= 0) {
      // The body has begun, so the rest is waited for, within the bound.
      int r = wait_read(socket, nb->ring, NET_RING_SIZE);
      if (r <= 0) {
        // Peer gone or receive failed inside a body: hand out nothing that
        // never arrived.
        nb->count = 0;
        nb->read_pos = 0;
        nb->write_pos = 0;
        return -1;
      }
      nb->count = r;
      nb->received += r;
      nb->write_pos = r == NET_RING_SIZE ? 0 : r;
      nb->read_pos = 0;
    }
    // Copy the longest run that neither wraps nor passes the frame or dest.
    int run = NET_RING_SIZE - nb->read_pos;
    if (run > nb->count) run = nb->count;
    if (run > nb->frame_left) run = nb->frame_left;
    if (run > capacity - copied) run = capacity - copied;
    memcpy(out + copied, nb->ring + nb->read_pos, (size_t)run);
    copied += run;
    advance(&nb->read_pos, run);
    nb->count -= run;
    nb->frame_left -= run;
  }
  nb->handed += copied;
  return copied;
}
