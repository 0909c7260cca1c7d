#include "read/blocks.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include "checked_alloc.h"

// Large enough that a read costs little per byte, small enough to stay in
// the processor's cache while it is parsed.
static const size_t FILE_BLOCK_BYTES = 256 * 1024, SMALLEST_BLOCK = 1024;

// Blocks for a stream are made on the calling thread, on the one
// allocation path that reports a failure; blocks for a range may be made
// by a worker, which reports nothing itself (its caller does).
static FileBlocks *create(size_t capacity, bool reported) {
  FileBlocks *in = (FileBlocks *)(reported ? CheckedAlloc("file", __LINE__, "dataset file", sizeof(FileBlocks))
                                           : malloc(sizeof(FileBlocks)));
  if (!in) return NULL;
  memset(in, 0, sizeof *in);
  in->fd = -1;
  in->capacity = capacity;
  // Beyond the zero byte, padding that a scan may read eight bytes at a
  // time (text/number.h); cleared, as the parts of the buffer not filled yet.
  size_t bytes = in->capacity + 1 + FILE_BLOCKS_PADDING;
  in->buffer = (char *)(reported ? CheckedAllocZeroed("file", __LINE__, "dataset file", bytes) : calloc(1, bytes));
  if (!in->buffer) {
    free(in);
    return NULL;
  }
  in->p = in->end = in->buffer;
  in->last_left = EOF;
  return in;
}

FileBlocks *FileBlocksCreate(FILE *stream) {
  FileBlocks *in = create(FILE_BLOCK_BYTES, true);
  if (in) in->stream = stream;
  return in;
}

bool FileBlocksCanReadRanges(void) {
#if defined(_WIN32)
  return false;
#else
  return true;
#endif
}

FileBlocks *FileBlocksOpenRange(int fd, long long start, long long stop, size_t capacity) {
  if (!FileBlocksCanReadRanges()) return NULL;
  FileBlocks *in = create(capacity < SMALLEST_BLOCK ? SMALLEST_BLOCK : capacity, false);
  if (!in) return NULL;
  in->fd = fd;
  in->next = in->base = start;
  in->stop = stop > start ? stop : start;
  in->at_eof = in->next == in->stop;
  return in;
}

void FileBlocksDestroy(FileBlocks *in) {
  if (!in) return;
  free(in->buffer);
  free(in);
}

// Up to n bytes of the range at its next offset; 0 at its end, or when the
// file ended early or could not be read.
static size_t read_range(FileBlocks *in, char *to, size_t n) {
#if defined(_WIN32)
  (void)to;
  (void)n;
  in->failed = true;
  return 0;
#else
  long long left = in->stop - in->next;
  if ((long long)n > left) n = (size_t)left;
  for (;;) {
    if (n == 0) return 0;
    ssize_t got = pread(in->fd, to, n, (off_t)in->next);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) in->failed = true;
    if (got <= 0) return 0;
    in->next += got;
    return (size_t)got;
  }
#endif
}

static long long count_line_ends(const char *from, const char *to) {
  long long n = 0;
  while ((from = (const char *)memchr(from, '\n', (size_t)(to - from))) != NULL) {
    n++;
    from++;
  }
  return n;
}

long long FileBlocksLineEnds(const FileBlocks *in) { return in->lines_left + count_line_ends(in->buffer, in->p); }

int FileBlocksByteBefore(const FileBlocks *in) { return in->p > in->buffer ? (unsigned char)in->p[-1] : in->last_left; }

static size_t read_more(FileBlocks *in, char *to, size_t n) {
  return in->stream ? fread(to, 1, n, in->stream) : read_range(in, to, n);
}

size_t FileBlocksFill(FileBlocks *in, size_t want) {
  size_t held = (size_t)(in->end - in->p);
  if (want > in->capacity) want = in->capacity;
  if (held >= want || in->at_eof) return held;
  // The bytes not read yet move to the front; the rest of the buffer is
  // filled from the source.
  if (in->counts_lines && in->p > in->buffer) {
    in->lines_left += count_line_ends(in->buffer, in->p);
    in->last_left = (unsigned char)in->p[-1];
  }
  in->base += (long long)(in->p - in->buffer);
  memmove(in->buffer, in->p, held);
  in->p = in->buffer;
  while (held < want && !in->at_eof) {
    size_t got = read_more(in, in->buffer + held, in->capacity - held);
    if (got == 0) in->at_eof = true;
    held += got;
  }
  in->end = in->buffer + held;
  in->buffer[held] = '\0';
  return held;
}
