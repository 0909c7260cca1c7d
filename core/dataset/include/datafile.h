#pragma once
// DataFile: a dataset file as the reader parses it, with its header texts,
// flags and counts, its variables (each with a sample buffer), its constant
// parameters and its comments.

#include <stddef.h>
#include <stdio.h>

#include "datafile_report.h"
#include "hashtable.h"

enum {
  FILE_NAME_SIZE = 128,
  FILE_TEXT_SIZE = 64,
  DATAFILE_LIST_STEP = 100,
  DATAFILE_INDEX_BUCKETS = 83
};

typedef struct FileVariable {
  char name[FILE_NAME_SIZE];
  char key[FILE_NAME_SIZE];  // name in upper case
  char units[FILE_TEXT_SIZE];
  int point_count;
  float range_min;
  float range_max;
  float *samples;  // owned from the moment it is attached
  size_t sample_capacity;  // samples the buffer has room for
  int position;    // in the variable list
} FileVariable;

typedef struct FileParam {
  char name[FILE_NAME_SIZE];
  float value;
  char units[FILE_TEXT_SIZE];
  int is_const;  // declared with $CONST rather than $PARAM
} FileParam;

struct DataFileValues;

typedef struct DataFile {
  char *title;
  char *when;
  char *source;
  char *model;
  char *individual;
  int is_binary;
  int is_column;
  int scrambled;  // the header was stored scrambled
  int header_begun;
  int end_reached;
  float dt;
  double dt_exact;  // $DT's text read in double precision (dt is it as a float); 0.008 without one
  int frames_read;
  int frames_declared;
  int var_count;
  int var_hint;
  int param_count;
  int comment_count;
  int in_mark;
  int out_mark;
  int header_lines;     // the lines of the header: the data section begins on the next
  FileVariable **vars;  // terminated by a none entry
  const char **var_keys;  // each variable's key, terminated by a none entry
  FileParam **params;
  const char **param_keys;  // each parameter's name, terminated by a none entry
  char **comments;
  float **var_data;  // each variable's sample buffer, parallel to vars
  HT_hashtable *var_index;  // upper-case name -> the later FileVariable of that key
  HT_hashtable *var_names;  // name -> the later FileVariable of that very name; made
                            // only once two variables share a key
  // Room in the tables above (each terminated table has one entry more).
  int var_capacity;
  int param_capacity;
  int comment_capacity;
  // The most variables the rest of the file can still declare: the room
  // that `$NVAR` asks for is never more than that.
  int var_room;
  // The size of the request that memory could not meet; 0 while none failed.
  size_t needed_bytes;
  DataFileReporter reporter;  // where the reader's messages go
  // How the data section is read (the read's options), during the read.
  int threads;
  const long long *piece_starts;
  int piece_count;
  struct DataFileValues *values;  // none: the samples stay in the variables
} DataFile;

// Creating and adding report a failure to allocate (record/alloc.h) and hand
// it up: none, or -1, with the record as it was and `needed_bytes` set.
DataFile *DataFileCreate(void);
void DataFileDestroy(DataFile *file);
// A buffer given here holds `frames_declared` samples; the record owns it
// from now on, also when the variable cannot be added.
FileVariable *DataFileAddVariable(DataFile *file, const char *name, const char *units,
                                  double range_min, double range_max, float *samples);
FileParam *DataFileAddParam(DataFile *file, const char *name, double value, const char *units);
// The record owns the text from now on, also when it cannot be added.
int DataFileAddComment(DataFile *file, char *text);
// A name means the variable of exactly that name; only when there is none,
// the variable whose name differs from it in case alone. Of several
// variables that a name means alike, the later declared counts.
// FindVariable gives its position (-1 for none), LookupVariable the record.
int DataFileFindVariable(const DataFile *file, const char *name);
FileVariable *DataFileLookupVariable(DataFile *file, const char *name);
FileParam *DataFileLookupParam(DataFile *file, const char *name);
int DataFileFrames(const DataFile *file);

// The samples of a read as one matrix of doubles: how its memory is had.
// The functions are called on the thread that reads the file (for a batch
// of files, any of the threads that read them). None (no allocate): the
// reader's own, the C library's allocation, given back with free.
typedef struct DataFileMatrixMemory {
  void *(*allocate)(void *user, size_t bytes);
  void (*release)(void *user, void *block, size_t bytes);
  void *user;
} DataFileMatrixMemory;

// The samples of a read as one matrix of doubles (each the float that the
// file gives, widened): `rows` frames down each column, column after
// column. The caller says how the matrix's memory is had and which
// variables make its columns; the read fills in the rest.
typedef struct DataFileValues {
  DataFileMatrixMemory memory;
  // Once the variables are known: fills column_of[i] with the column of
  // variable i (-1 for none) and returns the number of columns. A column
  // that no variable fills holds zeros. None: one column per variable.
  int (*columns)(void *user, const DataFile *file, int *column_of);
  void *columns_user;
  // After a read that succeeded: the matrix, owned by the caller (none
  // when it has no elements).
  double *values;
  size_t rows;
  size_t column_count;
  size_t bytes;
} DataFileValues;
// Gives the matrix back through its memory's `release` and empties the record.
void DataFileValuesRelease(DataFileValues *values);

// The threads a read takes on its own: the number QON_READER_THREADS
// names, else the machine's cores.
int DataFileDefaultThreads(void);

// How a caller wants a file read. All zero (or a none options) reads with
// the reader's own choices.
typedef struct DataFileReadOptions {
  DataFileReporter reporter;  // where the reader's messages go; none: the standard streams
  // A file of some megabytes is parsed in pieces at once, on as many
  // threads as this says (0: QON_READER_THREADS, else the machine's
  // cores), with the same samples and messages as a reading in one piece.
  int threads;
  // Where pieces must begin, in increasing order, as offsets in the data
  // section: a text piece begins at the first line start from there, a
  // binary one at the sample or the frame the offset falls in. None: the
  // reader's own choice.
  const long long *piece_starts;
  int piece_count;
  // When given, the samples go there and the variables hold none.
  DataFileValues *values;
} DataFileReadOptions;

enum { DATAFILE_READ_OK = 0, DATAFILE_READ_REFUSED = -1, DATAFILE_READ_NO_MEMORY = -3 };
// Reads a dataset file from the stream's position: DATAFILE_READ_OK with
// the record in *out (none otherwise); REFUSED when the header cannot be
// read; NO_MEMORY when the result does not fit in memory, with the size
// that was needed in *needed (when given).
int DataFileRead(FILE *stream, const DataFileReadOptions *options, DataFile **out, size_t *needed);
