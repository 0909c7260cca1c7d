#include "host_lookup.h"

#include <chrono>

#include "host_interrupt.h"
#include "peer_wait.h"

static std::timed_mutex lookups;

// Digits and dots before any comma: an address the libraries convert
// without a lookup.
static bool is_address(const std::string &host) {
  std::string part = host.substr(0, host.find(','));
  if (part.empty()) return false;
  return part.find_first_not_of("0123456789.") == std::string::npos;
}

HostLookup::HostLookup(const std::string &host) : held(false), interrupted(false) {
  if (is_address(host)) return;
  while (!lookups.try_lock_for(std::chrono::milliseconds(PEER_WAIT_SLICE_MS))) {
    if (HostInterruptPending()) {
      interrupted = true;
      return;
    }
  }
  held = true;
}

HostLookup::~HostLookup() {
  if (held) lookups.unlock();
}
