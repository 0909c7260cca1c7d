#pragma once
// Waiting on a peer. Every wait of the commands on a socket goes through
// here: it has a bound (the module's time-out, which the user may set) and
// it runs in short slices, between which the host's interrupt request is
// looked at, so that Ctrl-C ends it within a slice.
#include <stdint.h>

#ifdef _WIN32
#include <winsock2.h>
typedef int qon_addrlen_t;
#else
#include <sys/socket.h>
typedef socklen_t qon_addrlen_t;
#endif

// The time-out's default, in seconds, as TCP clients commonly have it.
#define PEER_WAIT_DEFAULT_SECONDS 10.0
enum { PEER_WAIT_SLICE_MS = 50 };

// One setting per module (each module links its own copy). A positive
// number of seconds, or infinity to wait for ever; anything else is refused
// with -1 and the setting stays.
int PeerWaitSetTimeout(double seconds);
double PeerWaitTimeout(void);

// A point in time by which a wait gives up; `end_us` < 0 never comes.
typedef struct PeerDeadline {
  int64_t end_us;
} PeerDeadline;

int64_t PeerWaitNowUs(void);
// Now plus the module's time-out. A wait that made progress starts a new
// deadline: the bound is on the peer's silence, not on the whole exchange.
PeerDeadline PeerDeadlineStart(void);

enum {
  PEER_WAIT_READY = 1,         // the socket can be read (or written)
  PEER_WAIT_TIMED_OUT = 0,     // the deadline passed first
  PEER_WAIT_FAILED = -1,       // the wait itself failed
  PEER_WAIT_INTERRUPTED = -3   // the host asked to interrupt
};
enum { PEER_WAIT_READ = 1, PEER_WAIT_WRITE = 2 };

// Waits until the socket is ready for `direction`, the deadline passes or
// the host asks to interrupt. Ready includes an error or a hang-up on the
// socket: the call that follows reports it.
int PeerWaitSocket(intptr_t socket, int direction, const PeerDeadline *deadline);

// Connects a socket within the deadline: PEER_WAIT_READY when connected
// (errno then untouched), otherwise one of the other results, with errno
// telling why a refused or failed connection failed (ETIMEDOUT when the
// deadline passed, EINTR when interrupted). The socket is left in
// non-blocking mode whatever the result.
int PeerWaitConnect(intptr_t socket, const struct sockaddr *address, qon_addrlen_t length,
                    const PeerDeadline *deadline);

// Puts a socket into non-blocking mode: 0, or -1.
int PeerWaitNonBlocking(intptr_t socket);
