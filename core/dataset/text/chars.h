#pragma once
// Character classes shared by the text readers of dataset files. The
// classes are those of the C locale, whatever locale the host has set.

inline bool file_is_space(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
inline bool file_is_digit(int c) { return c >= '0' && c <= '9'; }
inline bool file_is_letter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
