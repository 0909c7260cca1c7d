#include "pieces/column_scan.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QON_SCAN_AVX2 1
#endif

#include "read/blocks.h"
#include "text/column_tokens.h"

static const size_t SCAN_BLOCK = 64 * 1024;
// Beyond the piece's own size, what a scan may hold for its lines.
static const size_t SCAN_ROOM = 1 << 20;

static bool starts_token(unsigned char c) { return !ColumnIsSeparator(c) && c != '$'; }

static int count_bits(uint64_t x) {
  x = x - ((x >> 1) & 0x5555555555555555ull);
  x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return (int)((x * 0x0101010101010101ull) >> 56);
}

// The tokens that start among 64 bytes, from the masks of their
// separators and `$`s: all of them when there is no `$`, else those before
// the first. *carry is whether the byte before belongs to a token.
static inline uint64_t token_starts(uint64_t sep, uint64_t dol, uint64_t *carry) {
  uint64_t tok = ~(sep | dol);
  if (dol) tok &= (dol & (0 - dol)) - 1;
  uint64_t starts = tok & ~((tok << 1) | *carry);
  *carry = tok >> 63;
  return starts;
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

// Counts the tokens that start in whole blocks of 64 bytes from p, up to
// the block that holds a `$`; returns that block, or the first byte after
// the blocks. *count and *carry go on from where they were.
static const char *count_blocks(const char *p, const char *end, long long *count, uint64_t *carry) {
  while (end - p >= 64) {
    uint64_t sep, dol;
    classify(p, &sep, &dol);
    if (dol) return p;
    *count += count_bits(token_starts(sep, dol, carry));
    p += 64;
  }
  return p;
}
#endif

#if defined(QON_SCAN_AVX2)
// As count_blocks, on processors with 32-byte vectors: the separators
// below 16 are looked up by the low four bits of each byte, and the
// tokens counted by the processor's own count of bits.
__attribute__((target("avx2,popcnt"))) static const char *count_blocks_wide(const char *p, const char *end,
                                                                           long long *count, uint64_t *carry) {
  const __m256i low = _mm256_setr_epi8(-1, 0, 0, 0, 0, 0, 0, 0, 0, -1, -1, 0, -1, -1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0,
                                       0, -1, -1, 0, -1, -1, 0, 0);
  const __m256i sixteen = _mm256_set1_epi8(16), blank = _mm256_set1_epi8(' '), dollar = _mm256_set1_epi8('$');
  long long n = *count;
  while (end - p >= 64) {
    uint64_t sep = 0, dol = 0;
    for (int i = 0; i < 2; i++) {
      __m256i v = _mm256_loadu_si256((const __m256i *)(p + 32 * i));
      // Bytes from 0x80 look up zero, and are no separators.
      __m256i below = _mm256_and_si256(_mm256_shuffle_epi8(low, v), _mm256_cmpgt_epi8(sixteen, v));
      __m256i s = _mm256_or_si256(below, _mm256_cmpeq_epi8(v, blank));
      sep |= (uint64_t)(uint32_t)_mm256_movemask_epi8(s) << (32 * i);
      dol |= (uint64_t)(uint32_t)_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, dollar)) << (32 * i);
    }
    if (dol) break;
    n += __builtin_popcountll(token_starts(sep, dol, carry));
    p += 64;
  }
  *count = n;
  return p;
}

static bool has_wide_vectors() {
  static const bool wide = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
  return wide;
}
#endif

// Counts the tokens that start in [p, end) up to the first `$`, which it
// returns (end when there is none). *inside tells whether the byte before
// p belongs to a token, and is updated.
static const char *count_tokens(const char *p, const char *end, long long *count, bool *inside) {
  uint64_t carry = *inside ? 1u : 0u;
#if defined(QON_SCAN_AVX2)
  if (has_wide_vectors())
    p = count_blocks_wide(p, end, count, &carry);
  else
#endif
#if defined(__SSE2__)
    p = count_blocks(p, end, count, &carry);
#endif
  long long n = *count;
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
