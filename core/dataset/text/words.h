#pragma once
// The two text operations the reader uses everywhere: names compared in
// upper case, and keywords found in a table.

// The source copied into the destination with the letters a to z turned
// into A to Z, every other byte unchanged; returns the destination (which
// may be the source).
char *UpperCopy(char *destination, const char *source);
// The position of the last entry of the table (ended by a none entry)
// that equals the word exactly, or -1 when none does or there is no table.
int TableIndex(const char *word, const char *const *table);
