#include "repair_log.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// The repairs of the data each begin a line with this; the lines that
// follow such a line, up to the next one, belong to the same repair.
static const char REPAIR_PREFIX[] = "Read Ascii";

void RepairLogInit(RepairLog *log) { memset(log, 0, sizeof *log); }

void RepairLogRelease(RepairLog *log) {
  for (int i = 0; i < log->count; i++) free(log->messages[i]);
  free(log->messages);
  free(log->open);
  RepairLogInit(log);
}

static void take(void *user, int channel, const char *text) { RepairLogTake((RepairLog *)user, channel, text); }

DataFileReporter RepairLogReporter(RepairLog *log) {
  DataFileReporter reporter;
  reporter.report = take;
  reporter.user = log;
  return reporter;
}

// Memory running out while collecting costs the message, never the read.
static void keep(RepairLog *log, char *text) {
  if (log->count >= log->capacity) {
    int capacity = log->capacity ? 2 * log->capacity : 16;
    if (capacity > REPAIR_LOG_KEEP + 1) capacity = REPAIR_LOG_KEEP + 1;
    char **grown = (char **)realloc(log->messages, (size_t)capacity * sizeof(char *));
    if (!grown) {
      free(text);
      return;
    }
    log->messages = grown;
    log->capacity = capacity;
  }
  log->messages[log->count++] = text;
}

static void close_open(RepairLog *log) {
  if (log->open) keep(log, log->open);
  log->open = NULL;
  log->open_length = 0;
  log->gathering = 0;
  log->mid_line = 0;
}

static void append(RepairLog *log, const char *text, size_t n) {
  if (!log->gathering) return;
  if (log->open_length + n > REPAIR_MESSAGE_MAX) n = REPAIR_MESSAGE_MAX - log->open_length;
  char *grown = (char *)realloc(log->open, log->open_length + n + 1);
  if (!grown) return;
  memcpy(grown + log->open_length, text, n);
  log->open_length += n;
  grown[log->open_length] = '\0';
  log->open = grown;
}

static void open_message(RepairLog *log, int channel) {
  close_open(log);
  log->total++;
  log->open_channel = channel;
  log->gathering = log->count < REPAIR_LOG_KEEP;
  if (log->gathering) {
    log->open = (char *)malloc(1);
    if (log->open) log->open[0] = '\0';
    log->gathering = log->open != NULL;
  }
}

// A new line of the reader: the start of a message, or one more line of
// the repair that is open. Each notice of the header is one line.
static void begin_line(RepairLog *log, int channel, const char *line, size_t n) {
  bool continues = log->total > 0 && channel == DATAFILE_STDERR && log->open_channel == DATAFILE_STDERR &&
                   strncmp(line, REPAIR_PREFIX, n < sizeof REPAIR_PREFIX - 1 ? n : sizeof REPAIR_PREFIX - 1) != 0;
  if (continues) {
    append(log, "\n", 1);
  } else {
    open_message(log, channel);
  }
}

void RepairLogTake(RepairLog *log, int channel, const char *text) {
  if (channel == DATAFILE_REFUSAL) {
    size_t used = strlen(log->refusal);
    snprintf(log->refusal + used, sizeof log->refusal - used, "%s", text);
    return;
  }
  while (*text) {
    const char *end = strchr(text, '\n');
    size_t n = end ? (size_t)(end - text) : strlen(text);
    if (!log->mid_line || log->open_channel != channel) begin_line(log, channel, text, n);
    append(log, text, n);
    log->mid_line = end == NULL;
    text += n + (end ? 1 : 0);
  }
}

void RepairLogFinish(RepairLog *log) {
  close_open(log);
  long long left = log->total - log->count;
  if (left <= 0) return;
  char text[96];
  snprintf(text, sizeof text, "(%lld more messages of the reader are not listed)", left);
  char *copy = strdup(text);
  if (copy) keep(log, copy);
}
