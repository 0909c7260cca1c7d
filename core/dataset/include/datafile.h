#pragma once
// DataFile: a dataset file as the reader parses it, with its header texts,
// flags and counts, its variables (each with a sample buffer), its constant
// parameters and its comments.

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
  int frames_read;
  int frames_declared;
  int var_count;
  int var_hint;
  int param_count;
  int comment_count;
  int in_mark;
  int out_mark;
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
  // How the data section is read (see DataFileReadSetup), during the read.
  int threads;
  const long long *piece_starts;
  int piece_count;
  struct DataFileValues *values;  // none: the samples stay in the variables
} DataFile;

// Creating and adding report a failure to allocate (file_alloc.h) and hand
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

char *UpperCopy(char *destination, const char *source);
int TableIndex(const char *word, const char *const *table);

// Reading (the source module `file`).
enum { DATAFILE_READ_OK = 0, DATAFILE_READ_REFUSED = -1, DATAFILE_READ_NO_MEMORY = -3 };
// Reads a dataset file. DATAFILE_READ_OK with the record in *out; REFUSED
// when the header cannot be read; NO_MEMORY when the result does not fit
// in memory, with the size that was needed in *needed (when given).
int DataFileReadResult(FILE *stream, DataFile **out, size_t *needed);
// How a caller wants a file read; a none options reads as above.
typedef struct DataFileReadOptions {
  DataFileReporter reporter;  // where the reader's messages go; none: the standard streams
} DataFileReadOptions;
int DataFileReadWith(FILE *stream, const DataFileReadOptions *options, DataFile **out, size_t *needed);

// The samples of a read as one matrix of doubles (each the float that the
// file gives, widened): `rows` frames down each column, column after
// column. The caller says how the matrix's memory is had and which
// variables make its columns; the read fills in the rest.
typedef struct DataFileValues {
  // The matrix's memory, asked for and given back on the calling thread
  // only; none: the reader's own (the C library's allocation).
  void *(*allocate)(void *user, size_t bytes);
  void (*release)(void *user, void *block, size_t bytes);
  // Once the variables are known: fills column_of[i] with the column of
  // variable i (-1 for none) and returns the number of columns. A column
  // that no variable fills holds zeros. None: one column per variable.
  int (*columns)(void *user, const DataFile *file, int *column_of);
  void *user;
  // After a read that succeeded: the matrix, owned by the caller (none
  // when it has no elements).
  double *values;
  size_t rows;
  size_t column_count;
  size_t bytes;
} DataFileValues;
// Gives the matrix back through `release` and empties the record.
void DataFileValuesRelease(DataFileValues *values);

// How the data section of a regular file is read. A file of some
// megabytes is parsed in pieces at once, on as many threads as `threads`
// says (0: QON_READER_THREADS, else the machine's cores), with the same
// samples and messages as a reading in one piece.
typedef struct DataFileReadSetup {
  int threads;
  // Where pieces must begin, in increasing order, as offsets in the data
  // section: a text piece begins at the first line start from there, a
  // binary one at the sample or the frame the offset falls in. None: the
  // reader's own choice.
  const long long *piece_starts;
  int piece_count;
  // When given, the samples go there and the variables hold none.
  DataFileValues *values;
} DataFileReadSetup;
int DataFileReadInto(FILE *stream, const DataFileReadOptions *options, const DataFileReadSetup *setup,
                     DataFile **out, size_t *needed);
// The record, or none for either failure.
DataFile *DataFileRead(FILE *stream);
int DataFileParseHeader(DataFile *file, FILE *stream);
void DataFileReadAsciiColumns(DataFile *file, FILE *stream);
int ParseAsciiNumber(const char *token, float *out);
int IdentifierLength(const char *text);

// The header keywords, in table order, terminated by a none entry.
extern const char *const datafile_keywords[];
enum {
  KW_ASCII, KW_BEGIN_HEADER, KW_BINARY, KW_COLUMN, KW_COMMENT, KW_DT, KW_END_HEADER,
  KW_MODEL, KW_N, KW_NVAR, KW_PARAM, KW_ROW, KW_SOURCE, KW_TITLE, KW_VAR, KW_WHEN,
  KW_START, KW_INDIVIDUAL, KW_SUN_DATA, KW_IN, KW_OUT, KW_CONST
};

// Scrambled header lines are the plain lines combined with this key.
enum { DATAFILE_SCRAMBLE_KEY = 0xA5 };
// Scrambles or unscrambles (the same operation) a zero-terminated line in place.
void DataFileScrambleLine(char *line);
