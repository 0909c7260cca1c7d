#pragma once
// The peak of this process's address space, in KiB (VmPeak), or -1: a
// test that a peer's announced size was never allocated compares it
// before and after.

#include <stdio.h>

inline long AddressSpacePeakKiB() {
  FILE *f = fopen("/proc/self/status", "r");
  char line[256];
  long kib = -1;
  while (f && fgets(line, sizeof line, f))
    if (sscanf(line, "VmPeak: %ld", &kib) == 1) break;
  if (f) fclose(f);
  return kib;
}
