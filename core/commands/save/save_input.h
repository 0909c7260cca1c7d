#pragma once
// A recording to save, as plain values: what qon_save takes from a struct
// like the one qon_load gives, or from names, values and options.
#include <stddef.h>

typedef struct SaveParam {
  const char *name;
  double value;
  const char *units;  // none: no units
  int is_const;       // $CONST rather than $PARAM
} SaveParam;

typedef struct SaveInput {
  const char *title;  // each text: none when the file does not give it
  const char *when;
  const char *source;
  const char *model;
  const char *individual;
  double dt;
  int layout;  // DATAFILE_ASCII_COLUMNS ... DATAFILE_BINARY_ROWS
  int scrambled;
  double in_mark;
  double out_mark;
  int var_count;
  const char *const *names;
  const char *const *units;  // none: no variable has units
  const double *ranges;      // var_count x 2, column by column; none: 0 to 0
  size_t frames;
  const double *values;        // frames x var_count, column by column, as doubles
  const float *single_values;  // or as floats; one of the two when there are frames
  int param_count;
  const SaveParam *params;
  int comment_count;
  const char *const *comments;
} SaveInput;

// No texts, variables, parameters or comments; dt 0.008 (what the reader
// takes when a file gives none), binary columns, plain header.
void SaveInputInit(SaveInput *input);
