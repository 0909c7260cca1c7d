// The module's global logger and its thread-specific key. Each module that
// links the logger has its own pair: set up when the module is loaded and
// torn down when it is unloaded (static objects of a shared module live
// exactly that long).
#include "logger.h"

#include <stdlib.h>

namespace {

struct LoggerThreadKey {
  pthread_mutex_t lock;
  pthread_key_t key;
  bool key_valid;
  MessageLogger *global;
};

MessageLogger global_logger_record;
MessageLogger *global_logger = NULL;
LoggerThreadKey *thread_key = NULL;

void thread_logger_teardown(void *value) {
  if (!value) return;
  MessageLogger *logger = (MessageLogger *)value;
  logger_destroy(logger);
  free(logger);
}

void thread_key_create(void) {
  LoggerThreadKey *holder = (LoggerThreadKey *)malloc(sizeof(LoggerThreadKey));
  if (!holder) return;
  holder->key_valid = false;
  pthread_mutex_init(&holder->lock, NULL);
  pthread_mutex_lock(&holder->lock);
  if (!holder->key_valid) {
    if (pthread_key_create(&holder->key, thread_logger_teardown) == 0) holder->key_valid = true;
  }
  pthread_mutex_unlock(&holder->lock);
  holder->global = global_logger;
  thread_key = holder;
}

void thread_key_destroy(void) {
  LoggerThreadKey *holder = thread_key;
  if (!holder) return;
  thread_key = NULL;
  pthread_mutex_lock(&holder->lock);
  if (holder->key_valid) pthread_key_delete(holder->key);
  holder->key_valid = false;
  pthread_mutex_unlock(&holder->lock);
  pthread_mutex_destroy(&holder->lock);
  free(holder);
}

// Definition order is construction order; destruction runs in reverse, so
// the key goes first and the global logger last.
struct GlobalLoggerLifetime {
  GlobalLoggerLifetime() {
    logger_init(&global_logger_record);
    global_logger = &global_logger_record;
  }
  ~GlobalLoggerLifetime() {
    global_logger = NULL;
    logger_destroy(&global_logger_record);
  }
} global_logger_lifetime;

struct ThreadKeyLifetime {
  ThreadKeyLifetime() { thread_key_create(); }
  ~ThreadKeyLifetime() { thread_key_destroy(); }
} thread_key_lifetime;

}  // namespace

MessageLogger *logger_global(void) { return global_logger; }

MessageLogger *logger_current(void) {
  LoggerThreadKey *holder = thread_key;
  if (!holder) return global_logger;
  void *value = NULL;
  pthread_mutex_lock(&holder->lock);
  if (holder->key_valid) value = pthread_getspecific(holder->key);
  pthread_mutex_unlock(&holder->lock);
  return value ? (MessageLogger *)value : global_logger;
}

int logger_set_thread_logger(MessageLogger *logger) {
  LoggerThreadKey *holder = thread_key;
  if (!holder) return -1;
  int r = -1;
  pthread_mutex_lock(&holder->lock);
  if (holder->key_valid && pthread_setspecific(holder->key, logger) == 0) r = 0;
  pthread_mutex_unlock(&holder->lock);
  return r;
}
