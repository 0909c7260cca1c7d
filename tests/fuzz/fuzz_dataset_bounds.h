#pragma once
// The inputs that the dataset fuzz targets pass over.
//
// A frame count or variable hint above these bounds makes the reader ask
// for that much memory at once, and a failed allocation ends the process by
// design. The fuzzer's malloc limit would report that as a crash, so such
// inputs are passed over; the reader's handling of counts it can allocate
// is fuzzed as before.
#include <stdio.h>

#include <string>

#include "datafile.h"

namespace dataset_bounds {

const int MAX_FRAMES = 1 << 18;
const int MAX_VAR_HINT = 1 << 16;

inline bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

inline std::string trimmed(const std::string &line) {
  size_t b = 0, e = line.size();
  while (b < e && is_space(line[b])) b++;
  while (e > b && is_space(line[e - 1])) e--;
  return line.substr(b, e - b);
}

// The count of a "$N" or "$NVAR" line, read as the header parser reads it
// (sscanf "%d" of the text after the keyword), or -1.
inline int line_count(const std::string &line, const char *keyword) {
  size_t e = line.find_first_of(" \t");
  if (e == std::string::npos || line.compare(0, e, keyword) != 0) return -1;
  int value;
  if (sscanf(line.c_str() + e, "%d", &value) != 1) return -1;
  return value;
}

inline bool line_asks_too_much(const std::string &line) {
  return line_count(line, "$N") > MAX_FRAMES || line_count(line, "$NVAR") > MAX_VAR_HINT;
}

}  // namespace dataset_bounds

// True when some line, plain or unscrambled, declares more than the bounds.
// Lines are cut as the parser's fgets into 1000 bytes cuts them.
inline bool dataset_asks_too_much(const unsigned char *data, size_t size) {
  using namespace dataset_bounds;
  size_t pos = 0;
  while (pos < size) {
    size_t end = pos;
    while (end < size && end - pos < 999 && data[end] != '\n') end++;
    if (end < size && data[end] == '\n' && end - pos < 999) end++;
    std::string raw((const char *)data + pos, end - pos);
    pos = end;
    raw = raw.c_str();  // the parser's line ends at a zero byte
    if (raw.size() == 999 && raw[998] != '\n') {
      while (pos < size && data[pos] != '\n') pos++;  // the rest is dropped
      if (pos < size) pos++;
    }
    std::string plain = trimmed(raw);
    std::string other = plain;
    DataFileScrambleLine(&other[0]);
    if (line_asks_too_much(plain) || line_asks_too_much(trimmed(other))) return true;
  }
  return false;
}
