// DataStream: samples, value cell, units and angle classification.
#include "datastream.h"

#include <stdlib.h>
#include <string.h>

#include "checked_alloc.h"

#define STREAM_ALLOC(what, bytes) CheckedAlloc("datastream", __LINE__, (what), (bytes))
#define STREAM_REALLOC(p, what, bytes) CheckedRealloc((p), "datastream", __LINE__, (what), (bytes))

// Cuts the text to size - 1 characters and always terminates it: "abcdef" with size 4 becomes
// "abc". The size must be at least 1, since size - 1 would otherwise wrap to a huge length.
void StreamCopyText(char *field, const char *text, int size) {
  size_t n = strnlen(text, (size_t)size - 1);
  memcpy(field, text, n);
  field[n] = '\0';
}

// A cell passed in is borrowed: it must have the C type that `type` names and outlive the stream.
// Without one the stream allocates a zeroed cell and frees it in StreamDestroy.
DataStream *StreamCreate(const char *name, void *cell, int type) {
  DataStream *s = (DataStream *)STREAM_ALLOC("new stream", sizeof(DataStream));
  if (!s) return NULL;
  memset(s, 0, sizeof *s);
  StreamCopyText(s->name, name, STREAM_NAME_SIZE);
  strcpy(s->units, "unknown");
  s->angle_kind = ANGLE_NONE;
  s->value_type = type;
  if (cell) {
    s->value_cell = cell;
    s->owns_value_cell = 0;
  } else {
    // Any type other than double gets 4 bytes, which serves both the int and the float that
    // StreamSetValue and StreamGetValue fall back to.
    size_t bytes = type == STREAM_VALUE_DOUBLE ? 8 : 4;
    s->value_cell = STREAM_ALLOC("new stream", bytes);
    if (!s->value_cell) {
      free(s);
      return NULL;
    }
    memset(s->value_cell, 0, bytes);
    s->owns_value_cell = 1;
  }
  s->range_min = -1.0f;
  s->range_max = 1.0f;
  s->samples = NULL;
  s->sample_count = 0;
  s->is_output = 0;
  s->is_param = 0;
  s->owner = NULL;
  return s;
}

// The owner is not told, so a dataset that holds the stream must drop it from its table and index
// first, as DatasetDestroy does.
void StreamDestroy(DataStream *stream) {
  if (!stream) return;
  if (stream->owns_value_cell) free(stream->value_cell);
  free(stream->samples);
  free(stream);
}

// Keeps the samples that fit and sets new ones to zero: going from 3 samples to 5 keeps three and
// clears indices 3 and 4, while going to 2 just drops the last. A count of zero or less releases
// the buffer.
int StreamResize(DataStream *stream, int n) {
  if (n <= 0) {
    free(stream->samples);
    stream->samples = NULL;
    stream->sample_count = 0;
    return 0;
  }
  size_t bytes = (size_t)n * sizeof(float);
  int kept = 0;
  float *samples;
  if (stream->samples) {
    samples = (float *)STREAM_REALLOC(stream->samples, stream->name, bytes);
    kept = stream->sample_count < n ? stream->sample_count : n;
  } else {
    samples = (float *)STREAM_ALLOC(stream->name, bytes);
  }
  // The count is still the old one here, so a failure never leaves it claiming samples that were
  // not allocated.
  if (!samples) return -1;
  stream->samples = samples;
  for (int i = kept; i < n; i++) stream->samples[i] = 0.0f;
  stream->sample_count = n;
  return 0;
}

int StreamCopySamples(DataStream *stream, const float *source, int n) {
  if (n <= 0) return 0;
  // The stream grows when needed but never shrinks: copying 4 samples into a stream of 10 replaces
  // the first four and keeps the other six. The source must not lie in this stream's own buffer,
  // which a resize may move.
  if (stream->sample_count < n && StreamResize(stream, n) != 0) return -1;
  memcpy(stream->samples, source, (size_t)n * sizeof(float));
  return 0;
}

void StreamSetUnits(DataStream *stream, const char *text) {
  StreamCopyText(stream->units, text, STREAM_TEXT_SIZE);
}

// The value type decides how the cell's bytes are written, so it must not change once the cell
// exists. An int cell drops the fraction: 2.9 is stored as 2.
void StreamSetValue(DataStream *stream, float v) {
  switch (stream->value_type) {
    case STREAM_VALUE_DOUBLE:
      *(double *)stream->value_cell = (double)v;
      break;
    case STREAM_VALUE_INT:
      *(int *)stream->value_cell = (int)v;
      break;
    default:
      *(float *)stream->value_cell = v;
      break;
  }
}

double StreamGetValue(const DataStream *stream) {
  switch (stream->value_type) {
    case STREAM_VALUE_DOUBLE:
      return *(const double *)stream->value_cell;
    case STREAM_VALUE_INT:
      return (double)*(const int *)stream->value_cell;
    default:
      return (double)*(const float *)stream->value_cell;
  }
}

// Moves the start of the samples to index k, so that a b c d e with k = 2 becomes c d e a b. A k
// outside 1 to n - 1 changes nothing and counts as success.
int StreamRotate(DataStream *stream, int k) {
  int n = stream->sample_count;
  if (!stream->samples || n <= 0 || k <= 0 || k >= n) return 0;
  // The rotation is built in a second buffer and swapped in when complete, so running out of
  // memory leaves the samples in their old order.
  float *rotated = (float *)STREAM_ALLOC(stream->name, (size_t)n * sizeof(float));
  if (!rotated) return -1;
  memcpy(rotated, stream->samples + k, (size_t)(n - k) * sizeof(float));
  memcpy(rotated + (n - k), stream->samples, (size_t)k * sizeof(float));
  free(stream->samples);
  stream->samples = rotated;
  return 0;
}

int StreamHasSamples(const DataStream *stream) { return stream->samples ? 1 : 0; }

// The list must end with NULL. Words match anywhere in the name and in the exact case given.
static bool name_contains_any(const char *name, const char *const *words) {
  for (; *words; words++) {
    if (strstr(name, *words)) return true;
  }
  return false;
}

void StreamClassifyAngle(DataStream *stream) {
  static const char *const yaw[] = {"yaw", "YAW", "twist", "TWIST", "_rz", "_RZ", ".rz", ".RZ", NULL};
  static const char *const roll[] = {"roll", "ROLL", "tilt", "TILT", "_rx", "_RX", ".rx", ".RX", NULL};
  static const char *const pitch[] = {"pitch", "PITCH", "sault", "SAULT", "_ry", "_RY", ".ry", ".RY", NULL};
  static const char *const qx[] = {"_qx", "_QX", ".qx", ".QX", NULL};
  static const char *const qy[] = {"_qy", "_QY", ".qy", ".QY", NULL};
  static const char *const qz[] = {"_qz", "_QZ", ".qz", ".QZ", NULL};
  static const char *const qw[] = {"_qw", "_QW", ".qw", ".QW", NULL};
  static const char *const radians[] = {"radians", "RADIANS", "rad", "RAD", NULL};
  static const struct {
    const char *const *words;
    int kind;
  } rules[] = {{yaw, ANGLE_YAW},    {roll, ANGLE_ROLL},   {pitch, ANGLE_PITCH},
               {qx, ANGLE_QUAT_X},  {qy, ANGLE_QUAT_Y},   {qz, ANGLE_QUAT_Z},
               {qw, ANGLE_QUAT_W}};
  // The first matching rule wins, so the order of the table matters: "pitch_rx" is a roll, because
  // "_rx" is tried before "pitch". The units are consulted only when no name matches.
  for (const auto &rule : rules) {
    if (name_contains_any(stream->name, rule.words)) {
      stream->angle_kind = rule.kind;
      return;
    }
  }
  for (const char *const *u = radians; *u; u++) {
    // Units are compared whole, unlike names, so "rad/s" does not count as radians.
    if (strcmp(stream->units, *u) == 0) {
      stream->angle_kind = ANGLE_RADIANS;
      return;
    }
  }
  stream->angle_kind = ANGLE_NONE;
}
