// Dataset: the ordered, name-indexed collection of streams of one recording.
#include "dataset.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "alloc_fatal.h"

#define DATASET_ALLOC(what, bytes) dataset_alloc("dataset", __LINE__, (what), (bytes))
#define DATASET_REALLOC(p, what, bytes) dataset_realloc((p), "dataset", __LINE__, (what), (bytes))

// One function shared by every dataset of the program. While it is NULL, DatasetDestroy skips the
// detaching.
static DatasetPipeDetachFn pipe_detach = NULL;

void DatasetSetPipeDetach(DatasetPipeDetachFn detach) { pipe_detach = detach; }

Dataset *DatasetCreate(int frame_capacity, int mode) {
  Dataset *d = (Dataset *)DATASET_ALLOC("new dataset", sizeof(Dataset));
  memset(d, 0, sizeof *d);
  d->streams = (DataStream **)DATASET_ALLOC("new dataset", DATASET_STREAM_STEP * sizeof(DataStream *));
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
  d->index = HT_hashtable_create(DATASET_INDEX_BUCKETS, stderr, string_copyid, string_freeid,
                                 string_cmpid, string_hashid);
  return d;
}

void DatasetDestroy(Dataset *dataset, int free_streams) {
  if (!dataset) return;
  // The pipe goes first, while the streams and the index that the detach function may reach
  // through the dataset are still whole.
  if (dataset->pipe && pipe_detach) pipe_detach(dataset);
  // Streams leave from the front, one by one, as if each removal moved the
  // rest down; nothing looks at the table in between, so it is walked once.
  for (int i = 0; i < dataset->stream_count; i++) {
    DataStream *s = dataset->streams[i];
    dataset->streams[i] = NULL;
    // The key is read from the stream itself, so the index entry must go before StreamDestroy
    // releases the name.
    HT_hashtable_remove(dataset->index, s->name);
    // A stream that outlives the dataset must not point back to freed memory. One owned by another
    // dataset keeps its owner.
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

void DatasetAddStream(Dataset *dataset, DataStream *stream) {
  if (!stream || DatasetFindStream(dataset, stream->name)) return;
  if (dataset->stream_count >= dataset->stream_capacity) {
    int capacity = dataset->stream_capacity + DATASET_STREAM_STEP;
    dataset->streams = (DataStream **)DATASET_REALLOC(dataset->streams, dataset->name,
                                                      (size_t)capacity * sizeof(DataStream *));
    for (int i = dataset->stream_capacity; i < capacity; i++) dataset->streams[i] = NULL;
    dataset->stream_capacity = capacity;
  }
  dataset->streams[dataset->stream_count] = stream;
  if (!stream->owner) stream->owner = dataset;
  dataset->stream_count++;
  HT_hashtable_store(dataset->index, stream->name, stream);
}

void DatasetAddNamedStream(Dataset *dataset, const char *name, void *cell, int type) {
  DataStream *s = StreamCreate(name, cell, type);
  if (DatasetFindStream(dataset, s->name)) {
    // The dataset keeps the first stream of a name.
    StreamDestroy(s);
    return;
  }
  DatasetAddStream(dataset, s);
}

DataStream *DatasetStreamAt(const Dataset *dataset, int index) {
  if (index < 0 || index >= dataset->stream_count) return NULL;
  return dataset->streams[index];
}

int DatasetStreamNames(const Dataset *dataset, const char **names, int n) {
  int count = dataset->stream_count < n ? dataset->stream_count : n;
  // The caller gets pointers into the streams, not copies; they end with the streams.
  for (int i = 0; i < count; i++) names[i] = dataset->streams[i]->name;
  return count < 0 ? 0 : count;
}

void DatasetSetModel(Dataset *dataset, const char *text) {
  if (text) StreamCopyText(dataset->model, text, STREAM_TEXT_SIZE);
}

void DatasetSetIndividual(Dataset *dataset, const char *text) {
  if (text) StreamCopyText(dataset->individual, text, STREAM_TEXT_SIZE);
}

// Classifies each stream alone, then looks for yaw, roll and pitch in three consecutive places, in
// that order. With yaw, yaw, roll, pitch the first place fails, the walk moves on by one, and
// places 1 to 3 become the triple.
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
      i += 3;
    } else {
      i++;
    }
  }
}
