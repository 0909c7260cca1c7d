#pragma once
// Collects every logged text while it exists (one per test).
#include <string>

#include "logger.h"

class LogCapture {
 public:
  LogCapture() {
    text().clear();
    slot_ = logger_add_handler(logger_current(), 15, Collect, 0);
  }
  ~LogCapture() { logger_remove_handler(logger_current(), slot_); }
  static std::string &text() {
    static std::string collected;
    return collected;
  }

 private:
  static int Collect(int, const char *message, int) {
    text() += message;
    return 0;
  }
  int slot_;
};
