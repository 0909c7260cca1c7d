#pragma once
// The messages a worker's piece of ASCII column data gives, kept in order
// until the pieces are joined: each kind of message with what it names,
// and how many times in a row it came, so that a damaged file costs a
// record per change of message rather than per message.
#include <stddef.h>

enum PieceLogKind {
  PIECE_LOG_NO_LABEL,  // data without a variable label
  PIECE_LOG_EXTRA,     // an extra point of variable `arg`
  PIECE_LOG_TOO_BIG,   // a character of a number beyond the token buffer
  PIECE_LOG_LINE       // the `$` line `arg` of the section (its own messages)
};

typedef struct PieceLogEntry {
  int kind;
  long long arg;
  long long count;
} PieceLogEntry;

typedef struct PieceLog {
  PieceLogEntry *entries;
  size_t count;
  size_t capacity;
  bool failed;  // memory ran out
} PieceLog;

void PieceLogAdd(PieceLog *log, int kind, long long arg);
void PieceLogFree(PieceLog *log);
