#include "datafile_report.h"

#include <stdio.h>
#include <stdlib.h>

// The channels that only a caller's reporter hears (datafile_report.h).
static bool caller_only(int channel) { return channel == DATAFILE_REFUSAL || channel == DATAFILE_SHORTFALL; }

void DataFileReporterWrite(const DataFileReporter *reporter, int channel, const char *text) {
  if (reporter && reporter->report) {
    reporter->report(reporter->user, channel, text);
    return;
  }
  if (caller_only(channel)) return;
  fputs(text, channel == DATAFILE_STDOUT ? stdout : stderr);
}

void DataFileReporterPrintf(const DataFileReporter *reporter, int channel, const char *format, ...) {
  va_list args;
  va_start(args, format);
  if (!reporter || !reporter->report) {
    if (!caller_only(channel)) vfprintf(channel == DATAFILE_STDOUT ? stdout : stderr, format, args);
    va_end(args);
    return;
  }
  // The messages carry names and lines of at most a few hundred bytes;
  // a longer text is formatted into storage of its own.
  char text[1024];
  va_list again;
  va_copy(again, args);
  int n = vsnprintf(text, sizeof text, format, args);
  if (n >= 0 && (size_t)n < sizeof text) {
    reporter->report(reporter->user, channel, text);
  } else if (n >= 0) {
    char *whole = (char *)malloc((size_t)n + 1);
    if (whole) {
      vsnprintf(whole, (size_t)n + 1, format, again);
      reporter->report(reporter->user, channel, whole);
      free(whole);
    } else {
      reporter->report(reporter->user, channel, text);
    }
  }
  va_end(again);
  va_end(args);
}
