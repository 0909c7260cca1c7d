// Fuzz target: DataFileRead over arbitrary bytes. The header chooses the
// layout (ASCII columns or rows, binary columns or rows) and whether it is
// scrambled, so one target reaches every reader.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "datafile.h"
#include "fuzz_dataset_bounds.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size) {
  if (size == 0 || dataset_asks_too_much(data, size)) return 0;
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
