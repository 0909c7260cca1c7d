#include "one_word.h"

#include <stdio.h>
#include <string.h>

// The bytes of white space that begins at `p`: 0 when none does.
static size_t space_width(const unsigned char *p) {
  if (*p == ' ' || (*p >= '\t' && *p <= '\r') || (*p >= 0x1C && *p <= 0x1F)) return 1;
  if (p[0] == 0xC2 && (p[1] == 0x85 || p[1] == 0xA0)) return 2;
  if (p[0] == 0xE1 && p[1] == 0x9A && p[2] == 0x80) return 3;
  if (p[0] == 0xE2 && p[1] == 0x80 && ((p[2] >= 0x80 && p[2] <= 0x8A) || p[2] == 0xA8 || p[2] == 0xA9 || p[2] == 0xAF))
    return 3;
  if (p[0] == 0xE2 && p[1] == 0x81 && p[2] == 0x9F) return 3;
  if (p[0] == 0xE3 && p[1] == 0x80 && p[2] == 0x80) return 3;
  return 0;
}

int SendPipeWordCheck(const char *text, size_t *at) {
  if (!text || !*text) return SEND_PIPE_WORD_EMPTY;
  // A lead byte's continuation bytes are looked at only while they are
  // there: the zero that ends the text matches none of them.
  for (const unsigned char *p = (const unsigned char *)text; *p; p++) {
    if (space_width(p) == 0) continue;
    if (at) *at = (size_t)(p - (const unsigned char *)text);
    return SEND_PIPE_WORD_SPACED;
  }
  return SEND_PIPE_ONE_WORD;
}

bool SendPipeIsOneWord(const char *text) { return SendPipeWordCheck(text, NULL) == SEND_PIPE_ONE_WORD; }

static const char *space_name(unsigned char c) {
  if (c == ' ') return "a blank";
  if (c == '\t') return "a tab";
  if (c == '\n' || c == '\r') return "a line end";
  return "white space";
}

enum { SHOWN_BYTES = 63 };

// The text as the message shows it, control characters escaped.
static void shown(const char *text, char *out, size_t size) {
  size_t n = 0;
  out[0] = '\0';
  for (size_t i = 0; text[i] && i < SHOWN_BYTES; i++) {
    unsigned char c = (unsigned char)text[i];
    char piece[8] = {(char)c, '\0'};
    if (c == '\t' || c == '\n' || c == '\r')
      snprintf(piece, sizeof piece, "\\%c", c == '\t' ? 't' : c == '\n' ? 'n' : 'r');
    else if (c < 0x20 || c == 0x7F)
      snprintf(piece, sizeof piece, "\\x%02X", c);
    size_t k = strlen(piece);
    if (n + k + 1 > size) return;
    memcpy(out + n, piece, k + 1);
    n += k;
  }
  if (strlen(text) > SHOWN_BYTES && n + 4 <= size) memcpy(out + n, "...", 4);
}

void SendPipeWordProblem(const char *what, const char *text, char *out, size_t size) {
  if (size == 0) return;
  out[0] = '\0';
  size_t at = 0;
  int r = SendPipeWordCheck(text, &at);
  if (r == SEND_PIPE_WORD_EMPTY) snprintf(out, size, "The %s must be one word, not empty.", what);
  if (r != SEND_PIPE_WORD_SPACED) return;
  char quoted[SHOWN_BYTES * 4 + 4];
  shown(text, quoted, sizeof quoted);
  snprintf(out, size, "The %s must be one word, without white space: '%s' has %s at character %zu.", what, quoted,
           space_name((unsigned char)text[at]), at + 1);
}
