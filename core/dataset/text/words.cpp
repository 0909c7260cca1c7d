/*
 * Upper-cases ASCII names and looks up exact words in a table, without locale or shared state.
 */
#include "text/words.h"

#include <string.h>

char *UpperCopy(char *destination, const char *source) {
  char *d = destination;
  // The test follows the copy, so the closing zero is copied too.
  do {
    unsigned char c = (unsigned char)*source;
    *d++ = (char)(c >= 'a' && c <= 'z' ? c - 32 : c);
  } while (*source++);
  return destination;
}

int TableIndex(const char *word, const char *const *table) {
  int found = -1;
  if (!table) return -1;
  for (int i = 0; table[i]; i++) {
    if (strcmp(table[i], word) == 0) found = i;
  }
  return found;
}
