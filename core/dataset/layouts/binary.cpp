// Binary data: 32-bit IEEE floats, most significant byte first, either one
// block per variable (columns) or one group per frame (rows). The bytes are
// put into host order as each piece arrives, while it is still in the
// cache. The buffers grow with the samples that arrive, up to the declared
// count (record/samples.h).
#include <stdint.h>
#include <string.h>

#include "layouts/layouts.h"
#include "record/alloc.h"
#include "record/samples.h"
#include "layouts/sample_words.h"
#include "layouts/shortfalls.h"

enum { CHUNK_BYTES = 1 << 16, CHUNK_WORDS = CHUNK_BYTES / 4 };

static void swap_words(float *samples, size_t count) {
  uint32_t *words = (uint32_t *)samples;
  for (size_t i = 0; i < count; i++) words[i] = SampleWordSwap(words[i]);
}

// Reads up to `count` samples into variable v's buffer, which starts at
// what the rest of the file can fill and grows as the samples arrive.
// Returns how many arrived; memory running out ends the read early.
static size_t read_block(DataFile *file, int v, FILE *stream, size_t count) {
  size_t got = 0;
  size_t first = DataFileFirstRoom((long long)count, DataFileBytesLeft(stream), 4);
  if (first > 0 && DataFileReserve(file, v, first, first) != 0) return 0;
  while (got < count) {
    size_t want = count - got < (size_t)CHUNK_WORDS ? count - got : (size_t)CHUNK_WORDS;
    if (DataFileReserve(file, v, got + want, count) != 0) return got;
    float *to = file->vars[v]->samples + got;
    size_t n = fread(to, 4, want, stream);
    swap_words(to, n);
    got += n;
    if (n < want) break;
  }
  return got;
}

// Where the data section begins, for a read that tells its shortfalls (-1
// otherwise, or for a stream without offsets).
static long long data_begin(const DataFile *file, FILE *stream) {
  return DataFileTellsShortfalls(file) ? (long long)ftello(stream) : -1;
}

// After a read that stopped early, the stream is where the file ended.
static void tell_short_read(DataFile *file, FILE *stream, long long begin) {
  if (begin >= 0) DataFileTellBinaryShortfall(file, begin, (long long)ftello(stream));
}

static void read_columns(DataFile *file, FILE *stream) {
  int n = file->frames_declared;
  for (int v = 0; v < file->var_count; v++) {
    size_t got = read_block(file, v, stream, (size_t)n);
    if (DataFileOutOfMemory(file)) return;
    if (got < (size_t)n) {
      file->end_reached = 1;
      file->frames_read = (int)got;
      // The later variables are zeros, as many as the short one has.
      if (!DataFileCanHold(file, got)) return;
      while (++v < file->var_count) {
        if (DataFileReserveCleared(file, v, 0, got) != 0) return;
      }
      return;
    }
  }
  file->frames_read = n;
}

void DataFileReadBinaryColumns(DataFile *file, FILE *stream) {
  long long begin = data_begin(file, stream);
  read_columns(file, stream);
  if (file->end_reached && !DataFileOutOfMemory(file)) tell_short_read(file, stream, begin);
}

// Scatters `rows` frames of a chunk into the variables, variable by
// variable so that each buffer is written in order.
static void scatter_rows(DataFile *file, const unsigned char *chunk, size_t row_bytes, int first, size_t rows) {
  for (int v = 0; v < file->var_count; v++) {
    float *samples = file->vars[v]->samples;
    const unsigned char *word = chunk + 4 * (size_t)v;
    float *to = samples + first;
    for (size_t r = 0; r < rows; r++, word += row_bytes) {
      uint32_t w;
      memcpy(&w, word, 4);
      to[r] = SampleWordToFloat(w);
    }
  }
}

// Frames are read many at a time; only complete frames count.
static void read_rows(DataFile *file, FILE *stream) {
  int vars = file->var_count;
  int n = file->frames_declared;
  size_t row_bytes = (size_t)vars * 4;
  if (vars == 0 || n == 0) {
    file->frames_read = n;
    return;
  }
  size_t rows_per_chunk = CHUNK_BYTES / row_bytes;
  if (rows_per_chunk == 0) rows_per_chunk = 1;
  unsigned char chunk_storage[CHUNK_BYTES];
  unsigned char *chunk = row_bytes <= sizeof chunk_storage ? chunk_storage : NULL;
  // The buffers start at the frames the rest of the file can fill.
  size_t room = DataFileFirstRoom(n, DataFileBytesLeft(stream), (long long)row_bytes);
  if (room > 0 && DataFileReserveAll(file, room, room) == 0) return;
  int f = 0;
  while (f < n) {
    size_t want = (size_t)(n - f) < rows_per_chunk ? (size_t)(n - f) : rows_per_chunk;
    size_t rows;
    if (chunk) {
      rows = fread(chunk, row_bytes, want, stream);
      if (f + rows > room && (room = DataFileReserveAll(file, f + rows, (size_t)n)) == 0) return;
      scatter_rows(file, chunk, row_bytes, f, rows);
    } else {
      // A frame wider than the chunk: one sample at a time.
      if ((size_t)f + 1 > room && (room = DataFileReserveAll(file, (size_t)f + 1, (size_t)n)) == 0) return;
      rows = 1;
      for (int v = 0; v < vars && rows; v++) {
        uint32_t word;
        if (fread(&word, 4, 1, stream) != 1) {
          rows = 0;
        } else {
          file->vars[v]->samples[f] = SampleWordToFloat(word);
        }
      }
    }
    f += (int)rows;
    if (rows < want) {
      file->end_reached = 1;
      file->frames_read = f;
      return;
    }
  }
  file->frames_read = n;
}

void DataFileReadBinaryRows(DataFile *file, FILE *stream) {
  long long begin = data_begin(file, stream);
  read_rows(file, stream);
  if (file->end_reached && !DataFileOutOfMemory(file)) tell_short_read(file, stream, begin);
}
