// The DataFile record: creation, destruction, its three growing lists and
// the look-ups by name.
#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include "datafile.h"
#include "datastream.h"
#include "record/alloc.h"
#include "text/words.h"

#define FILE_ALLOC_MODULE "create_destroy"

enum { UPPER_NAME_BUFFER = 256 };

DataFile *DataFileCreate(void) {
  DataFile *file = (DataFile *)FILE_ALLOC(NULL, sizeof(DataFile));
  if (!file) return NULL;
  memset(file, 0, sizeof *file);
  file->is_binary = 0;
  file->is_column = 1;
  file->dt = 0.008f;
  file->dt_exact = 0.008;
  file->var_room = INT_MAX;
  // Names are looked up by hash whatever their number.
  file->var_index = HT_hashtable_create_growing(DATAFILE_INDEX_BUCKETS, stderr, string_copyid, string_freeid,
                                                string_cmpid, string_spread_hashid);
  if (!file->var_index) {
    free(file);
    return NULL;
  }
  return file;
}

// The lists start at room for 100 and grow by 100 while they are short,
// then by doubling, so that n entries cost a few reallocations.
static long long next_capacity(long long capacity) {
  if (capacity < 10 * DATAFILE_LIST_STEP) return capacity + DATAFILE_LIST_STEP;
  return capacity * 2;
}

// Grows *table to room for `count` entries plus `extra` (the terminating
// none). False when memory ran out; the table is then as it was.
static bool grow_table(DataFile *file, void **table, long long count, int extra, size_t entry) {
  void *grown = FILE_REALLOC(file, *table, (size_t)(count + extra) * entry);
  if (!grown) return false;
  *table = grown;
  return true;
}

// `$NVAR` sizes the variable tables once, up to what the rest of the file
// can declare. A hint of zero or less (a file may say "$NVAR -200") is no
// hint: it must still leave room for the first variable.
static long long first_var_capacity(int hint, int room) {
  if (hint <= 0) return DATAFILE_LIST_STEP;
  if (hint > room) hint = room;
  return (long long)DATAFILE_LIST_STEP * (hint / DATAFILE_LIST_STEP + 1);
}

// Names are indexed as they are only once two variables share a key (their
// names differ only in case, or a name is declared twice): until then the
// key alone finds the variable of exactly a name, and a file pays nothing
// for the second index. False when memory ran out.
static bool index_name(DataFile *file, FileVariable *v, bool shares_key) {
  if (file->var_names) return HT_hashtable_insert(file->var_names, v->name, v, NULL) == 0;
  if (!shares_key) return true;
  file->var_names = HT_hashtable_create_growing(DATAFILE_INDEX_BUCKETS, stderr, string_copyid, string_freeid,
                                                string_cmpid, string_spread_hashid);
  if (!file->var_names) return false;
  for (int i = 0; i < file->var_count; i++)
    if (HT_hashtable_insert(file->var_names, file->vars[i]->name, file->vars[i], NULL) != 0) return false;
  return true;
}

static bool make_var_room(DataFile *file) {
  if (file->vars && file->var_count < file->var_capacity) return true;
  long long capacity = file->vars ? next_capacity(file->var_capacity)
                                  : first_var_capacity(file->var_hint, file->var_room);
  if (capacity >= INT_MAX) capacity = INT_MAX - 1;
  if (capacity <= file->var_count) return false;
  if (!grow_table(file, (void **)&file->vars, capacity, 1, sizeof(FileVariable *)) ||
      !grow_table(file, (void **)&file->var_keys, capacity, 1, sizeof(char *)) ||
      !grow_table(file, (void **)&file->var_data, capacity, 1, sizeof(float *)))
    return false;
  file->var_capacity = (int)capacity;
  return true;
}

FileVariable *DataFileAddVariable(DataFile *file, const char *name, const char *units,
                                  double range_min, double range_max, float *samples) {
  FileVariable *v = make_var_room(file) ? (FileVariable *)FILE_ALLOC(file, sizeof(FileVariable)) : NULL;
  if (!v) {
    free(samples);
    return NULL;
  }
  memset(v, 0, sizeof *v);
  StreamCopyText(v->name, name, FILE_NAME_SIZE);
  UpperCopy(v->key, v->name);
  StreamCopyText(v->units, units, FILE_TEXT_SIZE);
  v->point_count = 0;
  v->range_min = (float)range_min;
  v->range_max = (float)range_max;
  v->samples = samples;
  v->sample_capacity = samples && file->frames_declared > 0 ? (size_t)file->frames_declared : 0;
  void *earlier = NULL;
  if (HT_hashtable_insert(file->var_index, v->key, v, &earlier) != 0) {
    file->needed_bytes = file->needed_bytes ? file->needed_bytes : sizeof(HT_node);
    free(samples);
    free(v);
    return NULL;
  }
  int i = file->var_count;
  v->position = i;
  file->vars[i] = v;
  file->var_keys[i] = v->key;
  file->var_data[i] = samples;
  file->var_count++;
  file->vars[file->var_count] = NULL;
  file->var_keys[file->var_count] = NULL;
  file->var_data[file->var_count] = NULL;
  // Without its exact-name index the record could give a variable the
  // samples of its twin: the reading ends as out of memory.
  if (!index_name(file, v, earlier != NULL) && !file->needed_bytes) file->needed_bytes = sizeof(HT_node);
  return v;
}

FileParam *DataFileAddParam(DataFile *file, const char *name, double value, const char *units) {
  if (file->param_count >= file->param_capacity) {
    long long capacity = file->params ? next_capacity(file->param_capacity) : (long long)DATAFILE_LIST_STEP;
    if (capacity >= INT_MAX) return NULL;
    if (!grow_table(file, (void **)&file->params, capacity, 0, sizeof(FileParam *)) ||
        !grow_table(file, (void **)&file->param_keys, capacity, 1, sizeof(char *)))
      return NULL;
    file->param_capacity = (int)capacity;
  }
  FileParam *p = (FileParam *)FILE_ALLOC(file, sizeof(FileParam));
  if (!p) return NULL;
  memset(p, 0, sizeof *p);
  StreamCopyText(p->name, name, FILE_NAME_SIZE);
  p->value = (float)value;
  StreamCopyText(p->units, units, FILE_TEXT_SIZE);
  file->params[file->param_count] = p;
  file->param_keys[file->param_count] = p->name;
  file->param_count++;
  file->param_keys[file->param_count] = NULL;
  return p;
}

int DataFileAddComment(DataFile *file, char *text) {
  if (file->comment_count >= file->comment_capacity) {
    long long capacity = file->comments ? next_capacity(file->comment_capacity) : (long long)DATAFILE_LIST_STEP;
    if (capacity >= INT_MAX || !grow_table(file, (void **)&file->comments, capacity, 0, sizeof(char *))) {
      free(text);
      return -1;
    }
    file->comment_capacity = (int)capacity;
  }
  file->comments[file->comment_count++] = text;
  return 0;
}

// Two names that differ only in case are two variables, each with its own
// samples; a name in another case still finds its variable, as labels
// written in capitals do.
static FileVariable *named_variable(const DataFile *file, const char *name) {
  if (file->var_count == 0) return NULL;
  if (file->var_names) {
    FileVariable *v = (FileVariable *)HT_hashtable_lookup(file->var_names, name);
    if (v) return v;
  }
  char key[UPPER_NAME_BUFFER];
  StreamCopyText(key, name, UPPER_NAME_BUFFER);
  UpperCopy(key, key);
  return (FileVariable *)HT_hashtable_lookup(file->var_index, key);
}

int DataFileFindVariable(const DataFile *file, const char *name) {
  FileVariable *v = named_variable(file, name);
  return v ? v->position : -1;
}

FileVariable *DataFileLookupVariable(DataFile *file, const char *name) { return named_variable(file, name); }

FileParam *DataFileLookupParam(DataFile *file, const char *name) {
  if (file->param_count == 0) return NULL;
  int i = TableIndex(name, file->param_keys);
  if (i >= 0 && strcmp(file->param_keys[i], name) == 0) return file->params[i];
  return NULL;
}

int DataFileFrames(const DataFile *file) { return file->frames_read; }

static void free_text(char *text) { free(text); }

void DataFileDestroy(DataFile *file) {
  if (!file) return;
  free_text(file->title);
  free_text(file->when);
  free_text(file->source);
  free_text(file->model);
  free_text(file->individual);
  for (int i = 0; i < file->var_count; i++) {
    FileVariable *v = file->vars[i];
    free(v->samples);
    HT_hashtable_remove(file->var_index, v->key);
    if (file->var_names) HT_hashtable_remove(file->var_names, v->name);
    free(v);
  }
  free(file->vars);
  free(file->var_keys);
  HT_hashtable_destroy(file->var_index);
  if (file->var_names) HT_hashtable_destroy(file->var_names);
  for (int i = 0; i < file->param_count; i++) free(file->params[i]);
  free(file->param_keys);
  free(file->params);
  for (int i = 0; i < file->comment_count; i++) free_text(file->comments[i]);
  free(file->comments);
  free(file->var_data);
  free(file);
}
