#include "load_columns.h"

#include <stdlib.h>
#include <string.h>

#include "datafile_write.h"
#include "load_parallel.h"

// Which variable starts each column: all of them, unless two share a name.
static int first_of_names(DataFile *file, int *first, int *count) {
  *count = 0;
  // Without the index of exact names no two keys, and so no two names,
  // are equal.
  if (!file->var_names) {
    for (int i = 0; i < file->var_count; i++) first[(*count)++] = i;
    return 0;
  }
  HT_hashtable *seen = HT_hashtable_create_growing(DATAFILE_INDEX_BUCKETS, stderr, string_copyid, string_freeid,
                                                   string_cmpid, string_spread_hashid);
  if (!seen) return -1;
  int r = 0;
  for (int i = 0; i < file->var_count && r == 0; i++) {
    FileVariable *v = file->vars[i];
    if (HT_hashtable_lookup(seen, v->name)) continue;
    if (HT_hashtable_insert(seen, v->name, v, NULL) != 0) r = -1;
    first[(*count)++] = i;
  }
  for (int i = 0; i < file->var_count; i++) HT_hashtable_remove(seen, file->vars[i]->name);
  HT_hashtable_destroy(seen);
  return r;
}

int LoadColumnsMake(DataFile *file, LoadColumns *columns) {
  memset(columns, 0, sizeof *columns);
  columns->frames = DataFileFrames(file);
  if (file->var_count == 0) return 0;
  int *first = (int *)malloc((size_t)file->var_count * sizeof(int));
  columns->vars = (FileVariable **)malloc((size_t)file->var_count * sizeof(FileVariable *));
  int count = 0;
  if (!first || !columns->vars || first_of_names(file, first, &count) != 0) {
    free(first);
    LoadColumnsRelease(columns);
    return -1;
  }
  for (int k = 0; k < count; k++) {
    // The lookup by exact name gives the later declaration.
    columns->vars[k] = DataFileLookupVariable(file, file->vars[first[k]]->name);
  }
  columns->count = count;
  free(first);
  return 0;
}

void LoadColumnsRelease(LoadColumns *columns) {
  free(columns->vars);
  memset(columns, 0, sizeof *columns);
}

namespace {

// One column of the result per task: the variable's samples, as the type
// of the result, zeros for a variable without samples; taken samples are
// given back once copied.
template <typename Out>
struct ColumnCopy {
  const LoadColumns *columns;
  Out *out;
  bool take;
};

template <typename Out>
void copy_column(void *user, int k) {
  const ColumnCopy<Out> *c = (const ColumnCopy<Out> *)user;
  size_t frames = c->columns->frames > 0 ? (size_t)c->columns->frames : 0;
  FileVariable *v = c->columns->vars[k];
  Out *column = c->out + (size_t)k * frames;
  if (!v->samples) {
    for (size_t f = 0; f < frames; f++) column[f] = 0;
  } else if (sizeof(Out) == sizeof(float)) {
    memcpy(column, v->samples, frames * sizeof(float));
  } else {
    for (size_t f = 0; f < frames; f++) column[f] = v->samples[f];
  }
  if (!c->take) return;
  free(v->samples);
  v->samples = NULL;
  v->sample_capacity = 0;
}

// A thread pays for itself from about a million samples on.
int threads_worth(const LoadColumns *columns, int threads) {
  size_t elements = (size_t)(columns->frames > 0 ? columns->frames : 0) * (size_t)columns->count;
  return elements < LOAD_WIDEN_PARALLEL_ELEMENTS ? 1 : threads;
}

}  // namespace

void LoadColumnsWiden(const LoadColumns *columns, double *out, int threads) {
  ColumnCopy<double> c{columns, out, false};
  LoadParallelFor(columns->count, threads_worth(columns, threads), copy_column<double>, &c);
}

void LoadColumnsTakeFloats(const LoadColumns *columns, DataFile *file, float *out, int threads) {
  ColumnCopy<float> c{columns, out, true};
  LoadParallelFor(columns->count, threads_worth(columns, threads), copy_column<float>, &c);
  for (int i = 0; i < file->var_count; i++)
    if (!file->vars[i]->samples) file->var_data[i] = NULL;
}

const char *LoadLayoutName(const DataFile *file) {
  int layout = file->is_binary ? (file->is_column ? DATAFILE_BINARY_COLUMNS : DATAFILE_BINARY_ROWS)
                               : (file->is_column ? DATAFILE_ASCII_COLUMNS : DATAFILE_ASCII_ROWS);
  return datafile_layout_names[layout];
}
