#pragma once
// A text data section cut into pieces that each begin at the start of a
// line, so that each can be read by a worker of its own. A line start is
// never inside a token nor inside a `$` line, so every piece begins
// between tokens.
#include "datafile.h"

typedef struct DataFilePieces {
  int count;
  long long *starts;  // count + 1 offsets: where each piece begins, then the section's end
} DataFilePieces;

// Cuts [begin, end) of the file open at fd: at the starts the record's
// setup asks for, or into one piece per thread for a section of some
// megabytes (one piece for a smaller one). 0, or -1 when memory ran out
// (remembered in the record).
int DataFilePiecesCut(DataFile *file, int fd, long long begin, long long end, DataFilePieces *pieces);
void DataFilePiecesFree(DataFilePieces *pieces);

// The data section of a stream that is a regular file of a known size,
// from the stream's position to the file's end, for positioned reads:
// false for any other stream (a pipe, a memory stream), which is read in
// one pass.
bool DataFileSectionOf(FILE *stream, int *fd, long long *begin, long long *end);
