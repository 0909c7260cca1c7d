#include "file_blocks.h"

#include <string.h>

#include <stdlib.h>

#include "checked_alloc.h"

// Large enough that a read costs little per byte, small enough to stay in
// the processor's cache while it is parsed.
enum { FILE_BLOCK_BYTES = 256 * 1024 };

FileBlocks *FileBlocksCreate(FILE *stream) {
  FileBlocks *in = (FileBlocks *)CheckedAlloc("file", __LINE__, "dataset file", sizeof(FileBlocks));
  if (!in) return NULL;
  in->stream = stream;
  in->capacity = FILE_BLOCK_BYTES;
  in->buffer = (char *)CheckedAlloc("file", __LINE__, "dataset file", in->capacity + 1);
  if (!in->buffer) {
    free(in);
    return NULL;
  }
  in->buffer[0] = '\0';
  in->p = in->end = in->buffer;
  in->at_eof = false;
  return in;
}

void FileBlocksDestroy(FileBlocks *in) {
  free(in->buffer);
  free(in);
}

size_t FileBlocksFill(FileBlocks *in, size_t want) {
  size_t held = (size_t)(in->end - in->p);
  if (want > in->capacity) want = in->capacity;
  if (held >= want || in->at_eof) return held;
  // The bytes not read yet move to the front; the rest of the buffer is
  // filled from the stream.
  memmove(in->buffer, in->p, held);
  in->p = in->buffer;
  while (held < want && !in->at_eof) {
    size_t got = fread(in->buffer + held, 1, in->capacity - held, in->stream);
    if (got == 0) in->at_eof = true;
    held += got;
  }
  in->end = in->buffer + held;
  in->buffer[held] = '\0';
  return held;
}
