// The timer table: which platform timer runs which command text.
#include <stdlib.h>
#include <string.h>

#include "timer_table.h"

// Texts up to this length run from the stack; longer ones from a copy on
// the heap.
enum { TICK_TEXT_ON_STACK = 256 };

static void table_tick(void *user, uint32_t id) { on_timer((TimerTable *)user, id); }

void TimerTableInit(TimerTable *table, TimerService *service, TimerEvalFn eval,
                    TimerReportFn report, void *user) {
  memset(table->entries, 0, sizeof table->entries);
  table->service = service;
  table->eval = eval;
  table->report = report;
  table->eval_user = user;
  table->allocate = malloc;
  table->last_serial = 0;
  if (service) {
    service->tick = table_tick;
    service->tick_user = table;
  }
}

int find_timer(const TimerTable *table, uint32_t value) {
  for (int i = 0; i < TIMER_COUNT; i++)
    if (table->entries[i].timer_id == value) return i;
  return -1;
}

// A copy of the text in *copy (NULL for an empty text or none); 0 when
// there is no memory for it. A text is never cut: the part of a text that
// fits is some other command.
static int copy_text(TimerTable *table, const char *text, char **copy) {
  *copy = NULL;
  size_t n = text ? strlen(text) : 0;
  if (n == 0) return 1;
  *copy = (char *)table->allocate(n + 1);
  if (!*copy) return 0;
  memcpy(*copy, text, n + 1);
  return 1;
}

static void free_entry(TimerEntry *entry) {
  entry->timer_id = 0;
  free(entry->command);
  entry->command = NULL;
  entry->serial = 0;
  entry->failure_reported = 0;
}

// The entry's text from now on: a new one, whose first failure is
// reported even when the text it replaces had failed.
static void store_text(TimerTable *table, TimerEntry *entry, char *command) {
  free(entry->command);
  entry->command = command;
  entry->serial = ++table->last_serial;
  entry->failure_reported = 0;
}

int32_t TimerSet(TimerTable *table, int32_t period, const char *text) {
  int i = find_timer(table, 0);
  if (i < 0 || !table->service) return 0;
  // The text is stored first: a timer must not run without it.
  char *command;
  if (!copy_text(table, text, &command)) return 0;
  // A negative period reaches the platform as a huge unsigned one, which
  // it holds to its longest period, as Win32 does.
  uint32_t id = table->service->start(table->service, (uint32_t)period);
  if (id == 0) {
    free(command);
    return 0;
  }
  table->entries[i].timer_id = id;
  store_text(table, &table->entries[i], command);
  return (int32_t)id;
}

// Id 0 names no timer: it would only find a free entry.
static int find_running(const TimerTable *table, uint32_t id) {
  return id == 0 ? -1 : find_timer(table, id);
}

int32_t TimerSetCallBack(TimerTable *table, uint32_t id, const char *text) {
  int i = find_running(table, id);
  if (i < 0) return 0;
  char *command;
  if (!copy_text(table, text, &command)) return 0;
  store_text(table, &table->entries[i], command);
  return (int32_t)id;
}

int32_t TimerKill(TimerTable *table, uint32_t id) {
  int i = find_running(table, id);
  if (i < 0) return 0;
  // The entry is free even if the platform reports a failure: a timer it
  // cannot stop must still find no text to run.
  free_entry(&table->entries[i]);
  return table->service->stop(table->service, id);
}

int32_t TimerKillAll(TimerTable *table) {
  int32_t r = 0;
  for (int i = 0; i < TIMER_COUNT; i++) {
    TimerEntry *entry = &table->entries[i];
    if (entry->timer_id == 0) continue;
    table->service->stop(table->service, entry->timer_id);
    free_entry(entry);
    r = 1;
  }
  return r;
}

// A tick's own copy of its text, released however the evaluation ends
// (Octave's interrupt and exit requests unwind through it).
struct TickText {
  char local[TICK_TEXT_ON_STACK];
  char *text = NULL;
  ~TickText() {
    if (text != local) free(text);
  }
};

// A failure of the text numbered `serial`, which was `reported` already
// when it began. The text may have stopped its own timer or replaced its
// own text while it ran: no entry then remembers the report, and none is
// needed, since that text runs no more.
static void report_failure(TimerTable *table, uint32_t id, uint32_t serial, int reported,
                           const char *message) {
  int i = find_running(table, id);
  TimerEntry *entry = i >= 0 && table->entries[i].serial == serial ? &table->entries[i] : NULL;
  if (entry) reported = entry->failure_reported;
  if (reported || !table->report) return;
  // Marked before the report: a host may turn the report into an error
  // that unwinds from it.
  if (entry) entry->failure_reported = 1;
  table->report(table->eval_user, id, message);
}

void on_timer(TimerTable *table, uint32_t id) {
  int i = find_running(table, id);
  if (i < 0 || !table->entries[i].command || !table->eval) return;
  // The text runs from a copy: it may stop its own timer or replace its own
  // text, and the table is done with the entry before it runs. A tick that
  // finds no memory for its copy is skipped; the timer goes on.
  const TimerEntry *entry = &table->entries[i];
  size_t n = strlen(entry->command) + 1;
  TickText copy;
  copy.text = n <= sizeof copy.local ? copy.local : (char *)table->allocate(n);
  if (!copy.text) return;
  memcpy(copy.text, entry->command, n);
  uint32_t serial = entry->serial;
  int reported = entry->failure_reported;
  char message[TIMER_MESSAGE_SIZE] = "";
  if (table->eval(table->eval_user, copy.text, message, sizeof message) == 0) return;
  message[sizeof message - 1] = '\0';
  report_failure(table, id, serial, reported, message);
}
