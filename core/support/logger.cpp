// The MessageLogger record: set-up, handler slots and dispatch.
#include "logger.h"

#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

int log_to_stderr(int /*level*/, const char *text, int /*user_data*/) {
  fputs(text, stderr);
  return 0;
}

// The slot table with its 8 empty slots, or none when memory ran out.
static LogHandlerSlot **create_slots(void) {
  LogHandlerSlot **slots = (LogHandlerSlot **)calloc(LOGGER_SLOTS, sizeof(LogHandlerSlot *));
  if (!slots) return NULL;
  for (int i = 0; i < LOGGER_SLOTS; i++) {
    slots[i] = (LogHandlerSlot *)calloc(1, sizeof(LogHandlerSlot));
    if (!slots[i]) {
      while (i-- > 0) free(slots[i]);
      free(slots);
      return NULL;
    }
  }
  return slots;
}

int logger_init(MessageLogger *logger) {
  logger->threshold = LOGGER_DEFAULT_THRESHOLD;
  logger->slots = create_slots();
  logger->slot_count = 0;
  logger->handlers_added = false;
  logger->fatal_hook = NULL;
  logger->default_handler_slot = -1;
  logger->log_file = NULL;
  logger->file_handler_slot = -1;
  logger->file_logging = 0;
  logger->in_fatal = 0;
  logger->lock = (pthread_mutex_t *)malloc(sizeof(pthread_mutex_t));
  if (logger->lock) pthread_mutex_init(logger->lock, NULL);
  return logger->slots && logger->lock ? 0 : -1;
}

void logger_destroy(MessageLogger *logger) {
  if (logger->file_handler_slot != -1) {
    logger_remove_handler(logger, logger->file_handler_slot);
    logger->file_handler_slot = -1;
    if (logger->log_file) {
      fclose(logger->log_file);
      logger->log_file = NULL;
    }
    logger->file_logging = 0;
  }
  if (logger->slots) {
    for (int i = 0; i < LOGGER_SLOTS; i++) free(logger->slots[i]);
    free(logger->slots);
    logger->slots = NULL;
  }
  if (logger->lock) {
    pthread_mutex_destroy(logger->lock);
    free(logger->lock);
    logger->lock = NULL;
  }
  logger->slot_count = 0;
  logger->handlers_added = false;
}

int logger_add_handler(MessageLogger *logger, int level, LogHandlerFn callback, int user_data) {
  if (!callback || !logger->slots) return -1;
  // The first handler anybody adds displaces the self-installed default.
  if (logger->default_handler_slot != -1) {
    logger_remove_handler(logger, logger->default_handler_slot);
    logger->default_handler_slot = -1;
  }
  int slot = -1;
  for (int i = 0; i < logger->slot_count; i++) {
    if (!logger->slots[i]->callback) {
      slot = i;
      break;
    }
  }
  if (slot < 0) {
    if (logger->slot_count >= LOGGER_SLOTS) return -1;
    slot = logger->slot_count++;
  }
  LogHandlerSlot *s = logger->slots[slot];
  s->level = level;
  s->callback = callback;
  s->user_data = user_data;
  logger->handlers_added = true;
  return slot;
}

int logger_remove_handler(MessageLogger *logger, int slot) {
  if (slot < 0 || slot >= logger->slot_count) return -1;
  LogHandlerSlot *s = logger->slots[slot];
  if (!s->callback) return -1;
  s->level = 0;
  s->callback = NULL;
  s->user_data = 0;
  if (slot == logger->slot_count - 1) {
    while (logger->slot_count > 0 && !logger->slots[logger->slot_count - 1]->callback) {
      logger->slot_count--;
    }
  }
  return 0;
}

int logger_threshold(const MessageLogger *logger) { return logger->threshold; }

void logger_set_threshold(MessageLogger *logger, int threshold) { logger->threshold = threshold; }

void logger_set_fatal_hook(MessageLogger *logger, LogFatalHook hook) { logger->fatal_hook = hook; }

// The logger whose handlers are being called on this thread. The file
// handler must write to the file of the logger it was added to, which need
// not be the calling thread's current logger, and a handler's user data
// word cannot carry a pointer.
static thread_local MessageLogger *dispatching_logger = NULL;

static int log_to_file(int /*level*/, const char *text, int /*user_data*/) {
  MessageLogger *logger = dispatching_logger;
  if (logger && logger->log_file) {
    fputs(text, logger->log_file);
    fflush(logger->log_file);
  }
  return 0;
}

int logger_open_file(MessageLogger *logger, const char *path, int level) {
  if (logger->file_handler_slot != -1) return -1;
  FILE *f = fopen(path, "a");
  if (!f) return -1;
  int slot = logger_add_handler(logger, level, log_to_file, 0);
  if (slot < 0) {
    fclose(f);
    return -1;
  }
  logger->log_file = f;
  logger->file_handler_slot = slot;
  logger->file_logging = 1;
  return 0;
}

// Runs with the logger's lock held.
static void logger_dispatch(MessageLogger *logger, int level, const char *text) {
  if (level <= logger->threshold) {
    if (!logger->handlers_added) {
      logger->default_handler_slot = logger_add_handler(logger, LOG_WARNING, log_to_stderr, 0);
    }
    // Saved and put back: a handler may log through another logger.
    MessageLogger *outer = dispatching_logger;
    dispatching_logger = logger;
    for (int i = 0; i < logger->slot_count; i++) {
      LogHandlerSlot *s = logger->slots[i];
      if (s->callback && level <= s->level) s->callback(level, text, s->user_data);
    }
    dispatching_logger = outer;
  }
  // A level-1 message tells of a failure that its caller reports as a
  // result; the process goes on. Only an owner who set a fatal hook asked
  // for the fatal state, in which later messages are dropped.
  if (level == LOG_FATAL && logger->fatal_hook) {
    __atomic_store_n(&logger->in_fatal, 1, __ATOMIC_RELEASE);
    logger->fatal_hook();
  }
}

static int logger_vlog(MessageLogger *logger, int level, const char *format, va_list args) {
  if (logger && level > logger->threshold) return 0;
  char text[LOGGER_TEXT_SIZE];
  vsnprintf(text, sizeof text, format, args);
  if (!logger) return -1;
  if (__atomic_load_n(&logger->in_fatal, __ATOMIC_ACQUIRE)) return 0;
  // A logger whose set-up ran out of memory has nowhere to deliver.
  if (!logger->lock || !logger->slots) return 0;
  pthread_mutex_lock(logger->lock);
  logger_dispatch(logger, level, text);
  pthread_mutex_unlock(logger->lock);
  return 0;
}

int logger_log(MessageLogger *logger, int level, const char *format, ...) {
  va_list args;
  va_start(args, format);
  int r = logger_vlog(logger, level, format, args);
  va_end(args);
  return r;
}

int log_message(int level, const char *format, ...) {
  va_list args;
  va_start(args, format);
  int r = logger_vlog(logger_current(), level, format, args);
  va_end(args);
  return r;
}
