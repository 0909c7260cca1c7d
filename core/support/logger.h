#pragma once
// Message logger: every library module reports through log_message() with a
// level; the logger filters by level, formats once and hands the text to up
// to eight handlers. Level 1 is fatal and ends the process.

#include <pthread.h>
#include <stdio.h>

enum {
  LOG_FATAL = 1,
  LOG_ERROR = 2,
  LOG_WARNING = 3,
  LOG_NOTICE = 5,
  LOG_TRACE = 13
};

enum { LOGGER_SLOTS = 8, LOGGER_DEFAULT_THRESHOLD = 15, LOGGER_TEXT_SIZE = 4096 };

typedef int (*LogHandlerFn)(int level, const char *text, int user_data);
typedef void (*LogFatalHook)(void);

typedef struct LogHandlerSlot {
  int level;            // highest message level this handler receives
  LogHandlerFn callback; // none marks a free slot
  int user_data;
} LogHandlerSlot;

typedef struct MessageLogger {
  int threshold;
  LogHandlerSlot **slots;
  int slot_count;
  bool handlers_added;
  LogFatalHook fatal_hook;  // when set, a level-1 message calls it and enters the fatal state
  int default_handler_slot;
  FILE *log_file;
  int file_handler_slot;
  int file_logging;
  int in_fatal;           // read without the lock; only ever goes 0 -> 1
  pthread_mutex_t *lock;
} MessageLogger;

// Formats and dispatches through the calling thread's logger.
// 0 when discarded, dropped or dispatched; -1 when no logger is available.
int log_message(int level, const char *format, ...)
    __attribute__((format(printf, 2, 3)));

// The same on a given logger (none gives -1 after formatting).
int logger_log(MessageLogger *logger, int level, const char *format, ...)
    __attribute__((format(printf, 3, 4)));

MessageLogger *logger_current(void);
MessageLogger *logger_global(void);

// 0, or -1 when memory ran out: such a logger drops every message.
int logger_init(MessageLogger *logger);
void logger_destroy(MessageLogger *logger);

int logger_add_handler(MessageLogger *logger, int level, LogHandlerFn callback, int user_data);
int logger_remove_handler(MessageLogger *logger, int slot);

int logger_threshold(const MessageLogger *logger);
void logger_set_threshold(MessageLogger *logger, int threshold);
void logger_set_fatal_hook(MessageLogger *logger, LogFatalHook hook);

// Opens `path` for appending and adds a handler of `level` writing to it.
// 0 on success, -1 when the file cannot be opened or no slot is free.
int logger_open_file(MessageLogger *logger, const char *path, int level);

// Gives the calling thread a logger of its own (allocated with malloc and
// set up with logger_init); the thread's end tears it down and frees it.
// 0 on success, -1 without a thread key.
int logger_set_thread_logger(MessageLogger *logger);

// The default handler: writes the text unchanged to the standard error stream.
int log_to_stderr(int level, const char *text, int user_data);
