#pragma once
// A data section written in pieces: each piece is made into a buffer of
// its own, on a crew of workers (pieces/workers.h), and the pieces are
// written to the stream in their order. One batch of pieces is written
// while the workers make the next, so that at most two batches' buffers
// are held at once, however large the section.
#include <stddef.h>
#include <stdio.h>

#define WRITE_PIECE_FAILED ((size_t)-1)

typedef struct WritePieces {
  int count;    // pieces, from 0
  size_t room;  // bytes any one piece may take
  // Makes piece k's bytes at `out` (room bytes) and returns how many, or
  // WRITE_PIECE_FAILED when its samples could not be had (the write then
  // fails with EIO). Runs on any thread of the crew, pieces at once.
  size_t (*make)(void *user, int piece, char *out);
  void *user;
} WritePieces;

// 0 when every piece was written; -1 when the stream refused a write, or
// when not even one buffer could be had (errno says which). `threads` as
// DataFileWriterThreads takes it.
int WritePiecesRun(const WritePieces *pieces, FILE *stream, int threads);
