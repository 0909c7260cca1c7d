// The timer table: which platform timer runs which command text.
#include <string.h>

#include "timer_table.h"

static void table_tick(void *user, uint32_t id) { on_timer((TimerTable *)user, id); }

void TimerTableInit(TimerTable *table, TimerService *service, TimerEvalFn eval, void *user) {
  memset(table->entries, 0, sizeof table->entries);
  table->service = service;
  table->eval = eval;
  table->eval_user = user;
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

static void free_entry(TimerEntry *entry) {
  entry->timer_id = 0;
  entry->command[0] = '\0';
}

int32_t TimerSet(TimerTable *table, int32_t period, const char *text) {
  int i = find_timer(table, 0);
  if (i < 0 || !table->service) return 0;
  // A negative period reaches the platform as a huge unsigned one, which
  // it holds to its longest period, as Win32 does.
  uint32_t id = table->service->start(table->service, (uint32_t)period);
  table->entries[i].timer_id = id;
  if (id == 0) return 0;
  timer_copy_text(table->entries[i].command, text);
  return (int32_t)id;
}

// Id 0 names no timer: it would only find a free entry.
static int find_running(const TimerTable *table, uint32_t id) {
  return id == 0 ? -1 : find_timer(table, id);
}

int32_t TimerSetCallBack(TimerTable *table, uint32_t id, const char *text) {
  int i = find_running(table, id);
  if (i < 0) return 0;
  timer_copy_text(table->entries[i].command, text);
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

void on_timer(TimerTable *table, uint32_t id) {
  int i = find_running(table, id);
  if (i < 0) return;
  // The text runs from a copy: it may stop its own timer or replace its own
  // text, and the table is done with the entry before it runs.
  char text[TIMER_TEXT_SIZE];
  memcpy(text, table->entries[i].command, sizeof text);
  if (text[0] != '\0' && table->eval) table->eval(table->eval_user, text);
}
