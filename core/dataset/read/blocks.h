#pragma once
// The data section of a text layout read in large blocks rather than a
// character at a time. A zero byte always follows the bytes held, so that a
// scan for a character class stops at the end of the block by itself.
//
// The blocks come from a stream, or from a range of a file read at its
// offsets (so that several readers can take pieces of one file at once,
// each with blocks of its own).
#include <stddef.h>
#include <stdio.h>

// Readable bytes after the zero byte that ends the bytes held.
enum { FILE_BLOCKS_PADDING = 16 };

typedef struct FileBlocks {
  FILE *stream;  // none: positioned reads of `fd`
  int fd;
  long long next;  // offset of the next byte to read from the file (positioned)
  long long stop;  // offset where the range ends (positioned)
  long long base;  // offset of buffer[0] in the file (positioned)
  char *buffer;    // capacity bytes, the zero byte after them and the padding
  size_t capacity;
  const char *p;    // next byte to read
  const char *end;  // one past the last byte held
  bool at_eof;      // the source has nothing more to give
  bool failed;      // a positioned read failed
  // When set, the line ends of the bytes that leave the buffer are counted
  // (FileBlocksLineEnds), and the last of those bytes is kept.
  bool counts_lines;
  long long lines_left;  // line ends in the bytes before buffer[0]
  int last_left;         // the byte before buffer[0]; EOF for none
} FileBlocks;

// None when memory ran out.
FileBlocks *FileBlocksCreate(FILE *stream);
// The bytes [start, stop) of the file open at fd, in blocks of `capacity`
// bytes (at least 1024). None when memory ran out, which it leaves to the
// caller to report (a worker reports nothing); on a system without
// positioned reads, always none.
FileBlocks *FileBlocksOpenRange(int fd, long long start, long long stop, size_t capacity);
void FileBlocksDestroy(FileBlocks *in);
// Reads more of the source so that `want` bytes are held; see below.
size_t FileBlocksFill(FileBlocks *in, size_t want);
// True when this system reads files at offsets (FileBlocksOpenRange).
bool FileBlocksCanReadRanges(void);

// Makes at least `want` bytes (at most the capacity) available at p, unless
// the source ends first. Returns the number of bytes then held from p.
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

// The file offset of p (for blocks of a stream: the offset from where the
// blocks began).
inline long long FileBlocksOffset(const FileBlocks *in) { return in->base + (long long)(in->p - in->buffer); }

// The line ends before p, and the byte before it (EOF for none), of blocks
// that count lines: to name the line of a place, where that is rare.
long long FileBlocksLineEnds(const FileBlocks *in);
int FileBlocksByteBefore(const FileBlocks *in);
