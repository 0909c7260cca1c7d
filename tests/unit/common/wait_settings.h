#pragma once
// The waits' settings for one test, put back when it ends: the module's
// time-out, and an interrupt request from the host that comes at a set
// time, as a Ctrl-C would.

#include <stdint.h>

#include "host_interrupt.h"
#include "peer_wait.h"

class ScopedTimeout {
 public:
  explicit ScopedTimeout(double seconds) : previous(PeerWaitTimeout()) { PeerWaitSetTimeout(seconds); }
  ~ScopedTimeout() { PeerWaitSetTimeout(previous); }

 private:
  double previous;
};

class ScopedInterrupt {
 public:
  explicit ScopedInterrupt(int afterMs) {
    at() = PeerWaitNowUs() + (int64_t)afterMs * 1000;
    HostInterruptInstall(due);
  }
  ~ScopedInterrupt() { HostInterruptInstall(0); }

 private:
  static int64_t &at() {
    static int64_t when = 0;
    return when;
  }
  static int due() { return PeerWaitNowUs() >= at() ? 1 : 0; }
};

// Seconds since `startUs`, a reading of PeerWaitNowUs.
inline double SecondsSince(int64_t startUs) { return (double)(PeerWaitNowUs() - startUs) / 1e6; }
