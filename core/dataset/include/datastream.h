#pragma once
// DataStream: one recorded variable of a dataset. It holds the samples (one
// 32-bit float per frame) and a current-value cell that the pipe library
// reads when it sends the stream.

struct Dataset;

enum {
  STREAM_NAME_SIZE = 128,
  STREAM_TEXT_SIZE = 64
};

enum {
  STREAM_VALUE_FLOAT = 1,
  STREAM_VALUE_DOUBLE = 2,
  STREAM_VALUE_INT = 3
};

enum {
  ANGLE_NONE = 0,
  ANGLE_RADIANS = 1,
  ANGLE_YAW = 2,
  ANGLE_ROLL = 3,
  ANGLE_PITCH = 4,
  ANGLE_TRIPLE_YAW = 5,
  ANGLE_TRIPLE_ROLL = 6,
  ANGLE_TRIPLE_PITCH = 7,
  ANGLE_QUAT_X = 40,
  ANGLE_QUAT_Y = 41,
  ANGLE_QUAT_Z = 42,
  ANGLE_QUAT_W = 43
};

typedef struct DataStream {
  char name[STREAM_NAME_SIZE];
  char units[STREAM_TEXT_SIZE];
  int angle_kind;
  void *value_cell;
  int owns_value_cell;
  int value_type;
  float range_min;
  float range_max;
  float *samples;
  int sample_count;
  int is_output;
  int is_param;
  struct Dataset *owner;
} DataStream;

// None when memory ran out.
DataStream *StreamCreate(const char *name, void *cell, int type);
void StreamDestroy(DataStream *stream);
// These three return 0, or -1 when memory ran out; the stream then keeps
// its samples as they were.
int StreamResize(DataStream *stream, int n);
int StreamCopySamples(DataStream *stream, const float *source, int n);
void StreamSetUnits(DataStream *stream, const char *text);
void StreamSetValue(DataStream *stream, float v);
double StreamGetValue(const DataStream *stream);
int StreamRotate(DataStream *stream, int k);
int StreamHasSamples(const DataStream *stream);
void StreamClassifyAngle(DataStream *stream);

// Copies at most size-1 bytes of text into a field of size bytes and ends it.
void StreamCopyText(char *field, const char *text, int size);
