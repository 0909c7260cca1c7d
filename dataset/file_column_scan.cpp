#include "file_column_scan.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "file_blocks.h"
#include "file_column_tokens.h"

static const size_t SCAN_BLOCK = 128 * 1024;
// Beyond the piece's own size, what a scan may hold for its lines.
static const size_t SCAN_ROOM = 1 << 20;

static bool starts_token(unsigned char c) { return !ColumnIsSeparator(c) && c != '$'; }

static int count_bits(uint64_t x) {
  x = x - ((x >> 1) & 0x5555555555555555ull);
  x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return (int)((x * 0x0101010101010101ull) >> 56);
}

#if defined(__SSE2__)
// Bit i of the results: byte i of the 64 at p is a separator, a `$`.
static void classify(const char *p, uint64_t *separators, uint64_t *dollars) {
  const __m128i zero = _mm_setzero_si128(), tab = _mm_set1_epi8('\t'), nl = _mm_set1_epi8('\n'),
                cr = _mm_set1_epi8('\r'), ff = _mm_set1_epi8('\f'), blank = _mm_set1_epi8(' '),
                dollar = _mm_set1_epi8('$');
  uint64_t sep = 0, dol = 0;
  for (int i = 0; i < 4; i++) {
    __m128i v = _mm_loadu_si128((const __m128i *)(p + 16 * i));
    __m128i s = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, zero), _mm_cmpeq_epi8(v, tab)),
                             _mm_or_si128(_mm_cmpeq_epi8(v, nl), _mm_cmpeq_epi8(v, cr)));
    s = _mm_or_si128(s, _mm_or_si128(_mm_cmpeq_epi8(v, ff), _mm_cmpeq_epi8(v, blank)));
    sep |= (uint64_t)(unsigned)_mm_movemask_epi8(s) << (16 * i);
    dol |= (uint64_t)(unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(v, dollar)) << (16 * i);
  }
  *separators = sep;
  *dollars = dol;
}
#endif

// Counts the tokens that start in [p, end) up to the first `$`, which it
// returns (end when there is none). *inside tells whether the byte before
// p belongs to a token, and is updated.
static const char *count_tokens(const char *p, const char *end, long long *count, bool *inside) {
  long long n = *count;
  uint64_t carry = *inside ? 1u : 0u;
#if defined(__SSE2__)
  while (end - p >= 64) {
    uint64_t sep, dol;
    classify(p, &sep, &dol);
    uint64_t tok = ~(sep | dol);
    if (dol) {
      tok &= (dol & (0 - dol)) - 1;  // the bytes before the first `$`
      n += count_bits(tok & ~((tok << 1) | carry));
      *count = n;
      *inside = false;
      return p + __builtin_ctzll(dol);
    }
    n += count_bits(tok & ~((tok << 1) | carry));
    carry = tok >> 63;
    p += 64;
  }
#endif
  for (; p < end; p++) {
    unsigned char c = (unsigned char)*p;
    if (c == '$') {
      *count = n;
      *inside = false;
      return p;
    }
    uint64_t tok = starts_token(c) ? 1u : 0u;
    n += (long long)(tok & ~carry);
    carry = tok;
  }
  *count = n;
  *inside = carry != 0;
  return end;
}

static bool over_budget(const ColumnScan *s, size_t piece) {
  size_t held = s->arena_capacity + s->line_capacity * (sizeof(ColumnScanLine) + sizeof(long long));
  return held > piece + SCAN_ROOM;
}

static void *grow(ColumnScan *s, void *p, size_t bytes) {
  void *grown = realloc(p, bytes);
  if (!grown && !s->failed_bytes) s->failed_bytes = bytes;
  return grown;
}

// Room for one more line and its text of up to `text` bytes.
static bool make_room(ColumnScan *s, size_t text, size_t piece) {
  if ((size_t)s->line_count + 1 >= s->line_capacity) {
    size_t capacity = s->line_capacity ? 2 * s->line_capacity : 16;
    long long *counts = (long long *)grow(s, s->counts, (capacity + 1) * sizeof(long long));
    if (!counts) return false;
    s->counts = counts;
    ColumnScanLine *lines = (ColumnScanLine *)grow(s, s->lines, capacity * sizeof(ColumnScanLine));
    if (!lines) return false;
    s->lines = lines;
    s->line_capacity = capacity;
  }
  if (s->arena_used + text > s->arena_capacity) {
    size_t capacity = s->arena_capacity ? 2 * s->arena_capacity : 4096;
    while (capacity < s->arena_used + text) capacity *= 2;
    char *arena = (char *)grow(s, s->arena, capacity);
    if (!arena) return false;
    s->arena = arena;
    s->arena_capacity = capacity;
  }
  if (over_budget(s, piece)) {
    s->too_irregular = true;
    return false;
  }
  return true;
}

// Reads the `$` line at in->p into the arena, as the token loop would
// collect it. False when the end of the blocks cut it off.
static bool read_line(ColumnScan *s, FileBlocks *in) {
  char *text = s->arena + s->arena_used;
  int len = 0;
  long long dropped = 0;
  int c = FileBlocksGet(in);  // the `$`
  text[len++] = (char)c;
  while ((c = FileBlocksGet(in)) != EOF && !ColumnEndsDollarLine(c)) {
    if (len < COLUMN_TOKEN_BUFFER - 1)
      text[len++] = (char)c;
    else
      dropped++;
  }
  if (c == EOF) {
    s->cut = true;
    s->cut_dropped = dropped;
    return false;
  }
  text[len] = '\0';
  s->lines[s->line_count] = ColumnScanLine{s->arena_used, dropped};
  s->arena_used += (size_t)len + 1;
  return true;
}

void ColumnScanPiece(ColumnScan *s, int fd, long long start, long long stop) {
  memset(s, 0, sizeof *s);
  size_t piece = (size_t)(stop - start);
  FileBlocks *in = FileBlocksOpenRange(fd, start, stop, SCAN_BLOCK);
  s->counts = (long long *)grow(s, NULL, sizeof(long long));
  if (!in || !s->counts) {
    if (!s->failed_bytes) s->failed_bytes = SCAN_BLOCK;
    FileBlocksDestroy(in);
    return;
  }
  long long count = 0;
  bool inside = false;
  for (;;) {
    if (in->p == in->end && FileBlocksEnsure(in, 1) == 0) break;
    in->p = count_tokens(in->p, in->end, &count, &inside);
    if (in->p == in->end) continue;
    if (!make_room(s, COLUMN_TOKEN_BUFFER, piece) || !read_line(s, in)) break;
    s->counts[s->line_count++] = count;
    count = 0;
  }
  s->counts[s->line_count] = count;
  s->read_error = in->failed;
  FileBlocksDestroy(in);
}

void ColumnScanFree(ColumnScan *s) {
  free(s->counts);
  free(s->lines);
  free(s->arena);
  memset(s, 0, sizeof *s);
}
