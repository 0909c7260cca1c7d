#pragma once
// A system error reported in perror's form, errno left as it was: the C
// library's perror may change errno on its way (it tries the error stream's
// descriptor in another mode), and the reports further up the chain must
// name the same reason.

#include <errno.h>
#include <stdio.h>

inline void reportSystemError(const char *word) {
  int reason = errno;
  perror(word);
  errno = reason;
}
