#include "pieces/piece_log.h"

#include <stdlib.h>

// Workers allocate with the C library alone: a failure is kept in the log
// and reported by the thread that joins the pieces.
void PieceLogAdd(PieceLog *log, int kind, long long arg) {
  if (log->failed) return;
  if (log->count > 0 && kind != PIECE_LOG_LINE) {
    PieceLogEntry *last = &log->entries[log->count - 1];
    if (last->kind == kind && last->arg == arg) {
      last->count++;
      return;
    }
  }
  if (log->count == log->capacity) {
    size_t capacity = log->capacity ? 2 * log->capacity : 16;
    PieceLogEntry *grown = (PieceLogEntry *)realloc(log->entries, capacity * sizeof(PieceLogEntry));
    if (!grown) {
      log->failed = true;
      return;
    }
    log->entries = grown;
    log->capacity = capacity;
  }
  log->entries[log->count++] = PieceLogEntry{kind, arg, 1};
}

void PieceLogFree(PieceLog *log) {
  free(log->entries);
  log->entries = NULL;
  log->count = log->capacity = 0;
}
