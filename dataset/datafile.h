#pragma once
// DataFile: a dataset file as the reader parses it, with its header texts,
// flags and counts, its variables (each with a sample buffer), its constant
// parameters and its comments.

#include <stdio.h>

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
  int position;    // in the variable list
} FileVariable;

typedef struct FileParam {
  char name[FILE_NAME_SIZE];
  float value;
  char units[FILE_TEXT_SIZE];
} FileParam;

typedef struct DataFile {
  char *title;
  char *when;
  char *source;
  char *model;
  char *individual;
  int is_binary;
  int is_column;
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
} DataFile;

DataFile *DataFileCreate(void);
void DataFileDestroy(DataFile *file);
FileVariable *DataFileAddVariable(DataFile *file, const char *name, const char *units,
                                  double range_min, double range_max, float *samples);
FileParam *DataFileAddParam(DataFile *file, const char *name, double value, const char *units);
void DataFileAddComment(DataFile *file, char *text);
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
