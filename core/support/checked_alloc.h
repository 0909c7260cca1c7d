#pragma once
// The one allocation path of the support and dataset modules. A request
// that cannot be met is reported (module, line, what it was for and its
// size, as a level-1 message of the logger) and none comes back: the
// caller hands the failure up as a result, and the process goes on.
//
// A request too large for what the system can give is refused the same
// way before it is made, so that the process is never left holding memory
// the system promised but cannot supply (see memory_room.h).
#include <stddef.h>

void *CheckedAlloc(const char *module, int line, const char *what, size_t bytes);
// As CheckedAlloc, cleared to zero (pages the system hands out cleared are
// not touched).
void *CheckedAllocZeroed(const char *module, int line, const char *what, size_t bytes);
// On failure the old block is left as it was, still the caller's.
void *CheckedRealloc(void *old, const char *module, int line, const char *what, size_t bytes);

// The failure report alone, for a caller that refuses a request itself.
void CheckedAllocReport(const char *module, int line, const char *what, size_t bytes);
