// Fuzz target: DataFileRead over arbitrary bytes. The header chooses the
// layout (ASCII columns or rows, binary columns or rows) and whether it is
// scrambled, so one target reaches every reader.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "datafile.h"

namespace {

// A frame count or variable hint above these makes the reader ask for that
// much memory at once, and a failed allocation ends the process by design.
// The fuzzer's malloc limit would report that as a crash, so such inputs
// are passed over; the reader's handling of counts it can allocate is
// unchanged.
const int MAX_FRAMES = 1 << 18;
const int MAX_VAR_HINT = 1 << 16;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string trimmed(const std::string &line) {
  size_t b = 0, e = line.size();
  while (b < e && is_space(line[b])) b++;
  while (e > b && is_space(line[e - 1])) e--;
  return line.substr(b, e - b);
}

// The count of a "$N" or "$NVAR" line, read as the header parser reads it
// (sscanf "%d" of the text after the keyword), or -1.
int line_count(const std::string &line, const char *keyword) {
  size_t e = line.find_first_of(" \t");
  if (e == std::string::npos || line.compare(0, e, keyword) != 0) return -1;
  int value;
  if (sscanf(line.c_str() + e, "%d", &value) != 1) return -1;
  return value;
}

bool line_asks_too_much(const std::string &line) {
  return line_count(line, "$N") > MAX_FRAMES || line_count(line, "$NVAR") > MAX_VAR_HINT;
}

// True when some line, plain or unscrambled, declares more than the bounds.
// Lines are cut as the parser's fgets into 1000 bytes cuts them.
bool asks_too_much(const unsigned char *data, size_t size) {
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size) {
  if (size == 0 || asks_too_much(data, size)) return 0;
  FILE *stream = fmemopen((void *)data, size, "rb");
  if (!stream) return 0;
  DataFile *file = DataFileRead(stream);
  fclose(stream);
  if (!file) return 0;
  // The load copies `frames_read` samples of every variable: they must all
  // be inside the variable's buffer.
  volatile float sum = 0;
  if (file->frames_read < 0 || file->var_count < 0) abort();
  for (int v = 0; v < file->var_count; v++) {
    const FileVariable *var = file->vars[v];
    if (!var->samples) continue;
    for (int i = 0; i < file->frames_read; i++) sum = sum + var->samples[i];
    if (strlen(var->name) >= FILE_NAME_SIZE || strlen(var->units) >= FILE_TEXT_SIZE) abort();
  }
  for (int p = 0; p < file->param_count; p++) {
    if (strlen(file->params[p]->name) >= FILE_NAME_SIZE) abort();
  }
  DataFileDestroy(file);
  return 0;
}
