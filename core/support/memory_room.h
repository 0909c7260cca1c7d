#pragma once
// What the system can give. On Linux a large request usually succeeds
// whatever the memory left (overcommit), and the process is killed later
// when it touches the pages; a request is therefore checked against the
// memory the system reports as available before it is made.
#include <stddef.h>
#include <stdint.h>

// Sizes are reported up to this; a product that would pass it saturates.
#define MEMORY_ROOM_SIZE_MAX ((size_t)INT64_MAX)

// True when `bytes` can be committed now: small requests always are (the
// allocator's answer decides); larger ones must fit in the memory the
// system reports as available, within the address-space limit, and within
// the commit limit set below.
bool MemoryRoomCanCommit(size_t bytes);

// A ceiling of the process's own on any one request or result, e.g. for a
// test that must stay within a memory budget; 0 removes it.
void MemoryRoomSetCommitLimit(size_t bytes);

// a * b * c, or MEMORY_ROOM_SIZE_MAX when that would pass it.
size_t MemoryRoomProduct(size_t a, size_t b, size_t c);
