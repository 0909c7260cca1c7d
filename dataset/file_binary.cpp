// Binary data: 32-bit IEEE floats, most significant byte first, either one
// block per variable (columns) or one group per frame (rows).
#include <stdint.h>
#include <string.h>

#include "datafile_layouts.h"

enum { ROW_CHUNK_BYTES = 1 << 16 };

void DataFileReadBinaryColumns(DataFile *file, FILE *stream) {
  int n = file->frames_declared;
  for (int v = 0; v < file->var_count; v++) {
    float *samples = file->vars[v]->samples;
    size_t got;
    if (samples) {
      got = fread(samples, 4, (size_t)n, stream);
    } else {
      float scratch;
      got = 0;
      while (got < (size_t)n && fread(&scratch, 4, 1, stream) == 1) got++;
    }
    if (got < (size_t)n) {
      file->end_reached = 1;
      file->frames_read = (int)got;
      return;
    }
  }
  file->frames_read = n;
}

// Frames are read many at a time and scattered into the variables; only
// complete frames count.
void DataFileReadBinaryRows(DataFile *file, FILE *stream) {
  int vars = file->var_count;
  int n = file->frames_declared;
  size_t row_bytes = (size_t)vars * 4;
  if (vars == 0 || n == 0) {
    file->frames_read = n;
    return;
  }
  size_t rows_per_chunk = ROW_CHUNK_BYTES / row_bytes;
  if (rows_per_chunk == 0) rows_per_chunk = 1;
  unsigned char chunk_storage[ROW_CHUNK_BYTES];
  unsigned char *chunk = row_bytes <= sizeof chunk_storage ? chunk_storage : NULL;
  int f = 0;
  while (f < n) {
    size_t want = (size_t)(n - f) < rows_per_chunk ? (size_t)(n - f) : rows_per_chunk;
    size_t rows;
    if (chunk) {
      rows = fread(chunk, row_bytes, want, stream);
      // Variable by variable, so that each buffer is written in order.
      for (int v = 0; v < vars; v++) {
        float *samples = file->vars[v]->samples;
        if (!samples) continue;
        const unsigned char *word = chunk + 4 * (size_t)v;
        for (size_t r = 0; r < rows; r++, word += row_bytes) memcpy(&samples[f + (int)r], word, 4);
      }
    } else {
      // A frame wider than the chunk: one sample at a time.
      rows = 1;
      for (int v = 0; v < vars && rows; v++) {
        float word;
        if (fread(&word, 4, 1, stream) != 1) {
          rows = 0;
        } else if (file->vars[v]->samples) {
          file->vars[v]->samples[f] = word;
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

static inline uint32_t swap32(uint32_t w) {
#if defined(__GNUC__)
  return __builtin_bswap32(w);
#else
  return (w >> 24) | ((w >> 8) & 0xff00u) | ((w << 8) & 0xff0000u) | (w << 24);
#endif
}

void DataFileSwapSamples(DataFile *file) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  (void)file;
#else
  for (int v = 0; v < file->var_count; v++) {
    uint32_t *words = (uint32_t *)file->vars[v]->samples;
    if (!words) continue;
    for (int i = 0; i < file->frames_read; i++) words[i] = swap32(words[i]);
  }
#endif
}
