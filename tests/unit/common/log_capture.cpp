/*
 * Appends each message the global logger hands to keep() to one string for the whole program,
 * which takeLog() swaps out, leaving it empty for the next call.
 */
#include "log_capture.h"

#include <gtest/gtest.h>

#include "logger.h"

static std::string captured;

static int keep(int /*level*/, const char *text, int /*user_data*/) {
  captured += text;
  return 0;
}

std::string takeLog() {
  std::string out;
  out.swap(captured);
  return out;
}

namespace {
class LogCaptureEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { logger_add_handler(logger_global(), 15, keep, 0); }
};
const ::testing::Environment *const installed =
    ::testing::AddGlobalTestEnvironment(new LogCaptureEnvironment);
}  // namespace
