// The DataFile record: creation, destruction, its three growing lists and
// the look-ups by name.
#include <stdlib.h>
#include <string.h>

#include "datafile.h"
#include "datastream.h"
#include "zk_alloc.h"

#define ZK_MODULE "create_destroy"

enum { UPPER_NAME_BUFFER = 256 };

DataFile *DataFileCreate(void) {
  DataFile *file = (DataFile *)ZK_ALLOC(sizeof(DataFile));
  memset(file, 0, sizeof *file);
  file->is_binary = 0;
  file->is_column = 1;
  file->dt = 0.008f;
  file->var_index = HT_hashtable_create(DATAFILE_INDEX_BUCKETS, stderr, string_copyid, string_freeid,
                                        string_cmpid, string_hashid);
  return file;
}

// Room for `count` entries plus the terminating none.
static void *grow_table(void *table, long long count, size_t entry) {
  return ZK_REALLOC(table, (size_t)(count + 1) * entry);
}

// `$NVAR` sizes the variable tables once. A hint of zero or less (a file
// may say "$NVAR -200") is no hint: it must still leave room for the first
// variable.
static long long first_var_capacity(int hint) {
  if (hint <= 0) return DATAFILE_LIST_STEP;
  return (long long)DATAFILE_LIST_STEP * (hint / DATAFILE_LIST_STEP + 1);
}

// Names are indexed as they are only once two variables share a key (their
// names differ only in case, or a name is declared twice): until then the
// key alone finds the variable of exactly a name, and a file pays nothing
// for the second index.
static void index_name(DataFile *file, FileVariable *v, bool shares_key) {
  if (file->var_names) {
    HT_hashtable_store(file->var_names, v->name, v);
    return;
  }
  if (!shares_key) return;
  file->var_names = HT_hashtable_create(DATAFILE_INDEX_BUCKETS, stderr, string_copyid, string_freeid,
                                        string_cmpid, string_hashid);
  for (int i = 0; i < file->var_count; i++) HT_hashtable_store(file->var_names, file->vars[i]->name, file->vars[i]);
}

FileVariable *DataFileAddVariable(DataFile *file, const char *name, const char *units,
                                  double range_min, double range_max, float *samples) {
  long long capacity = 0;
  if (file->var_count == 0) {
    capacity = first_var_capacity(file->var_hint);
  } else if (file->var_count % DATAFILE_LIST_STEP == 0) {
    capacity = file->var_count + DATAFILE_LIST_STEP;
  }
  if (capacity > 0) {
    file->vars = (FileVariable **)grow_table(file->vars, capacity, sizeof(FileVariable *));
    file->var_keys = (const char **)grow_table(file->var_keys, capacity, sizeof(char *));
    file->var_data = (float **)grow_table(file->var_data, capacity, sizeof(float *));
  }
  FileVariable *v = (FileVariable *)ZK_ALLOC(sizeof(FileVariable));
  memset(v, 0, sizeof *v);
  StreamCopyText(v->name, name, FILE_NAME_SIZE);
  UpperCopy(v->key, v->name);
  StreamCopyText(v->units, units, FILE_TEXT_SIZE);
  v->point_count = 0;
  v->range_min = (float)range_min;
  v->range_max = (float)range_max;
  v->samples = samples;
  int i = file->var_count;
  v->position = i;
  file->vars[i] = v;
  file->var_keys[i] = v->key;
  file->var_data[i] = samples;
  file->var_count++;
  file->vars[file->var_count] = NULL;
  file->var_keys[file->var_count] = NULL;
  file->var_data[file->var_count] = NULL;
  bool shares_key = HT_hashtable_store(file->var_index, v->key, v) != NULL;
  index_name(file, v, shares_key);
  return v;
}

FileParam *DataFileAddParam(DataFile *file, const char *name, double value, const char *units) {
  if (file->param_count % DATAFILE_LIST_STEP == 0) {
    int capacity = file->param_count + DATAFILE_LIST_STEP;
    file->params = (FileParam **)ZK_REALLOC(file->params, (size_t)capacity * sizeof(FileParam *));
    file->param_keys = (const char **)grow_table(file->param_keys, capacity, sizeof(char *));
  }
  FileParam *p = (FileParam *)ZK_ALLOC(sizeof(FileParam));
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

void DataFileAddComment(DataFile *file, char *text) {
  if (file->comment_count % DATAFILE_LIST_STEP == 0) {
    size_t capacity = (size_t)file->comment_count + DATAFILE_LIST_STEP;
    file->comments = (char **)ZK_REALLOC(file->comments, capacity * sizeof(char *));
  }
  file->comments[file->comment_count++] = text;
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

char *UpperCopy(char *destination, const char *source) {
  char *d = destination;
  do {
    unsigned char c = (unsigned char)*source;
    *d++ = (char)(c >= 'a' && c <= 'z' ? c - 32 : c);
  } while (*source++);
  return destination;
}

int TableIndex(const char *word, const char *const *table) {
  int found = -1;
  if (!table) return -1;
  for (int i = 0; table[i]; i++) {
    if (strcmp(table[i], word) == 0) found = i;
  }
  return found;
}

static void free_text(char *text) {
  if (text) ZK_FREE(text);
}

void DataFileDestroy(DataFile *file) {
  if (!file) return;
  free_text(file->title);
  free_text(file->when);
  free_text(file->source);
  free_text(file->model);
  free_text(file->individual);
  for (int i = 0; i < file->var_count; i++) {
    FileVariable *v = file->vars[i];
    if (v->samples) ZK_FREE(v->samples);
    HT_hashtable_remove(file->var_index, v->key);
    if (file->var_names) HT_hashtable_remove(file->var_names, v->name);
    ZK_FREE(v);
  }
  if (file->vars) ZK_FREE(file->vars);
  if (file->var_keys) ZK_FREE(file->var_keys);
  HT_hashtable_destroy(file->var_index);
  if (file->var_names) HT_hashtable_destroy(file->var_names);
  for (int i = 0; i < file->param_count; i++) ZK_FREE(file->params[i]);
  if (file->param_keys) ZK_FREE(file->param_keys);
  if (file->params) ZK_FREE(file->params);
  for (int i = 0; i < file->comment_count; i++) free_text(file->comments[i]);
  if (file->comments) ZK_FREE(file->comments);
  if (file->var_data) ZK_FREE(file->var_data);
  ZK_FREE(file);
}
