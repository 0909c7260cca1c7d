#pragma once
// The libraries look host names up with the C library's gethostbyname,
// whose result lives in one static record: two threads must not look up
// names at the same time. Connecting to a name therefore holds this lock
// (for the whole connect, which the time-out bounds); connecting to a
// dotted address, which needs no lookup, does not.

#include <mutex>
#include <string>

class HostLookup {
 public:
  // `host` as the libraries take it: "name", "address", "name,N". Waiting
  // for another thread's lookup gives way to the host's interrupt request.
  explicit HostLookup(const std::string &host);
  virtual ~HostLookup();

  // False when the wait for the lock was interrupted: the connect must not
  // go ahead.
  bool mayConnect() const { return !interrupted; }

 private:
  HostLookup(const HostLookup &) = delete;
  HostLookup &operator=(const HostLookup &) = delete;

  bool held;
  bool interrupted;
};
