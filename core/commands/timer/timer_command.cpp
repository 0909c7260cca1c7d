// The command names of mex_timer and the rules of its calls.
#include <math.h>
#include <stdint.h>
#include <string.h>

#include "timer_table.h"

static const char *const command_names[] = {"", "SetTimer", "SetCallBack", "KillTimer", "Wait"};
enum { NAME_COUNT = sizeof command_names / sizeof command_names[0] };

int command_code(const char *text) {
  for (int n = 0; n < NAME_COUNT; n++)
    if (strcmp(text, command_names[n]) == 0) return n;
  return 0;
}

const char *command_name(int code) {
  return code > 0 && code < NAME_COUNT ? command_names[code] : command_names[0];
}

// "Wait" came after the numbers: it has none, so that a number that always
// did nothing still does nothing.
int command_number(int32_t number) {
  return number >= TIMER_SET_TIMER && number <= TIMER_KILL_TIMER ? number : 0;
}

int32_t timer_truncate(double value) {
  if (isnan(value)) return 0;
  if (value >= (double)INT32_MAX) return INT32_MAX;
  if (value <= (double)INT32_MIN) return INT32_MIN;
  return (int32_t)value;
}

int timer_period_valid(double value) { return isfinite(value); }

int32_t TimerTableRun(TimerTable *table, const TimerRequest *request) {
  switch (request->code) {
    case TIMER_SET_TIMER:
      // A period that is no number would reach the platform as some
      // arbitrary one (NaN as 0, the fastest rate): refused instead.
      if (request->argc != 3 || !timer_period_valid(request->number)) return 0;
      return TimerSet(table, timer_truncate(request->number), request->text);
    case TIMER_SET_CALLBACK:
      if (request->argc != 3) return 0;
      return TimerSetCallBack(table, (uint32_t)timer_truncate(request->number), request->text);
    case TIMER_KILL_TIMER:
      if (request->argc >= 2) return TimerKill(table, (uint32_t)timer_truncate(request->number));
      return TimerKillAll(table);
    default:
      return 0;
  }
}
