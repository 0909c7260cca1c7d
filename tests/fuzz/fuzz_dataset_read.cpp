// Fuzz target: DataFileRead over arbitrary bytes. The header chooses the
// layout (ASCII columns or rows, binary columns or rows) and whether it is
// scrambled, so one target reaches every reader.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "datafile.h"
#include "memory_room.h"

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
  DataFile *file = NULL;
  size_t needed = 0;
  int r = DataFileRead(stream, NULL, &file, &needed);
  fclose(stream);
  if (r == DATAFILE_READ_NO_MEMORY && (needed <= MEMORY_BUDGET || file)) abort();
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
