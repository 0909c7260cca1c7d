// Ids, periods and due times of scheduled periodic timers.
#include <string.h>

#include "timer_schedule.h"

void TimerScheduleClear(TimerSchedule *schedule) { memset(schedule, 0, sizeof *schedule); }

static ScheduledTimer *find_slot(TimerSchedule *schedule, uint32_t id) {
  for (int i = 0; i < TIMER_SCHEDULE_SIZE; i++)
    if (schedule->timers[i].id == id) return &schedule->timers[i];
  return 0;
}

// After the last id they start again at 1, skipping ids in use, so that
// an id is not given out again soon after its timer stopped.
static uint32_t next_id(TimerSchedule *schedule) {
  uint32_t id = schedule->last_id;
  do {
    id = id >= TIMER_ID_MAX ? 1 : id + 1;
  } while (find_slot(schedule, id));
  schedule->last_id = id;
  return id;
}

uint32_t TimerScheduleAdd(TimerSchedule *schedule, uint32_t period_ms, int64_t now_us) {
  ScheduledTimer *slot = find_slot(schedule, 0);
  if (!slot) return 0;
  if (period_ms < TIMER_PERIOD_MIN_MS) period_ms = TIMER_PERIOD_MIN_MS;
  if (period_ms > TIMER_PERIOD_MAX_MS) period_ms = TIMER_PERIOD_MAX_MS;
  slot->id = next_id(schedule);
  slot->period_us = (int64_t)period_ms * 1000;
  slot->due_us = now_us + slot->period_us;
  schedule->count++;
  return slot->id;
}

int TimerScheduleRemove(TimerSchedule *schedule, uint32_t id) {
  ScheduledTimer *slot = id ? find_slot(schedule, id) : 0;
  if (!slot) return 0;
  memset(slot, 0, sizeof *slot);
  schedule->count--;
  return 1;
}

uint32_t TimerScheduleTakeDue(TimerSchedule *schedule, int64_t now_us) {
  ScheduledTimer *due = 0;
  for (int i = 0; i < TIMER_SCHEDULE_SIZE; i++) {
    ScheduledTimer *t = &schedule->timers[i];
    if (t->id && t->due_us <= now_us && (!due || t->due_us < due->due_us)) due = t;
  }
  if (!due) return 0;
  // Keeping to the period's own grid avoids drift; after a long stall the
  // grid restarts from now.
  due->due_us += due->period_us;
  if (due->due_us <= now_us) due->due_us = now_us + due->period_us;
  return due->id;
}

int64_t TimerScheduleWait(const TimerSchedule *schedule, int64_t now_us) {
  int64_t wait = -1;
  for (int i = 0; i < TIMER_SCHEDULE_SIZE; i++) {
    const ScheduledTimer *t = &schedule->timers[i];
    if (!t->id) continue;
    int64_t w = t->due_us > now_us ? t->due_us - now_us : 0;
    if (wait < 0 || w < wait) wait = w;
  }
  return wait;
}
