// Fuzz target: whatever DataFileRead makes of arbitrary bytes, written back
// with DataFileWrite in one of the layouts (plain or scrambled header,
// chosen by the input's length) and read again, must come back the same:
// the four readers and the header parser agree with the writer.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "datafile.h"
#include "datafile_write.h"
#include "memory_room.h"

namespace {

bool same_float(float a, float b) {
  if (isnan(a) || isnan(b)) return isnan(a) && isnan(b);
  return memcmp(&a, &b, sizeof a) == 0;  // -0.0 is not 0.0
}

bool same_text(const char *a, const char *b) {
  if (!a || !b) return !a == !b || !(a ? *a : *b);  // none and empty are one
  return strcmp(a, b) == 0;
}

void check_same(const DataFile *a, const DataFile *b) {
  if (a->var_count != b->var_count) abort();
  // Without variables the binary readers count the declared frames as read
  // and the ASCII readers count none: the frame count then means nothing.
  if (a->var_count > 0 && (a->frames_read != b->frames_read || a->out_mark != b->out_mark)) abort();
  if (!same_float(a->dt, b->dt) || a->in_mark != b->in_mark) abort();
  if (!same_text(a->title, b->title) || !same_text(a->when, b->when) || !same_text(a->source, b->source) ||
      !same_text(a->model, b->model) || !same_text(a->individual, b->individual))
    abort();
  for (int v = 0; v < a->var_count; v++) {
    const FileVariable *x = a->vars[v], *y = b->vars[v];
    if (strcmp(x->name, y->name) != 0 || strcmp(x->units, y->units) != 0) abort();
    if (x->units[0] && (!same_float(x->range_min, y->range_min) || !same_float(x->range_max, y->range_max)))
      abort();
    for (int f = 0; f < a->frames_read; f++)
      if (!same_float(x->samples[f], y->samples[f])) abort();
  }
  if (a->param_count != b->param_count || a->comment_count != b->comment_count) abort();
  for (int p = 0; p < a->param_count; p++) {
    const FileParam *x = a->params[p], *y = b->params[p];
    if (strcmp(x->name, y->name) != 0 || !same_float(x->value, y->value) || strcmp(x->units, y->units) != 0)
      abort();
  }
  for (int c = 0; c < a->comment_count; c++)
    if (strcmp(a->comments[c], b->comments[c]) != 0) abort();
}

}  // namespace

// The reader takes every count a header declares; what it holds is bounded
// by the bytes of the input. A result too large for this budget (the
// frames of every variable, which the ASCII column repairs can make from a
// few bytes) must come back as the out-of-memory result, never as a crash.
static const size_t MEMORY_BUDGET = (size_t)64 << 20;

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size) {
  if (size == 0) return 0;
  MemoryRoomSetCommitLimit(MEMORY_BUDGET);
  FILE *stream = fmemopen((void *)data, size, "rb");
  if (!stream) return 0;
  DataFile *first = NULL;
  DataFileRead(stream, NULL, &first, NULL);
  fclose(stream);
  if (!first) return 0;
  int layout = (int)(size % 4);
  int scrambled = (int)(size / 4 % 2);
  char *text = NULL;
  size_t length = 0;
  FILE *out = open_memstream(&text, &length);
  // The writer refuses a record that a layout cannot carry.
  DataFileWriteOptions options = {};
  options.layout = layout;
  options.scrambled = scrambled;
  bool written = DataFileWrite(first, out, &options) == 0;
  fclose(out);
  if (written) {
    FILE *again = fmemopen(text, length, "rb");
    DataFile *second = NULL;
    if (again) DataFileRead(again, NULL, &second, NULL);
    if (again) fclose(again);
    if (!second) abort();
    check_same(first, second);
    DataFileDestroy(second);
  }
  free(text);
  DataFileDestroy(first);
  return 0;
}
