#pragma once
// The `$` lines of ASCII column data: labels that select the variable the
// data that follow belong to (creating one the header did not declare),
// and keyword lines. What a line does to the record and what it reports
// are two steps, so that a reader in pieces can apply the lines in file
// order and report each where it lies among the data's own messages.
#include "datafile.h"

// What a `$` line turned out to be.
enum ColumnLineKind {
  COLUMN_LINE_COMMENT,         // $COMMENT: added to the comments
  COLUMN_LINE_VAR_KEYWORD,     // $VAR: ignored
  COLUMN_LINE_BAD_KEYWORD,     // any other keyword: ignored
  COLUMN_LINE_GARBAGE,         // no name after the `$`
  COLUMN_LINE_SELECTED,        // a label of a variable the record has
  COLUMN_LINE_UNRECOGNIZED,    // an unknown name with further text behind it
  COLUMN_LINE_CREATED,         // an unknown name: the variable is created
  COLUMN_LINE_CREATED_UNFOUND  // created, and then not found
};

typedef struct ColumnLabels {
  DataFile *file;
  int current;  // the selected variable, -1 for none
  bool failed;  // memory ran out: the reading ends
} ColumnLabels;

inline ColumnLabels ColumnLabelsStart(DataFile *file) { return ColumnLabels{file, -1, false}; }

// Applies the zero-terminated `$` line (at most 511 characters, the `$`
// included) to the record and the selection.
ColumnLineKind ColumnLabelsApply(ColumnLabels *labels, const char *line);
// Writes what the line reports.
void ColumnLabelsReport(DataFile *file, ColumnLineKind kind, const char *line);
