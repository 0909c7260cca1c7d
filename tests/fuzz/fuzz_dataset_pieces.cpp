// Fuzz target: a dataset file of arbitrary bytes read in pieces from a
// regular file against the same bytes read in one pass from a memory
// stream. The pieces begin at places that the input's own bytes choose,
// and the samples go, in turn, into the variables and into one matrix;
// both reads must give the same record, samples and messages.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "datafile.h"
#include "memory_room.h"

// As in dataset_read: a result too large for this budget must come back as
// the out-of-memory result. The two reads may run out at other points of
// the file, so a read that ran out is compared with nothing.
static const size_t MEMORY_BUDGET = (size_t)64 << 20;

static void collect(void *user, int channel, const char *text) {
  std::string *s = (std::string *)user;
  s->push_back(channel == DATAFILE_STDOUT ? 'o' : 'e');
  s->append(text);
}

// The record and every sample, as the bits of its double.
static std::string describe(const DataFile *file, const DataFileValues *values) {
  std::string s;
  char text[160];
  snprintf(text, sizeof text, "%d %d %d %d|", file->frames_read, file->end_reached, file->var_count, file->comment_count);
  s += text;
  for (int v = 0; v < file->var_count; v++) {
    const FileVariable *var = file->vars[v];
    s += var->name;
    s += "|";
    s += var->units;
    for (int f = 0; f < file->frames_read; f++) {
      double x = values ? values->values[(size_t)v * values->rows + (size_t)f] : (double)var->samples[f];
      uint64_t bits;
      memcpy(&bits, &x, 8);
      snprintf(text, sizeof text, " %llx", (unsigned long long)bits);
      s += text;
    }
  }
  for (int c = 0; c < file->comment_count; c++) s += file->comments[c];
  return s;
}

static int read(FILE *stream, DataFileReadOptions options, std::string *outcome) {
  options.reporter = {collect, outcome};
  DataFile *file = NULL;
  int r = DataFileRead(stream, &options, &file, NULL);
  if (file) *outcome += describe(file, options.values);
  DataFileDestroy(file);
  if (options.values) DataFileValuesRelease(options.values);
  return r;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size) {
  if (size == 0) return 0;
  MemoryRoomSetCommitLimit(MEMORY_BUDGET);
  FILE *memory = fmemopen((void *)data, size, "rb");
  FILE *regular = tmpfile();
  if (!memory || !regular || fwrite(data, 1, size, regular) != size || fflush(regular) != 0) {
    if (memory) fclose(memory);
    if (regular) fclose(regular);
    return 0;
  }
  rewind(regular);
  std::string one, pieces;
  int r1 = read(memory, DataFileReadOptions{}, &one);
  // Up to seven piece starts, from the input's last bytes.
  std::vector<long long> starts{0};
  for (size_t i = 0; i < 7 && i < size; i++) starts.push_back((long long)(data[size - 1 - i] * (size / 256 + 1)) % (long long)size);
  std::sort(starts.begin(), starts.end());
  DataFileValues values = {};
  DataFileReadOptions in_pieces = {{}, 1 + (int)(size % 4), starts.data(), (int)starts.size(), size % 2 ? &values : NULL};
  int r2 = read(regular, in_pieces, &pieces);
  fclose(memory);
  fclose(regular);
  if (r1 == DATAFILE_READ_NO_MEMORY || r2 == DATAFILE_READ_NO_MEMORY) return 0;
  if (r1 != r2 || one != pieces) abort();
  return 0;
}
