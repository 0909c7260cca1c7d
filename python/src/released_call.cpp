/*
 * Records which thread holds an object's lock, so that re-entry on that thread can be refused.
 */
#include "released_call.h"

#include <pythread.h>

void CallLock::refuseReentry() const {
  if (owner.load() == PyThread_get_thread_ident())
    throw std::runtime_error("the object is in a call that has not returned yet (a signal handler "
                             "cannot use it while the call it interrupted runs)");
}

void CallLock::take() {
  mutex.lock();
  owner.store(PyThread_get_thread_ident());
}

void CallLock::give() {
  // Cleared before the unlock; afterwards it could wipe out the next holder's id.
  owner.store(0);
  mutex.unlock();
}
