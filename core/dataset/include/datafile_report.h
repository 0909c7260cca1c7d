#pragma once
// Where the reader's messages go. By default each text goes to the C
// library's stream that the reader has always used (the header's notices
// to standard output, the repairs of the data to standard error); a caller
// may take them instead, to collect them or to keep them in order when
// pieces of a file are read apart.
#include <stdarg.h>

enum { DATAFILE_STDOUT = 1, DATAFILE_STDERR = 2, DATAFILE_REFUSAL = 3, DATAFILE_SHORTFALL = 4 };
// DATAFILE_REFUSAL carries the reason why a header was refused, one text
// without a newline. DATAFILE_SHORTFALL carries what the data section
// promised and did not give (fewer frames than `$N`, ASCII rows that run
// over a line or leave some of it unread, a number that cannot be read),
// one text per case, each ending in a newline, after the read of the data.
// Both reach a caller's reporter only: the reader has never written them
// on a standard stream, and with no reporter it does not compose them.

// Receives each text as the reader writes it: a text without a final
// newline continues on the same line as the next.
typedef void (*DataFileReportFn)(void *user, int channel, const char *text);

typedef struct DataFileReporter {
  DataFileReportFn report;  // none: the standard streams
  void *user;
} DataFileReporter;

void DataFileReporterWrite(const DataFileReporter *reporter, int channel, const char *text);
void DataFileReporterPrintf(const DataFileReporter *reporter, int channel, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
