#pragma once
// Dataset: the in-memory form of one recording, an ordered list of named
// streams sampled at one interval, with the model and individual that
// produced it. Streams are found by name through a hash table.

#include "datastream.h"
#include "hashtable.h"

struct Pipe;

enum {
  DATASET_STREAM_STEP = 20,
  DATASET_DEFAULT_FRAMES = 5000,
  DATASET_INDEX_BUCKETS = 83
};

typedef struct Dataset {
  DataStream **streams;
  int stream_count;
  int stream_capacity;
  int frame_count;
  int frame_capacity;
  int mode;
  int ring_mode;
  int ring_origin;
  char name[STREAM_NAME_SIZE];
  char model[STREAM_TEXT_SIZE];
  char individual[STREAM_TEXT_SIZE];
  char source[STREAM_TEXT_SIZE];
  int is_binary;
  int is_column;
  struct Pipe *pipe;
  DataStream **out_names;
  void **out_values;
  DataStream **param_names;
  void **param_values;
  float dt;
  HT_hashtable *index;
} Dataset;

// Operations that allocate report a failure (Part of the one allocation
// path, checked_alloc.h) and hand it up: none, or -1 with the dataset as it
// was.
Dataset *DatasetCreate(int frame_capacity, int mode);
void DatasetDestroy(Dataset *dataset, int free_streams);
// 0 when added, or when there was nothing to add (none, or a name already
// present); -1 when memory ran out.
int DatasetAddStream(Dataset *dataset, DataStream *stream);
// As DatasetAddStream, for a stream it creates (and releases again unless
// it was added).
int DatasetAddNamedStream(Dataset *dataset, const char *name, void *cell, int type);
DataStream *DatasetFindStream(Dataset *dataset, const char *name);
DataStream *DatasetStreamAt(const Dataset *dataset, int index);
int DatasetStreamNames(const Dataset *dataset, const char **names, int n);
void DatasetSetModel(Dataset *dataset, const char *text);
void DatasetSetIndividual(Dataset *dataset, const char *text);
void DatasetClassifyAngles(Dataset *dataset);

// The pipe binding supplies the function that detaches a dataset's pipe; a
// dataset destroyed with a pipe attached calls it first. Modules that never
// open a pipe never install it, and their datasets never carry one.
typedef int (*DatasetPipeDetachFn)(Dataset *dataset);
void DatasetSetPipeDetach(DatasetPipeDetachFn detach);
