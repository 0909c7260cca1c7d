// The load sequence: a dataset file becomes the streams of a dataset.
#include "dataset_load.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "datafile.h"
#include "datafile_open.h"
#include "memory_room.h"

// A new stream takes over the file variable's own buffer instead of a copy
// of it, cut to the frames that were read.
static void take_samples(DataFile *file, int i, DataStream *s, int frames) {
  FileVariable *v = file->vars[i];
  float *samples = v->samples;
  if ((size_t)frames < v->sample_capacity) {
    float *cut = (float *)realloc(samples, (size_t)frames * sizeof(float));
    if (cut) samples = cut;
  }
  v->samples = NULL;
  file->var_data[i] = NULL;
  s->samples = samples;
  s->sample_count = frames;
}

static int no_memory(size_t *needed, size_t bytes) {
  if (needed) *needed = bytes;
  return DATASET_LOAD_NO_MEMORY;
}

// The file record of the dataset file at path, read as the options say;
// none when the file cannot be opened or read (*result says why).
static DataFile *read_file(const char *path, const DataFileReadOptions *options, int *result, size_t *needed) {
  *result = 0;
  FILE *stream = DataFileOpen(path);
  if (!stream) return NULL;
  DataFile *file = NULL;
  size_t file_needs = 0;
  int read = DataFileRead(stream, options, &file, &file_needs);
  fclose(stream);
  if (!file && read == DATAFILE_READ_NO_MEMORY) *result = no_memory(needed, file_needs);
  return file;
}

// The stream of that name, made (with the value 0) when the dataset has
// none; none when memory ran out. *fresh tells whether it was made.
static DataStream *stream_named(Dataset *dataset, const char *name, bool *fresh) {
  DataStream *s = DatasetFindStream(dataset, name);
  *fresh = s == NULL;
  if (s) return s;
  s = StreamCreate(name, NULL, STREAM_VALUE_FLOAT);
  if (s && DatasetAddStream(dataset, s) != 0) {
    StreamDestroy(s);
    return NULL;
  }
  if (s) StreamSetValue(s, 0.0f);
  return s;
}

// What the header gives the dataset, the frames aside.
static void take_header(Dataset *dataset, const DataFile *file, const char *path) {
  StreamCopyText(dataset->name, path, STREAM_NAME_SIZE);
  dataset->dt = file->dt;
  dataset->is_binary = file->is_binary;
  dataset->is_column = file->is_column;
  if (file->source) StreamCopyText(dataset->source, file->source, STREAM_TEXT_SIZE);
  if (file->model) StreamCopyText(dataset->model, file->model, STREAM_TEXT_SIZE);
  if (file->individual) StreamCopyText(dataset->individual, file->individual, STREAM_TEXT_SIZE);
}

int DatasetLoadFile(Dataset *dataset, const char *path, size_t *needed) {
  if (needed) *needed = 0;
  int result;
  DataFile *file = read_file(path, NULL, &result, needed);
  if (!file) return result;
  take_header(dataset, file, path);

  int frames = DataFileFrames(file);
  if (dataset->ring_mode && dataset->ring_origin != 0) {
    for (int i = 0; i < dataset->stream_count; i++) {
      DataStream *s = dataset->streams[i];
      if (StreamHasSamples(s)) StreamRotate(s, dataset->ring_origin);
    }
    dataset->ring_origin = 0;
  }
  dataset->frame_capacity = frames;
  for (int i = 0; i < dataset->stream_count; i++) {
    DataStream *s = dataset->streams[i];
    if (StreamHasSamples(s)) StreamResize(s, frames);
  }
  dataset->frame_count = frames;

  int count = 0;
  size_t stream_bytes = (size_t)(frames > 0 ? frames : 0) * sizeof(float);
  for (int i = 0; i < file->var_count; i++) {
    const char *name = file->vars[i]->name;
    bool fresh;
    DataStream *s = stream_named(dataset, name, &fresh);
    if (!s) {
      count = no_memory(needed, sizeof(DataStream));
      break;
    }
    // The variable of exactly this name; a name declared twice gives one
    // stream, with the samples of the later declaration.
    FileVariable *v = DataFileLookupVariable(file, name);
    if (fresh && v == file->vars[i] && v->samples && frames > 0) {
      take_samples(file, i, s, frames);
    } else if (StreamResize(s, frames) != 0 || StreamCopySamples(s, v->samples, frames) != 0) {
      count = no_memory(needed, stream_bytes);
      break;
    }
    StreamSetUnits(s, v->units);
    s->is_param = 0;
    count++;
  }
  DatasetClassifyAngles(dataset);
  DataFileDestroy(file);
  return count;
}

// The matrix's columns are the streams that the load makes: one per name,
// in the order the names first appear, each filled by the variable whose
// samples DatasetLoadFile gives that stream (the later declaration of a
// name declared twice).
static int stream_columns(void *, const DataFile *record, int *column_of) {
  DataFile *file = (DataFile *)record;
  for (int i = 0; i < file->var_count; i++) column_of[i] = -1;
  int count = 0;
  for (int i = 0; i < file->var_count; i++) {
    FileVariable *v = DataFileLookupVariable(file, file->vars[i]->name);
    if (v && column_of[v->position] < 0) column_of[v->position] = count++;
  }
  return count;
}

// A dataset that already has streams keeps their samples: it is loaded as
// ever, and the matrix made from its streams.
static int load_into_streams(Dataset *dataset, const char *path, DataFileValues *values, size_t *needed) {
  int count = DatasetLoadFile(dataset, path, needed);
  if (count <= 0) return count;
  size_t rows = (size_t)dataset->frame_count, columns = (size_t)dataset->stream_count;
  size_t bytes = MemoryRoomProduct(rows, columns, sizeof(double));
  if (bytes == 0) return count;
  // The matrix must fit before it is made: on a system that promises more
  // than it has, a matrix too large would end the process when filled.
  if (!MemoryRoomCanCommit(bytes)) return no_memory(needed, bytes);
  const DataFileMatrixMemory *memory = &values->memory;
  double *m = (double *)(memory->allocate ? memory->allocate(memory->user, bytes) : malloc(bytes));
  if (!m) return no_memory(needed, bytes);
  for (size_t c = 0; c < columns; c++) {
    const DataStream *s = DatasetStreamAt(dataset, (int)c);
    for (size_t f = 0; f < rows; f++) m[c * rows + f] = (int)f < s->sample_count ? s->samples[f] : 0.0;
  }
  values->values = m;
  values->rows = rows;
  values->column_count = columns;
  values->bytes = bytes;
  return count;
}

int DatasetLoadValues(Dataset *dataset, const char *path, DataFileValues *values, size_t *needed) {
  if (needed) *needed = 0;
  values->values = NULL;
  values->rows = values->column_count = values->bytes = 0;
  if (dataset->stream_count > 0) return load_into_streams(dataset, path, values, needed);
  values->columns = stream_columns;
  DataFileReadOptions options = {};
  options.values = values;
  int result;
  DataFile *file = read_file(path, &options, &result, needed);
  if (!file) return result;
  take_header(dataset, file, path);
  int frames = DataFileFrames(file);
  dataset->frame_capacity = frames;
  dataset->frame_count = frames;
  int count = 0;
  for (int i = 0; i < file->var_count; i++) {
    const char *name = file->vars[i]->name;
    bool fresh;
    DataStream *s = stream_named(dataset, name, &fresh);
    if (!s) {
      count = no_memory(needed, sizeof(DataStream));
      break;
    }
    StreamSetUnits(s, DataFileLookupVariable(file, name)->units);
    s->is_param = 0;
    count++;
  }
  DatasetClassifyAngles(dataset);
  DataFileDestroy(file);
  if (count == DATASET_LOAD_NO_MEMORY) DataFileValuesRelease(values);
  return count;
}
