#include "large_pages.h"

#include <stdint.h>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

// Smaller buffers gain nothing worth a system call.
enum { LARGE_PAGE_BYTES = 2 * 1024 * 1024 };

void LargePagesAdvise(void *buffer, size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (!buffer || bytes < (size_t)LARGE_PAGE_BYTES) return;
  // Only whole pages inside the buffer are advised.
  uintptr_t page = (uintptr_t)sysconf(_SC_PAGESIZE);
  uintptr_t start = ((uintptr_t)buffer + page - 1) & ~(page - 1);
  uintptr_t end = ((uintptr_t)buffer + bytes) & ~(page - 1);
  if (end > start) madvise((void *)start, end - start, MADV_HUGEPAGE);
#else
  (void)buffer;
  (void)bytes;
#endif
}
