#pragma once
// The table of running timers behind mex_timer, and its three commands.
// Plain logic: the gateway turns host arguments into a TimerRequest, and the
// table reaches the host only through its TimerService and its evaluator.

#include <stddef.h>
#include <stdint.h>

#include "timer_service.h"

enum { TIMER_COUNT = 16 };
enum { TIMER_SET_TIMER = 1, TIMER_SET_CALLBACK = 2, TIMER_KILL_TIMER = 3, TIMER_WAIT = 4 };

// The most of an error's message that a tick keeps for its report.
enum { TIMER_MESSAGE_SIZE = 1024 };

typedef struct TimerEntry {
  uint32_t timer_id;  // 0 marks a free entry
  char *command;      // the text each tick evaluates, owned; NULL for none
  uint32_t serial;    // which text this is: every stored text has its own
  int failure_reported;  // the text's first failure has been reported
} TimerEntry;

// Evaluates a command text in the host: 0 when it ran; else nonzero, with
// the error's message in `message` (`size` bytes, zero-terminated, cut to
// fit).
typedef int (*TimerEvalFn)(void *user, const char *text, char *message, size_t size);
// Reports, on the thread the tick runs on, that the text of timer `id`
// failed with `message`: once per text, at its first failure.
typedef void (*TimerReportFn)(void *user, uint32_t id, const char *message);
// Where the texts are kept: malloc, unless a test makes it fail.
typedef void *(*TimerAllocFn)(size_t size);

typedef struct TimerTable {
  TimerEntry entries[TIMER_COUNT];
  TimerService *service;
  TimerEvalFn eval;
  TimerReportFn report;  // NULL: failures are not reported
  void *eval_user;       // for eval and report
  TimerAllocFn allocate;
  uint32_t last_serial;
} TimerTable;

// One call of the command, as plain values.
typedef struct TimerRequest {
  int code;          // command number, 0 for none
  int argc;          // arguments given, the command itself included
  double number;     // the second argument (period or id); NaN for no real number
  const char *text;  // the third argument, whole; NULL for none
} TimerRequest;

// Empties the table and takes the service's ticks. The table holds no text
// yet, so a table that was never used needs no cleanup.
void TimerTableInit(TimerTable *table, TimerService *service, TimerEvalFn eval,
                    TimerReportFn report, void *user);

// Carries out one call; its result (a timer id, 1, or 0).
int32_t TimerTableRun(TimerTable *table, const TimerRequest *request);

// 0 when the text cannot be stored (no memory): nothing is started.
int32_t TimerSet(TimerTable *table, int32_t period, const char *text);
// 0 when no timer has the id or the text cannot be stored; the timer then
// keeps its old text.
int32_t TimerSetCallBack(TimerTable *table, uint32_t id, const char *text);
int32_t TimerKill(TimerTable *table, uint32_t id);
// Stops every running timer and lets go of its text; 1 if there was any,
// else 0.
int32_t TimerKillAll(TimerTable *table);

// A tick of the timer with that id. The first failure of each text
// (the one SetTimer gave, then each that SetCallBack gives) is reported
// once the evaluation has ended; the timer goes on either way.
void on_timer(TimerTable *table, uint32_t id);

// Index of the first entry whose id equals value, or -1.
int find_timer(const TimerTable *table, uint32_t value);

// Command names: 1 "SetTimer", 2 "SetCallBack", 3 "KillTimer", 4 "Wait";
// every other code has the empty name, and every other text the code 0.
int command_code(const char *text);
const char *command_name(int code);
// The code of a command given by number: 1 to 3 as themselves, every
// other number (4 included: "Wait" is called by name only) 0.
int command_number(int32_t number);

// A host number as a command number, period or id: truncated toward zero,
// held to the 32-bit range, and 0 for not-a-number.
int32_t timer_truncate(double value);

// Whether a number can be a period: a finite one. Zero and negative
// periods are the platform's to hold to its range.
int timer_period_valid(double value);
