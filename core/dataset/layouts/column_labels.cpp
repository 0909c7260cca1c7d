/*
 * Turns one `$` line into a change of the record or of the selected variable, and separately
 * writes the message that goes with it. ColumnLabelsApply does the first: keywords go to
 * keyword_line, names are looked up in the record, and an unknown name alone on its line goes to
 * create_variable. The kind it returns, together with the same line, is what ColumnLabelsReport
 * needs to word the message later. Running out of memory shows only in labels->failed, not in the
 * kind.
 */
#include "layouts/column_labels.h"

#include <string.h>

#include "record/alloc.h"
#include "layouts/column_messages.h"
#include "read/header.h"
#include "text/words.h"
#include "text/column_tokens.h"

#define FILE_ALLOC_MODULE "file"

enum { IDENTIFIER_MAX = 127 };

// The name a label line gives: its identifier after the `$` and any
// blanks and tabs; *rest is what follows it, blanks and tabs skipped.
static int label_name(const char *line, char *name, const char **rest) {
  // For `$ temp  K` the name is "temp", the result 4, and *rest points at the K. A result of 0
  // means that no identifier follows the `$`.
  const char *p = line + 1;
  while (*p == ' ' || *p == '\t') p++;
  int n = IdentifierLength(p);
  memcpy(name, p, (size_t)n);
  name[n] = '\0';
  *rest = p + n + strspn(p + n, " \t");
  return n;
}

static ColumnLineKind keyword_line(ColumnLabels *labels, const char *line, int position) {
  if (position == KW_VAR) return COLUMN_LINE_VAR_KEYWORD;
  if (position != KW_COMMENT) return COLUMN_LINE_BAD_KEYWORD;
  DataFile *file = labels->file;
  // The copy takes the whole line, `$` and terminating zero included. The kind stays
  // COLUMN_LINE_COMMENT even when memory runs out, so a caller has to look at failed as well.
  size_t n = strlen(line) + 1;
  char *copy = (char *)FILE_ALLOC(file, n);
  if (copy) memcpy(copy, line, n);
  if (!copy || DataFileAddComment(file, copy) != 0) labels->failed = true;
  return COLUMN_LINE_COMMENT;
}

static ColumnLineKind create_variable(ColumnLabels *labels, const char *name) {
  DataFile *file = labels->file;
  // Its samples come with its first point.
  if (!DataFileAddVariable(file, name, "nounits", -1.0, 1.0, NULL)) {
    labels->failed = true;
    return COLUMN_LINE_CREATED;
  }
  // The selection is an index, so the new variable is looked up by its name. If that finds
  // nothing, the earlier selection stays in force.
  int found = DataFileFindVariable(file, name);
  if (found < 0) return COLUMN_LINE_CREATED_UNFOUND;
  labels->current = found;
  return COLUMN_LINE_CREATED;
}

ColumnLineKind ColumnLabelsApply(ColumnLabels *labels, const char *line) {
  // Keywords are matched first, so a line that matches one is never taken for a label.
  int position = TableIndex(line, datafile_keywords);
  if (position >= 0) return keyword_line(labels, line, position);
  char name[IDENTIFIER_MAX + 1];
  const char *rest;
  if (label_name(line, name, &rest) == 0) return COLUMN_LINE_GARBAGE;
  int found = DataFileFindVariable(labels->file, name);
  if (found >= 0) {
    labels->current = found;
    return COLUMN_LINE_SELECTED;
  }
  // Text behind the name matters only here, for an unknown name; a known one has been selected by
  // now, whatever follows it.
  return *rest ? COLUMN_LINE_UNRECOGNIZED : create_variable(labels, name);
}

void ColumnLabelsReport(DataFile *file, ColumnLineKind kind, const char *line) {
  char name[IDENTIFIER_MAX + 1];
  const char *rest;
  switch (kind) {
    case COLUMN_LINE_COMMENT:
    case COLUMN_LINE_SELECTED:
      return;
    case COLUMN_LINE_VAR_KEYWORD:
      ColumnReport(file, "Read Ascii Col Data: Ignoring the following line: \n");
      DataFileReporterPrintf(&file->reporter, DATAFILE_STDERR, "   -->%s\n", line);
      ColumnReport(file, "This is not implemented yet.. still to come.. sorry.\n");
      return;
    case COLUMN_LINE_BAD_KEYWORD:
      ColumnReport(file, "Read Ascii Col Data: Bad keyword outside of header\n");
      DataFileReporterPrintf(&file->reporter, DATAFILE_STDERR, "    I'm ignoring the command \"%s\".\n", line);
      return;
    case COLUMN_LINE_GARBAGE:
      ColumnReport(file, "Read Ascii Col Data: Ignoring garbage in line starting with ``$''\n");
      DataFileReporterPrintf(&file->reporter, DATAFILE_STDERR, "Line ignored -->%s\n", line);
      return;
    case COLUMN_LINE_UNRECOGNIZED:
      ColumnReport(file, "Read Ascii Col Data: Unrecognized variable not created. \n");
      DataFileReporterPrintf(&file->reporter, DATAFILE_STDERR, "Variable ignored -->%s\n", line);
      ColumnReport(file, "    ignored because there was further info data on line.\n");
      ColumnReport(file, "    that could not be part of the variable name.\n");
      return;
    case COLUMN_LINE_CREATED:
    case COLUMN_LINE_CREATED_UNFOUND:
      label_name(line, name, &rest);
      ColumnReport(file, "Read Ascii Col Data: found variable not in header.\n");
      DataFileReporterPrintf(&file->reporter, DATAFILE_STDERR, "Creating new variable: %s\n", name);
      if (kind == COLUMN_LINE_CREATED_UNFOUND) {
        ColumnReport(file, "Read Ascii Col Data: internal error.  ");
        ColumnReport(file, "Unable to find newly created variable!\n");
      }
      return;
  }
}
