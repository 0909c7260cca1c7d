#pragma once
// The periodic timers of a back end that has no timers of its own: ids,
// periods and when each is next due, on a monotonic clock in microseconds
// that the caller reads.

#include <stdint.h>

enum { TIMER_SCHEDULE_SIZE = 32 };

// The period range of the Win32 timers, which the other back ends follow.
#define TIMER_PERIOD_MIN_MS 10u
#define TIMER_PERIOD_MAX_MS 0x7FFFFFFFu
// Ids stay below 2^31 so that they survive a trip through a signed 32-bit
// result.
#define TIMER_ID_MAX 0x7FFFFFFFu

typedef struct ScheduledTimer {
  uint32_t id;        // 0 marks a free slot
  int64_t period_us;
  int64_t due_us;
} ScheduledTimer;

typedef struct TimerSchedule {
  ScheduledTimer timers[TIMER_SCHEDULE_SIZE];
  uint32_t last_id;
  int count;
} TimerSchedule;

void TimerScheduleClear(TimerSchedule *schedule);

// A new timer, first due one period after now; its id, never 0, or 0 when
// the schedule is full.
uint32_t TimerScheduleAdd(TimerSchedule *schedule, uint32_t period_ms, int64_t now_us);

// 1 when the timer was removed, 0 when none has that id.
int TimerScheduleRemove(TimerSchedule *schedule, uint32_t id);

// The id of the timer that has been due longest at now, or 0; the timer is
// moved on to its next period, so one call of this per due timer empties
// the list for that now. Periods that passed unseen are dropped, not made
// up in a burst.
uint32_t TimerScheduleTakeDue(TimerSchedule *schedule, int64_t now_us);

// Microseconds from now until the next timer is due (0 when one is due
// already), or -1 when there is no timer.
int64_t TimerScheduleWait(const TimerSchedule *schedule, int64_t now_us);
