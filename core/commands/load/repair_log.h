#pragma once
// The reader's messages about one file, collected instead of printed: each
// repair of damaged data, each notice of the header and each text of what
// the data promised and did not give (DATAFILE_SHORTFALL) becomes one text,
// in the order the reader gave them, and the reason for a refused header
// is kept apart.
#include <stddef.h>

#include "datafile_report.h"

// A file can hold far more damage than anyone reads: the first messages
// are kept, the rest only counted.
enum { REPAIR_LOG_KEEP = 1000, REPAIR_MESSAGE_MAX = 4096, REPAIR_REFUSAL_SIZE = 256 };

typedef struct RepairLog {
  char **messages;  // owned texts, without a final newline
  int count;        // messages kept
  int capacity;
  long long total;  // messages met, kept or not
  char *open;       // the message being gathered, owned; none when there is none
  size_t open_length;
  int open_channel;
  int mid_line;                       // the open message's last line has not ended yet
  int gathering;                      // the open message is kept (its text is gathered)
  char refusal[REPAIR_REFUSAL_SIZE];  // why the header was refused; empty when it was not
} RepairLog;

void RepairLogInit(RepairLog *log);
void RepairLogRelease(RepairLog *log);
// The reporter that hands the reader's texts to the log.
DataFileReporter RepairLogReporter(RepairLog *log);
// Takes one text of the reader (datafile_report.h).
void RepairLogTake(RepairLog *log, int channel, const char *text);
// Ends the last message; when messages were only counted, a last text
// says how many.
void RepairLogFinish(RepairLog *log);
