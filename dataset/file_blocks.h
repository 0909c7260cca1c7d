#pragma once
// The data section of a text layout read in large blocks rather than a
// character at a time. A zero byte always follows the bytes held, so that a
// scan for a character class stops at the end of the block by itself.
#include <stddef.h>
#include <stdio.h>

typedef struct FileBlocks {
  FILE *stream;
  char *buffer;  // capacity bytes and the zero byte after them
  size_t capacity;
  const char *p;    // next byte to read
  const char *end;  // one past the last byte held
  bool at_eof;      // the stream has nothing more to give
} FileBlocks;

// None when memory ran out.
FileBlocks *FileBlocksCreate(FILE *stream);
void FileBlocksDestroy(FileBlocks *in);
// Reads more of the stream so that `want` bytes are held; see below.
size_t FileBlocksFill(FileBlocks *in, size_t want);

// Makes at least `want` bytes (at most the capacity) available at p, unless
// the file ends first. Returns the number of bytes then held from p.
inline size_t FileBlocksEnsure(FileBlocks *in, size_t want) {
  size_t held = (size_t)(in->end - in->p);
  return held >= want ? held : FileBlocksFill(in, want);
}

// The next character, or EOF.
inline int FileBlocksGet(FileBlocks *in) {
  if (in->p == in->end && FileBlocksEnsure(in, 1) == 0) return EOF;
  return (unsigned char)*in->p++;
}

// The next character without taking it, or EOF.
inline int FileBlocksPeek(FileBlocks *in) {
  if (in->p == in->end && FileBlocksEnsure(in, 1) == 0) return EOF;
  return (unsigned char)*in->p;
}
