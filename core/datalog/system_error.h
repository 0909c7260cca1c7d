#pragma once
// A system error reported in perror's form ("word: reason"), errno left as
// it was, so that the reports further up the chain name the same reason.

#include <errno.h>
#include <string.h>

#include "library_print.h"

inline void reportSystemError(const char *word) {
  int reason = errno;
  LibraryPrint(LIBRARY_STDERR, "%s: %s\n", word, strerror(reason));
  errno = reason;
}
