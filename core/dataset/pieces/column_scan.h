#pragma once
// A first, quick pass over a piece of ASCII column data: how many data
// tokens lie before, between and after its `$` lines, and the lines
// themselves, without reading a single number. From the passes over all
// pieces the reader knows where every sample goes before it parses any.
#include <stddef.h>

typedef struct ColumnScanLine {
  size_t text;        // offset of its text in the arena: at most 511 characters, the `$` included
  long long dropped;  // its characters beyond those
} ColumnScanLine;

typedef struct ColumnScan {
  long long *counts;  // line_count + 1 entries: data tokens before each line, then after the last
  ColumnScanLine *lines;
  int line_count;
  size_t line_capacity;
  char *arena;
  size_t arena_used;
  size_t arena_capacity;
  // The piece ends inside a `$` line (the end of the data cuts it off):
  // the line is dropped, but its characters beyond the buffer were
  // reported as they came.
  bool cut;
  long long cut_dropped;
  size_t failed_bytes;  // a request that memory could not meet; 0 while none failed
  bool read_error;
  // More lines than a piece of its size should hold: the section is read
  // in one pass instead, which holds nothing per line.
  bool too_irregular;
} ColumnScan;

// Scans the bytes [start, stop) of the file open at fd.
void ColumnScanPiece(ColumnScan *scan, int fd, long long start, long long stop);
void ColumnScanFree(ColumnScan *scan);
