#pragma once
// How the binding calls into the libraries: without the GIL, so that other
// Python threads run while a call sends or waits; one call at a time on an
// object; and, once the GIL is back, a Ctrl-C that ended the call raised.

#include <pybind11/pybind11.h>

#include <atomic>
#include <mutex>
#include <type_traits>
#include <utility>

#include "python_interrupt.h"

// One call at a time on an object, whichever thread makes it. Taken only
// without the GIL: a thread that holds the lock may need the GIL for a
// moment (to look at Ctrl-C), so no thread may wait for the lock while it
// holds the GIL.
class CallLock {
 public:
  CallLock() : owner(0) {}
  virtual ~CallLock() {}

  // With the GIL, before waiting for the lock: a signal handler that runs
  // during a call (the only way back into the object on the same thread)
  // would wait for itself; it gets a RuntimeError instead.
  void refuseReentry() const;
  void take();
  void give();

 private:
  std::mutex mutex;
  std::atomic<unsigned long> owner;
};

class ReleasedGil {
 public:
  ReleasedGil() { EnterReleasedCall(); }
  ~ReleasedGil() { LeaveReleasedCall(); }

 private:
  pybind11::gil_scoped_release release;  // released first, taken back last
};

// Runs `work` on the object without the GIL; raises a pending interrupt
// afterwards. `work` must not touch Python objects.
template <typename Work>
auto LockedCall(CallLock &lock, Work &&work) -> decltype(work()) {
  using Result = decltype(work());
  lock.refuseReentry();
  if constexpr (std::is_void_v<Result>) {
    {
      ReleasedGil released;
      lock.take();
      struct Give { CallLock &l; ~Give() { l.give(); } } give{lock};
      work();
    }
    RaisePendingInterrupt();
  } else {
    Result result = [&]() {
      ReleasedGil released;
      lock.take();
      struct Give { CallLock &l; ~Give() { l.give(); } } give{lock};
      return work();
    }();
    RaisePendingInterrupt();
    return result;
  }
}
