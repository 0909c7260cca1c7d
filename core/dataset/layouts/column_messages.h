/*
 * Words the messages about ASCII column data and sends them to the record's reporter under
 * DATAFILE_STDERR. Fixed texts go through ColumnReport, those with a variable's name through
 * DataFileReporterPrintf. The functions only report: dropping, truncating, zeroing or extending
 * the data is left to the caller.
 */
#pragma once
// The repairs of ASCII column data as the reader reports them, each text
// as written (a text without a final newline continues on the same line
// as the next). They go where the record's reporter sends them.
#include "datafile.h"

inline void ColumnReport(DataFile *file, const char *text) {
  DataFileReporterWrite(&file->reporter, DATAFILE_STDERR, text);
}

inline void ColumnReportNoLabel(DataFile *file) {
  ColumnReport(file, "Read Ascii Column Data: Found data without a variable label.\n");
  ColumnReport(file, "   warning:  Ignoring data!\n");
}

inline void ColumnReportExtraPoint(DataFile *file, const char *name) {
  ColumnReport(file, "Read Ascii Column Data: Warning.. extra points \n");
  DataFileReporterPrintf(&file->reporter, DATAFILE_STDERR, "   in variable %s are being dropped!.\n", name);
}

inline void ColumnReportNumberTooBig(DataFile *file) {
  ColumnReport(file, "Read Ascii Col Data: number too big for buffer, truncating.\n");
  ColumnReport(file, "      This probably signifies an error, I'll know in a sec.\n");
}

inline void ColumnReportCommentTooLong(DataFile *file) {
  ColumnReport(file, "Read Ascii Col Data: Comment too long, truncating.\n");
}

// The flag only picks the wording: "Read Ascii Col Data" for an error within a `$` line, "Read
// Ascii Data" for one elsewhere.
inline void ColumnReportReadError(DataFile *file, bool in_dollar_line) {
  ColumnReport(file, in_dollar_line ? "Read Ascii Col Data: A read error has occured.\n"
                                    : "Read Ascii Data: A read error has occured.\n");
}

inline void ColumnReportNoData(DataFile *file) {
  ColumnReport(file, "Read Ascii Column Data: warning! no data found\n");
}

// The three writes make two lines, as the first text has no newline: the prefix and the variable's
// name share a line, so nothing else may be reported between them. ColumnReportNotEnoughPoints is
// built the same way.
inline void ColumnReportNoPoints(DataFile *file, const char *name) {
  ColumnReport(file, "Read Ascii Column Data:  ");
  DataFileReporterPrintf(&file->reporter, DATAFILE_STDERR, "No points found in variable ``%s''.\n", name);
  ColumnReport(file, "       Initializing all points to to 0.0\n");
}

inline void ColumnReportNotEnoughPoints(DataFile *file, const char *name) {
  ColumnReport(file, "Read Ascii Column Data:  ");
  DataFileReporterPrintf(&file->reporter, DATAFILE_STDERR, "Not enough points found in variable ``%s''.\n", name);
  ColumnReport(file, "       .  Extending final value.\n");
}
