/*
 * Chooses which of a file's variables become columns and widens their float samples to doubles.
 * LoadColumnsMake builds a table of pointers into the DataFile, so the file must outlive the
 * table. LoadColumnsWiden then fills a buffer of the caller's from it, and LoadColumnsRelease
 * frees the table but not the variables.
 */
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
    // A repeated name starts no new column: for the names a, b, a the loop records 0 and 1.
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
  // Leaving here keeps a file without variables a success; malloc of zero bytes may give null,
  // which the test below would take for lack of memory.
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

struct Widening {
  const LoadColumns *columns;
  double *out;
};

void widen_column(void *user, int k) {
  const Widening *w = (const Widening *)user;
  size_t frames = w->columns->frames > 0 ? (size_t)w->columns->frames : 0;
  const float *samples = w->columns->vars[k]->samples;
  // Column k starts k * frames doubles in: with 100 frames, column 2 covers elements 200 to 299.
  // Threads on different columns therefore write to separate ranges.
  double *column = w->out + (size_t)k * frames;
  // The zeros must be written out, since the caller may pass a buffer that was not cleared.
  if (!samples) {
    for (size_t f = 0; f < frames; f++) column[f] = 0.0;
    return;
  }
  for (size_t f = 0; f < frames; f++) column[f] = samples[f];
}

}  // namespace

void LoadColumnsWiden(const LoadColumns *columns, double *out, int threads) {
  Widening w{columns, out};
  // A thread pays for itself from about a million samples on.
  size_t elements = (size_t)(columns->frames > 0 ? columns->frames : 0) * (size_t)columns->count;
  if (elements < LOAD_WIDEN_PARALLEL_ELEMENTS) threads = 1;
  LoadParallelFor(columns->count, threads, widen_column, &w);
}

const char *LoadLayoutName(const DataFile *file) {
  int layout = file->is_binary ? (file->is_column ? DATAFILE_BINARY_COLUMNS : DATAFILE_BINARY_ROWS)
                               : (file->is_column ? DATAFILE_ASCII_COLUMNS : DATAFILE_ASCII_ROWS);
  return datafile_layout_names[layout];
}
