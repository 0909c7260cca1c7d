/*
 * Turns a stream's remaining bytes into a section for positioned reads and cuts that section at
 * line starts. Proposed cuts, forced or evenly spaced, each move forward to a line start, and only
 * strictly increasing ones are kept, so fewer pieces than wanted may result. The caller releases
 * the offsets with DataFilePiecesFree.
 */
#include "pieces/pieces.h"

#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "record/alloc.h"
#include "read/blocks.h"
#include "pieces/workers.h"

#define FILE_ALLOC_MODULE "file"

// A piece smaller than this costs more in starting a worker than it saves.
static const long long SMALLEST_PIECE = 1LL << 20;
enum { LOOK_BYTES = 4096 };

// The first line start at or after `at`, or `end`.
static long long line_start(int fd, long long begin, long long at, long long end) {
  if (at <= begin) return begin;
  if (at >= end) return end;
  // Reading begins one byte early so that a cut already at a line start stays put: with a newline
  // at 99, `at` = 100 gives 100.
  FileBlocks *in = FileBlocksOpenRange(fd, at - 1, end, LOOK_BYTES);
  // Without a buffer the cut falls at the end and is dropped, which leaves a longer piece but
  // loses no data.
  if (!in) return end;
  long long found = end;
  for (;;) {
    size_t held = FileBlocksEnsure(in, 1);
    if (held == 0) break;
    const char *nl = (const char *)memchr(in->p, '\n', held);
    if (nl) {
      in->p = nl + 1;
      found = FileBlocksOffset(in);
      break;
    }
    in->p = in->end;
  }
  FileBlocksDestroy(in);
  return found;
}

static int wanted_pieces(const DataFile *file, long long bytes) {
  long long most = bytes / SMALLEST_PIECE;
  int threads = DataFileThreads(file->threads);
  if (most < 1) return 1;
  return most < threads ? (int)most : threads;
}

int DataFilePiecesCut(DataFile *file, int fd, long long begin, long long end, DataFilePieces *pieces) {
  pieces->count = 0;
  bool forced = file->piece_starts && file->piece_count > 0;
  // The forced starts come on top of `begin`, hence one more.
  int wanted = forced ? file->piece_count + 1 : wanted_pieces(file, end - begin);
  pieces->starts = (long long *)FILE_ALLOC(file, ((size_t)wanted + 1) * sizeof(long long));
  if (!pieces->starts) return -1;
  int n = 0;
  pieces->starts[n++] = begin;
  for (int k = forced ? 0 : 1; k < (forced ? file->piece_count : wanted); k++) {
    long long at = forced ? begin + file->piece_starts[k] : begin + (end - begin) / wanted * k;
    long long start = line_start(fd, begin, at, end);
    // Starts that fall together, or at the end, make no piece.
    if (start > pieces->starts[n - 1] && start < end) pieces->starts[n++] = start;
  }
  // An empty section still yields one piece, with equal bounds.
  pieces->starts[n] = end;
  pieces->count = n;
  return 0;
}

void DataFilePiecesFree(DataFilePieces *pieces) {
  free(pieces->starts);
  pieces->starts = NULL;
  pieces->count = 0;
}

bool DataFileSectionOf(FILE *stream, int *fd, long long *begin, long long *end) {
  if (!FileBlocksCanReadRanges()) return false;
  int n = fileno(stream);
  struct stat st;
  if (n < 0 || fstat(n, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // The stream's logical position allows for bytes it has buffered, which the descriptor's own
  // offset would not.
  long long at = (long long)ftello(stream);
  if (at < 0 || (long long)st.st_size < at) return false;
  *fd = n;
  *begin = at;
  *end = (long long)st.st_size;
  return true;
}
