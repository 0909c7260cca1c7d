#pragma once
// Large buffers that are about to be written in full: the system is asked
// to back them with large pages, so that filling them costs one page fault
// per 2 MiB rather than per 4 KiB. Without support for that, nothing
// happens.
#include <stddef.h>

void LargePagesAdvise(void *buffer, size_t bytes);
