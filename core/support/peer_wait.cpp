/*
 * Waits on a socket in short poll slices, looking between them for a host interrupt or a passed
 * deadline. A deadline is fixed once from the shared timeout, so one deadline can bound several
 * waits in a row. Connecting puts the socket in non-blocking mode first and then uses the same
 * wait.
 */
#include "peer_wait.h"

#include <errno.h>
#include <math.h>
#include <time.h>

#include "host_interrupt.h"

#ifdef _WIN32
#include <winsock2.h>
#define poll WSAPoll
typedef SOCKET native_socket;
static int last_error_would_block(void) { return WSAGetLastError() == WSAEWOULDBLOCK; }
#else
#include <fcntl.h>
#include <poll.h>
typedef int native_socket;
static int last_error_would_block(void) { return errno == EINPROGRESS || errno == EWOULDBLOCK || errno == EAGAIN; }
#endif

static double timeout_seconds = PEER_WAIT_DEFAULT_SECONDS;

int PeerWaitSetTimeout(double seconds) {
  // Infinity is accepted and later gives a deadline without end.
  if (isnan(seconds) || seconds <= 0) return -1;
  timeout_seconds = seconds;
  return 0;
}

double PeerWaitTimeout(void) { return timeout_seconds; }

int64_t PeerWaitNowUs(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (int64_t)t.tv_sec * 1000000 + t.tv_nsec / 1000;
}

PeerDeadline PeerDeadlineStart(void) {
  PeerDeadline d;
  // Beyond a year is for ever as far as a session is concerned.
  if (isinf(timeout_seconds) || timeout_seconds > 365.0 * 24 * 3600) {
    d.end_us = -1;
  } else {
    // Rounded up, so that a timeout of 0.0000001 s still gives 1 microsecond rather than none.
    d.end_us = PeerWaitNowUs() + (int64_t)ceil(timeout_seconds * 1e6);
  }
  return d;
}

// The length of the next slice in milliseconds, 0 when the deadline has passed.
static int next_slice(const PeerDeadline *deadline) {
  // No deadline, or a negative end, means waiting without limit, still one slice at a time.
  if (!deadline || deadline->end_us < 0) return PEER_WAIT_SLICE_MS;
  int64_t left = deadline->end_us - PeerWaitNowUs();
  if (left <= 0) return 0;
  // Rounded up to whole milliseconds: 1 microsecond left gives 1, since 0 would tell the caller
  // that time is up.
  int64_t ms = (left + 999) / 1000;
  return ms < PEER_WAIT_SLICE_MS ? (int)ms : PEER_WAIT_SLICE_MS;
}

int PeerWaitSocket(intptr_t socket, int direction, const PeerDeadline *deadline) {
  for (;;) {
    if (HostInterruptPending()) return PEER_WAIT_INTERRUPTED;
    int slice = next_slice(deadline);
    if (slice == 0) return PEER_WAIT_TIMED_OUT;
    struct pollfd p;
    p.fd = (native_socket)socket;
    p.events = direction == PEER_WAIT_WRITE ? POLLOUT : POLLIN;
    p.revents = 0;
    int r = poll(&p, 1, slice);
    // Error and hang-up events end up here too, so ready means only that the next socket call will
    // not block.
    if (r > 0) return PEER_WAIT_READY;
    // A signal starts the loop again, which looks at the interrupt check and the time left before
    // polling.
    if (r < 0 && errno != EINTR) return PEER_WAIT_FAILED;
  }
}

int PeerWaitNonBlocking(intptr_t socket) {
#ifdef _WIN32
  u_long on = 1;
  return ioctlsocket((native_socket)socket, FIONBIO, &on) == 0 ? 0 : -1;
#else
  int flags = fcntl((int)socket, F_GETFL, 0);
  if (flags < 0) return -1;
  return fcntl((int)socket, F_SETFL, flags | O_NONBLOCK) == 0 ? 0 : -1;
#endif
}

int PeerWaitConnect(intptr_t socket, const struct sockaddr *address, qon_addrlen_t length,
                    const PeerDeadline *deadline) {
  // The socket stays non-blocking after the return, whatever the result.
  if (PeerWaitNonBlocking(socket) != 0) return PEER_WAIT_FAILED;
  if (connect((native_socket)socket, address, length) == 0) return PEER_WAIT_READY;
  if (!last_error_would_block()) return PEER_WAIT_FAILED;
  int r = PeerWaitSocket(socket, PEER_WAIT_WRITE, deadline);
  if (r == PEER_WAIT_TIMED_OUT) {
    errno = ETIMEDOUT;
    return r;
  }
  if (r == PEER_WAIT_INTERRUPTED) {
    errno = EINTR;
    return r;
  }
  if (r != PEER_WAIT_READY) return r;
  // A failed connect also ends the wait as ready; the socket's pending error tells the two apart.
  int error = 0;
  qon_addrlen_t size = sizeof error;
  if (getsockopt((native_socket)socket, SOL_SOCKET, SO_ERROR, (char *)&error, &size) != 0) return PEER_WAIT_FAILED;
  if (error != 0) {
    errno = error;
    return PEER_WAIT_FAILED;
  }
  return PEER_WAIT_READY;
}
