#pragma once
// Sample buffers that grow as the data arrives. A declared frame count caps
// a buffer but never sizes it beyond what the bytes of the file can fill:
// a reader starts each buffer at what the rest of a regular file can hold
// (for a well-formed file, the declared count: one allocation, as ever),
// and grows it geometrically as samples arrive. For a stream without a
// size, the buffers grow with the bytes read so far.
#include <stddef.h>
#include <stdio.h>

#include "datafile.h"

// Bytes of a regular file after the stream's position; -1 for a stream
// without a size (a pipe, a memory stream).
long long DataFileBytesLeft(FILE *stream);

// The first room of a buffer: `declared` samples, or fewer when the rest
// of a regular file (`bytes_left`, or -1) cannot fill them at
// `bytes_per_sample` bytes each.
size_t DataFileFirstRoom(long long declared, long long bytes_left, long long bytes_per_sample);

// Room for `count` samples in variable i's buffer, grown to at least twice
// its room but never past `limit` (at least `count`); var_data follows.
// 0, or -1 when memory ran out (remembered in the record).
int DataFileReserve(DataFile *file, int i, size_t count, size_t limit);

// DataFileReserve for every variable. Returns the room that every buffer
// then has (at least `count`), or 0 when memory ran out.
size_t DataFileReserveAll(DataFile *file, size_t count, size_t limit);

// Variable i's buffer with exactly room for `count` samples at least, its
// samples from `from` to count-1 set to 0.0. A variable without a buffer
// gets one that the system hands out cleared, so that zeros cost no memory
// until they are read. 0, or -1 when memory ran out.
int DataFileReserveCleared(DataFile *file, int i, size_t from, size_t count);

// True when `frames` samples of every variable can be held at once; when
// they cannot, the need is remembered in the record and reported.
bool DataFileCanHold(DataFile *file, size_t frames);
