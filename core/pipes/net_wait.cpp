// The network layer's waits on its peer: in slices, bounded by the
// module's time-out, given up at the host's interrupt request.
#include "logger.h"
#include "net_socket.h"

int NetWaitReady(NetWait *wait, int socket, int direction, const char *what) {
  if (!wait->started) {
    wait->deadline = PeerDeadlineStart();
    wait->started = 1;
  }
  int r = PeerWaitSocket(socket, direction, &wait->deadline);
  if (r == PEER_WAIT_READY) return 0;
  if (r == PEER_WAIT_TIMED_OUT)
    log_message(LOG_ERROR, "libqonpipes: %s for %g s; the connection is given up.\n", what,
                PeerWaitTimeout());
  return -1;
}
