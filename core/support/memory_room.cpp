#include "memory_room.h"

#include <stdio.h>
#include <string.h>
#if defined(__linux__)
#include <sys/resource.h>
#endif

// Below this a request costs nothing worth a look at the system's figures.
static const size_t CHECK_FROM_BYTES = (size_t)64 << 20;

static size_t commit_limit = 0;

void MemoryRoomSetCommitLimit(size_t bytes) { commit_limit = bytes; }

static size_t product(size_t a, size_t b) {
  if (a == 0 || b == 0) return 0;
  return a > MEMORY_ROOM_SIZE_MAX / b ? MEMORY_ROOM_SIZE_MAX : a * b;
}

size_t MemoryRoomProduct(size_t a, size_t b, size_t c) { return product(product(a, b), c); }

#if defined(__linux__)
// A figure of a /proc file in KiB ("MemAvailable:", "VmSize:"), or -1.
static long long proc_kib(const char *path, const char *field) {
  FILE *f = fopen(path, "r");
  if (!f) return -1;
  char line[256];
  long long kib = -1;
  size_t n = strlen(field);
  while (fgets(line, sizeof line, f)) {
    if (strncmp(line, field, n) == 0) {
      if (sscanf(line + n, "%lld", &kib) != 1) kib = -1;
      break;
    }
  }
  fclose(f);
  return kib;
}

// Bytes the system can still give this process, or -1 when it does not say.
static long long room_bytes(void) {
  long long kib = proc_kib("/proc/meminfo", "MemAvailable:");
  long long room = kib < 0 ? -1 : kib * 1024;
  struct rlimit r;
  if (getrlimit(RLIMIT_AS, &r) == 0 && r.rlim_cur != RLIM_INFINITY) {
    long long used = proc_kib("/proc/self/status", "VmSize:");
    long long left = used < 0 ? -1 : (long long)r.rlim_cur - used * 1024;
    if (left >= 0 && (room < 0 || left < room)) room = left;
  }
  return room;
}
#else
static long long room_bytes(void) { return -1; }
#endif

bool MemoryRoomCanCommit(size_t bytes) {
  if (commit_limit && bytes > commit_limit) return false;
  if (bytes < CHECK_FROM_BYTES) return true;
  if (bytes >= MEMORY_ROOM_SIZE_MAX) return false;
  long long room = room_bytes();
  return room < 0 || (long long)bytes <= room;
}
