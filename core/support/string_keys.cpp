// String-key callbacks for HT_hashtable: zero-terminated texts.
#include "hashtable.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

void *string_copyid(const void *key) {
  size_t n = strlen((const char *)key) + 1;
  void *copy = malloc(n);
  // The table's store fails on a missing copy and hands that up.
  if (!copy) {
    HT_error_putmsg(NULL, HT_FATAL, "HT_malloc", "malloc() returned NULL");
    return NULL;
  }
  memcpy(copy, key, n);
  return copy;
}

void string_freeid(void *key) { free(key); }

int string_cmpid(const void *a, const void *b) {
  const unsigned char *p = (const unsigned char *)a;
  const unsigned char *q = (const unsigned char *)b;
  while (*p && *p == *q) {
    p++;
    q++;
  }
  if (*p == *q) return 0;
  return *p < *q ? -1 : 1;
}

int string_hashid(const void *key, int numbuckets) {
  int sum = 0;
  for (const signed char *p = (const signed char *)key; *p; p++) sum += *p;
  // Bytes above 127 count as negative and can make the sum negative; such
  // keys are folded back into the bucket range.
  int r = sum % numbuckets;
  return r < 0 ? r + numbuckets : r;
}

int string_spread_hashid(const void *key, int numbuckets) {
  uint32_t h = 2166136261u;
  for (const unsigned char *p = (const unsigned char *)key; *p; p++) {
    h ^= *p;
    h *= 16777619u;
  }
  return (int)(h % (uint32_t)numbuckets);
}
