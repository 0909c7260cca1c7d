// Dataset: the ordered, name-indexed collection of streams of one recording.
#include "dataset.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "checked_alloc.h"

#define DATASET_ALLOC(what, bytes) CheckedAlloc("dataset", __LINE__, (what), (bytes))
#define DATASET_REALLOC(p, what, bytes) CheckedRealloc((p), "dataset", __LINE__, (what), (bytes))

// One hook shared by all datasets of the process. While it is NULL, DatasetDestroy leaves a
// dataset's pipe alone.
static DatasetPipeDetachFn pipe_detach = NULL;

void DatasetSetPipeDetach(DatasetPipeDetachFn detach) { pipe_detach = detach; }

Dataset *DatasetCreate(int frame_capacity, int mode) {
  Dataset *d = (Dataset *)DATASET_ALLOC("new dataset", sizeof(Dataset));
  if (!d) return NULL;
  memset(d, 0, sizeof *d);
  d->streams = (DataStream **)DATASET_ALLOC("new dataset", DATASET_STREAM_STEP * sizeof(DataStream *));
  // Names are looked up by hash whatever their number.
  d->index = HT_hashtable_create_growing(DATASET_INDEX_BUCKETS, stderr, string_copyid, string_freeid,
                                         string_cmpid, string_spread_hashid);
  // The table and the index are checked together, so either of them may exist when the other
  // failed. Both must be released here, since no dataset is returned through which a caller could
  // do it.
  if (!d->streams || !d->index) {
    if (d->index) HT_hashtable_destroy(d->index);
    free(d->streams);
    free(d);
    return NULL;
  }
  for (int i = 0; i < DATASET_STREAM_STEP; i++) d->streams[i] = NULL;
  d->stream_count = 0;
  d->stream_capacity = DATASET_STREAM_STEP;
  d->frame_count = 0;
  d->frame_capacity = frame_capacity > 0 ? frame_capacity : DATASET_DEFAULT_FRAMES;
  d->mode = mode;
  d->ring_mode = 1;
  d->ring_origin = 0;
  d->name[0] = '\0';
  strcpy(d->model, "UNKNOWN");
  strcpy(d->individual, "ANONYMOUS");
  strcpy(d->source, "NEW");
  d->is_binary = 1;
  d->is_column = 1;
  d->pipe = NULL;
  d->dt = 0.033f;
  return d;
}

// With free_streams zero the streams outlive the dataset and the caller must release them.
// Otherwise every stream in the table is destroyed, including one whose owner is another dataset.
void DatasetDestroy(Dataset *dataset, int free_streams) {
  if (!dataset) return;
  // The hook runs first, while the streams, the index and the table are still whole for it to use.
  if (dataset->pipe && pipe_detach) pipe_detach(dataset);
  // Streams leave from the front, one by one, as if each removal moved the
  // rest down; nothing looks at the table in between, so it is walked once.
  for (int i = 0; i < dataset->stream_count; i++) {
    DataStream *s = dataset->streams[i];
    dataset->streams[i] = NULL;
    // The name lies inside the stream, so the index entry has to go before StreamDestroy frees it.
    HT_hashtable_remove(dataset->index, s->name);
    if (s->owner == dataset) s->owner = NULL;
    if (free_streams) StreamDestroy(s);
  }
  dataset->stream_count = 0;
  HT_hashtable_destroy(dataset->index);
  free(dataset->streams);
  free(dataset);
}

DataStream *DatasetFindStream(Dataset *dataset, const char *name) {
  return (DataStream *)HT_hashtable_lookup(dataset->index, name);
}

// The table grows by 20 slots while it is small and by about half its size
// once it is large, so that a dataset of n streams costs a few
// reallocations rather than n/20.
static int next_stream_capacity(int capacity) {
  // Dividing before multiplying rounds half the capacity down to a whole number of steps. With a
  // step of 20, capacity 300 gives 150, then 7 steps, so 140 more slots and 440 in all; capacity
  // 180 is still below ten steps and grows to 200.
  int step = capacity / 2 / DATASET_STREAM_STEP * DATASET_STREAM_STEP;
  if (step < DATASET_STREAM_STEP || capacity < 10 * DATASET_STREAM_STEP) step = DATASET_STREAM_STEP;
  return capacity > INT_MAX - step ? INT_MAX : capacity + step;
}

// Returns 0 both when the stream was added and when it was NULL or its name was already present.
// In the latter cases the dataset has not taken the stream, so a caller that must know the
// difference looks the name up first, as DatasetAddNamedStream does.
int DatasetAddStream(Dataset *dataset, DataStream *stream) {
  if (!stream || DatasetFindStream(dataset, stream->name)) return 0;
  if (dataset->stream_count >= dataset->stream_capacity) {
    int capacity = next_stream_capacity(dataset->stream_capacity);
    // Growth stops at INT_MAX, where the new capacity no longer exceeds the count.
    if (capacity <= dataset->stream_count) return -1;
    DataStream **streams = (DataStream **)DATASET_REALLOC(dataset->streams, dataset->name,
                                                          (size_t)capacity * sizeof(DataStream *));
    if (!streams) return -1;
    dataset->streams = streams;
    for (int i = dataset->stream_capacity; i < capacity; i++) dataset->streams[i] = NULL;
    dataset->stream_capacity = capacity;
  }
  // The index is filled before the table and the count, so a failed insert leaves the dataset with
  // the streams it had. A table enlarged just above stays in use, with its new slots NULL.
  if (HT_hashtable_insert(dataset->index, stream->name, stream, NULL) != 0) return -1;
  dataset->streams[dataset->stream_count] = stream;
  // The first dataset to take a stream stays its owner; later ones only refer to it.
  if (!stream->owner) stream->owner = dataset;
  dataset->stream_count++;
  return 0;
}

int DatasetAddNamedStream(Dataset *dataset, const char *name, void *cell, int type) {
  DataStream *s = StreamCreate(name, cell, type);
  if (!s) return -1;
  // The search uses the stream's own name, which StreamCreate may have cut to STREAM_NAME_SIZE, so
  // two long names with the same beginning count as one. Without this test DatasetAddStream would
  // return 0 for the duplicate and the new stream would leak.
  if (DatasetFindStream(dataset, s->name)) {
    // The dataset keeps the first stream of a name.
    StreamDestroy(s);
    return 0;
  }
  if (DatasetAddStream(dataset, s) != 0) {
    StreamDestroy(s);
    return -1;
  }
  return 0;
}

DataStream *DatasetStreamAt(const Dataset *dataset, int index) {
  if (index < 0 || index >= dataset->stream_count) return NULL;
  return dataset->streams[index];
}

// The pointers lead into the streams themselves and hold only as long as those live. A negative n
// gives 0.
int DatasetStreamNames(const Dataset *dataset, const char **names, int n) {
  int count = dataset->stream_count < n ? dataset->stream_count : n;
  for (int i = 0; i < count; i++) names[i] = dataset->streams[i]->name;
  return count < 0 ? 0 : count;
}

void DatasetSetModel(Dataset *dataset, const char *text) {
  if (text) StreamCopyText(dataset->model, text, STREAM_TEXT_SIZE);
}

void DatasetSetIndividual(Dataset *dataset, const char *text) {
  if (text) StreamCopyText(dataset->individual, text, STREAM_TEXT_SIZE);
}

// Works in two passes, because a triple can be recognised only once its neighbours have their
// kinds. Only three adjacent streams in the order yaw, roll, pitch become a triple; in any other
// order they keep their single kinds.
void DatasetClassifyAngles(Dataset *dataset) {
  for (int i = 0; i < dataset->stream_count; i++) StreamClassifyAngle(dataset->streams[i]);
  DataStream **s = dataset->streams;
  int i = 0;
  while (i < dataset->stream_count) {
    if (s[i]->angle_kind == ANGLE_YAW && i + 2 < dataset->stream_count &&
        s[i + 1]->angle_kind == ANGLE_ROLL && s[i + 2]->angle_kind == ANGLE_PITCH) {
      s[i]->angle_kind = ANGLE_TRIPLE_YAW;
      s[i + 1]->angle_kind = ANGLE_TRIPLE_ROLL;
      s[i + 2]->angle_kind = ANGLE_TRIPLE_PITCH;
      // Steps past the whole triple, as its members cannot begin another.
      i += 3;
    } else {
      i++;
    }
  }
}
