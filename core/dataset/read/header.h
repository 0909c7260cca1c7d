#pragma once
// The header of a dataset file: keyword lines from `$BEGIN_HEADER` to
// `$END_HEADER`, each line possibly scrambled.
#include <stdio.h>

#include "datafile.h"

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

// Parses the header from the stream's position into the record: 1 when
// `$END_HEADER` ended it, 0 when it cannot be read (the reason reported on
// the reporter's refusal channel, or memory ran out).
int DataFileParseHeader(DataFile *file, FILE *stream);
