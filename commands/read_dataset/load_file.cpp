// The load sequence: a dataset file becomes the streams of a dataset.
#include "load_file.h"

#include <stdio.h>
#include <stdlib.h>

#include "datafile.h"
#include "file_open.h"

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

int DatasetLoadFile(Dataset *dataset, const char *path, size_t *needed) {
  if (needed) *needed = 0;
  FILE *stream = DataFileOpen(path);
  if (!stream) return 0;
  DataFile *file = NULL;
  size_t file_needs = 0;
  int read = DataFileReadResult(stream, &file, &file_needs);
  if (!file) {
    fclose(stream);
    return read == DATAFILE_READ_NO_MEMORY ? no_memory(needed, file_needs) : 0;
  }
  StreamCopyText(dataset->name, path, STREAM_NAME_SIZE);
  if (file->source) StreamCopyText(dataset->source, file->source, STREAM_TEXT_SIZE);
  if (file->model) StreamCopyText(dataset->model, file->model, STREAM_TEXT_SIZE);
  if (file->individual) StreamCopyText(dataset->individual, file->individual, STREAM_TEXT_SIZE);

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
  dataset->dt = file->dt;
  dataset->is_binary = file->is_binary;
  dataset->is_column = file->is_column;

  int count = 0;
  size_t stream_bytes = (size_t)(frames > 0 ? frames : 0) * sizeof(float);
  for (int i = 0; i < file->var_count; i++) {
    const char *name = file->vars[i]->name;
    DataStream *s = DatasetFindStream(dataset, name);
    bool fresh = s == NULL;
    if (fresh) {
      s = StreamCreate(name, NULL, STREAM_VALUE_FLOAT);
      if (s && DatasetAddStream(dataset, s) != 0) {
        StreamDestroy(s);
        s = NULL;
      }
      if (!s) {
        count = no_memory(needed, sizeof(DataStream));
        break;
      }
      StreamSetValue(s, 0.0f);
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
  fclose(stream);
  DatasetClassifyAngles(dataset);
  DataFileDestroy(file);
  return count;
}
