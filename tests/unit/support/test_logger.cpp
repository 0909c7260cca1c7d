// MessageLogger: level filtering, handler slots, the self-installed default
// handler, fatal messages, the per-thread logger and the log file handler.
#include <gtest/gtest.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "logger.h"

namespace {

// Checks a logger that drops messages above a threshold and offers the rest to numbered handler
// slots, each with its own level. Lower numbers are more urgent: a message passes when its level
// is at or below the limit, first the logger's and then the handler's. Most tests install a
// handler that appends to one shared list, then compare the list with what was logged. The rest
// cover standard error, log files and the choice between a thread's own logger and the global one.
struct Delivery {
  int level;
  std::string text;
  int user_data;
};

// Handlers run on the thread that logs; the tests read this only after
// that thread is done.
std::vector<Delivery> deliveries;

// The text is copied into a string, so the record does not depend on the logger's buffer after the
// call.
int record_handler(int level, const char *text, int user_data) {
  deliveries.push_back({level, text, user_data});
  return 0;
}

// The number given when a handler was added serves as its tag, so this list shows which handlers
// were reached and in what order.
std::vector<int> delivered_user_data() {
  std::vector<int> tags;
  for (const Delivery &d : deliveries) tags.push_back(d.user_data);
  return tags;
}

int fatal_hook_calls = 0;
// Unlike a hook that ends the process, this one returns, which lets a test look at the logger
// afterwards.
void count_fatal_hook(void) { fatal_hook_calls++; }

class LoggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    logger_init(&logger);
    deliveries.clear();
    fatal_hook_calls = 0;
  }
  // Also runs after tests that destroyed the logger themselves, so those must initialise it again
  // first.
  void TearDown() override { logger_destroy(&logger); }

  MessageLogger logger;
};

TEST_F(LoggerTest, MessageAboveThresholdIsNeverFormatted) {
  // Formatting this argument would read address 1 and kill the child.
  EXPECT_EXIT(
      {
        logger_add_handler(&logger, 100, record_handler, 0);
        int r = logger_log(&logger, 16, "%s", (const char *)(uintptr_t)1);
        exit(r == 0 && deliveries.empty() ? 0 : 2);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(LoggerTest, ThresholdDecidesWhatIsOffered) {
  struct Case {
    int threshold;
    int level;
    bool offered;
  } cases[] = {
      {LOGGER_DEFAULT_THRESHOLD, 15, true}, {LOGGER_DEFAULT_THRESHOLD, 16, false},
      {5, 5, true},                         {5, 6, false},
      {0, 1, false},                        {-3, -3, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("threshold " + std::to_string(c.threshold) + ", level " + std::to_string(c.level));
    MessageLogger l;
    logger_init(&l);
    deliveries.clear();
    logger_set_threshold(&l, c.threshold);
    EXPECT_EQ(logger_threshold(&l), c.threshold);
    // Level 100 is above every level in the table, so a missing delivery can only be the
    // threshold's doing.
    int slot = logger_add_handler(&l, 100, record_handler, 42);
    ASSERT_EQ(slot, 0);
    EXPECT_EQ(logger_log(&l, c.level, "value %d\n", 7), 0);
    if (c.offered) {
      ASSERT_EQ(deliveries.size(), 1u);
      EXPECT_EQ(deliveries[0].level, c.level);
      EXPECT_EQ(deliveries[0].text, "value 7\n");
      EXPECT_EQ(deliveries[0].user_data, 42);
    } else {
      EXPECT_TRUE(deliveries.empty());
    }
    logger_destroy(&l);
  }
}

TEST_F(LoggerTest, DiscardedMessageInstallsNoDefaultHandler) {
  EXPECT_EQ(logger_log(&logger, 16, "dropped\n"), 0);
  EXPECT_FALSE(logger.handlers_added);
  EXPECT_EQ(logger.slot_count, 0);
  EXPECT_EQ(logger.default_handler_slot, -1);
}

TEST_F(LoggerTest, DefaultHandlerInstallsItselfOnFirstPassingMessage) {
  testing::internal::CaptureStderr();
  // Level 4 passes the threshold and so installs the default handler, but that handler stops at
  // LOG_WARNING and prints nothing.
  EXPECT_EQ(logger_log(&logger, 4, "quiet %d\n", 4), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(logger.handlers_added);
  EXPECT_EQ(logger.default_handler_slot, 0);
  EXPECT_EQ(logger.slot_count, 1);
  EXPECT_EQ(logger.slots[0]->callback, &log_to_stderr);
  EXPECT_EQ(logger.slots[0]->level, LOG_WARNING);

  testing::internal::CaptureStderr();
  EXPECT_EQ(logger_log(&logger, 3, "loud %s", "and unchanged"), 0);
  EXPECT_EQ(logger_log(&logger, 2, "second\n"), 0);
  // The first text had no line end and none is added, so the second follows it directly.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "loud and unchangedsecond\n");
  EXPECT_EQ(logger.slot_count, 1);
}

TEST_F(LoggerTest, FirstAddedHandlerDisplacesDefaultForGood) {
  logger_log(&logger, 4, "installs the default\n");
  ASSERT_EQ(logger.default_handler_slot, 0);

  // The new handler gets slot 0 because the default one is taken out first.
  EXPECT_EQ(logger_add_handler(&logger, 5, record_handler, 1), 0);
  EXPECT_EQ(logger.default_handler_slot, -1);
  EXPECT_EQ(logger.slots[0]->callback, &record_handler);

  testing::internal::CaptureStderr();
  logger_log(&logger, 2, "to the handler\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_EQ(deliveries.size(), 1u);
  EXPECT_EQ(deliveries[0].text, "to the handler\n");

  EXPECT_EQ(logger_remove_handler(&logger, 0), 0);
  EXPECT_EQ(logger.slot_count, 0);
  testing::internal::CaptureStderr();
  // The default handler does not come back once a handler has been added, even with every slot
  // empty: the message is accepted and goes nowhere.
  EXPECT_EQ(logger_log(&logger, 2, "to nobody\n"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(deliveries.size(), 1u);
  EXPECT_EQ(logger.slot_count, 0);
  EXPECT_EQ(logger.default_handler_slot, -1);
}

TEST_F(LoggerTest, EightSlotsThenRefusalThenReuse) {
  for (int i = 0; i < LOGGER_SLOTS; i++) EXPECT_EQ(logger_add_handler(&logger, 5, record_handler, i), i);
  EXPECT_EQ(logger_add_handler(&logger, 5, record_handler, 8), -1);
  EXPECT_EQ(logger.slot_count, 8);

  EXPECT_EQ(logger_remove_handler(&logger, 3), 0);
  // The freed slot 3 is used again, and handlers run in slot order, so 33 is reached between 2 and
  // 4.
  EXPECT_EQ(logger_add_handler(&logger, 5, record_handler, 33), 3);

  logger_log(&logger, 5, "all\n");
  EXPECT_EQ(delivered_user_data(), (std::vector<int>{0, 1, 2, 33, 4, 5, 6, 7}));
}

TEST_F(LoggerTest, RefusedAddsAndRemovesChangeNothing) {
  EXPECT_EQ(logger_add_handler(&logger, 5, NULL, 0), -1);
  EXPECT_FALSE(logger.handlers_added);
  ASSERT_EQ(logger_add_handler(&logger, 5, record_handler, 0), 0);
  ASSERT_EQ(logger_add_handler(&logger, 5, record_handler, 1), 1);
  ASSERT_EQ(logger_remove_handler(&logger, 0), 0);
  // Below the range, just freed, never filled, and one past the last slot. The count stays 2
  // because slot 1 is still in use.
  for (int slot : {-1, 0, 2, 8}) {
    SCOPED_TRACE("slot " + std::to_string(slot));
    EXPECT_EQ(logger_remove_handler(&logger, slot), -1);
    EXPECT_EQ(logger.slot_count, 2);
  }
}

TEST_F(LoggerTest, SlotCountAfterRemovals) {
  struct Case {
    int occupied;
    std::vector<int> removals;
    int slot_count;
  } cases[] = {
      {8, {5, 6, 7}, 5},  // shrinks past the free slots down to slot 4
      {5, {2}, 5},        // a hole below the top leaves the count alone
      {8, {7}, 7},
      {3, {1, 0, 2}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("occupied " + std::to_string(c.occupied));
    MessageLogger l;
    logger_init(&l);
    for (int i = 0; i < c.occupied; i++) ASSERT_EQ(logger_add_handler(&l, 5, record_handler, i), i);
    for (int slot : c.removals) EXPECT_EQ(logger_remove_handler(&l, slot), 0);
    EXPECT_EQ(l.slot_count, c.slot_count);
    logger_destroy(&l);
  }
}

TEST_F(LoggerTest, HandlerLevelsAndNonFatalLevelsAtOrBelowZero) {
  ASSERT_EQ(logger_add_handler(&logger, -3, record_handler, 0), 0);
  ASSERT_EQ(logger_add_handler(&logger, 0, record_handler, 1), 1);
  ASSERT_EQ(logger_add_handler(&logger, 5, record_handler, 2), 2);
  struct Case {
    int level;
    std::vector<int> reached;
  } cases[] = {
      {-5, {0, 1, 2}}, {-3, {0, 1, 2}}, {-2, {1, 2}}, {0, {1, 2}},
      {3, {2}},        {5, {2}},        {6, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    deliveries.clear();
    EXPECT_EQ(logger_log(&logger, c.level, "m\n"), 0);
    EXPECT_EQ(delivered_user_data(), c.reached);
    for (const Delivery &d : deliveries) EXPECT_EQ(d.level, c.level);
    // Only level 1 is fatal; levels at or below zero are more urgent by number but must not mark
    // the logger.
    EXPECT_EQ(logger.in_fatal, 0);
  }
}

// A level-1 message tells of a failure that its caller hands up as a
// result: it reaches its handlers like any other, and the process and the
// logger go on.
TEST_F(LoggerTest, FatalMessageReachesHandlersAndTheProcessGoesOn) {
  ASSERT_EQ(logger_add_handler(&logger, LOG_FATAL, record_handler, 3), 0);
  // No hook is set, so the mark is clear again after the call and the second fatal message is
  // delivered as well.
  EXPECT_EQ(logger_log(&logger, LOG_FATAL, "fatal: %s\n", "out of memory"), 0);
  ASSERT_EQ(deliveries.size(), 1u);
  EXPECT_EQ(deliveries[0].text, "fatal: out of memory\n");
  EXPECT_EQ(logger.in_fatal, 0);
  EXPECT_EQ(logger_log(&logger, LOG_FATAL, "again\n"), 0);
  EXPECT_EQ(deliveries.size(), 2u);
}

TEST_F(LoggerTest, FatalMessageWithoutHandlersGoesToStandardError) {
  testing::internal::CaptureStderr();
  // The first message installs the default handler, fatal or not, and the second finds it still in
  // place.
  EXPECT_EQ(logger_log(&logger, LOG_FATAL, "fatal\n"), 0);
  EXPECT_EQ(logger_log(&logger, LOG_WARNING, "later\n"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "fatal\nlater\n");
}

TEST_F(LoggerTest, FatalHookRunsAndLaterMessagesAreDropped) {
  ASSERT_EQ(logger_add_handler(&logger, 5, record_handler, 0), 0);
  logger_set_fatal_hook(&logger, count_fatal_hook);

  EXPECT_EQ(logger_log(&logger, LOG_FATAL, "boom\n"), 0);
  EXPECT_EQ(fatal_hook_calls, 1);
  ASSERT_EQ(deliveries.size(), 1u);
  EXPECT_EQ(deliveries[0].text, "boom\n");
  // With a hook set, the mark stays after the hook returns. Later messages still give 0 but reach
  // no handler, and the hook does not run a second time.
  EXPECT_EQ(logger.in_fatal, 1);

  EXPECT_EQ(logger_log(&logger, LOG_ERROR, "later\n"), 0);
  EXPECT_EQ(logger_log(&logger, LOG_FATAL, "again\n"), 0);
  EXPECT_EQ(deliveries.size(), 1u);
  EXPECT_EQ(fatal_hook_calls, 1);
}

TEST_F(LoggerTest, FatalAboveThresholdIsDiscarded) {
  // The threshold is tested before anything fatal happens: level 1 is above 0, so the message is
  // dropped like any other.
  logger_set_threshold(&logger, 0);
  EXPECT_EQ(logger_log(&logger, LOG_FATAL, "ignored\n"), 0);
  EXPECT_EQ(logger.in_fatal, 0);
}

TEST_F(LoggerTest, LongTextIsCutTo4095Characters) {
  ASSERT_EQ(logger_add_handler(&logger, 5, record_handler, 0), 0);
  // The lengths sit around the limit: 4095 characters and a zero fill the buffer, so 4095 is the
  // longest text kept whole and 4096 loses one character.
  for (size_t n : {4094u, 4095u, 4096u, 10000u}) {
    SCOPED_TRACE("length " + std::to_string(n));
    deliveries.clear();
    std::string text(n, 'x');
    // Letters at every 97th place make a shifted or repeated part show up, which a run of equal
    // characters would hide.
    for (size_t i = 0; i < n; i += 97) text[i] = (char)('a' + i % 26);
    logger_log(&logger, 5, "%s", text.c_str());
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0].text, text.substr(0, LOGGER_TEXT_SIZE - 1));
  }
}

TEST(LoggerNone, NoLoggerGivesMinusOneAndNeverEnds) {
  EXPECT_EQ(logger_log(NULL, LOG_ERROR, "nowhere %d\n", 1), -1);
  EXPECT_EQ(logger_log(NULL, LOG_FATAL, "nowhere\n"), -1);
}

TEST(LoggerGlobal, LogMessageGoesThroughTheGlobalLogger) {
  deliveries.clear();
  MessageLogger *global = logger_global();
  ASSERT_NE(global, nullptr);
  EXPECT_EQ(logger_current(), global);
  // The global logger outlives the test and may already hold handlers, so the slot is not assumed
  // to be 0, and the handler is removed at the end.
  int slot = logger_add_handler(global, 15, record_handler, 9);
  ASSERT_GE(slot, 0);

  EXPECT_EQ(log_message(LOG_TRACE, "HDRTRACE: read %5d bytes: %s\n", 12, "abc"), 0);
  EXPECT_EQ(log_message(16, "not formatted\n"), 0);

  ASSERT_EQ(deliveries.size(), 1u);
  EXPECT_EQ(deliveries[0].level, LOG_TRACE);
  // "%5d" pads 12 to five places, which with the blank before it makes four blanks.
  EXPECT_EQ(deliveries[0].text, "HDRTRACE: read    12 bytes: abc\n");
  EXPECT_EQ(deliveries[0].user_data, 9);
  EXPECT_EQ(logger_remove_handler(global, slot), 0);
}

TEST(LoggerThread, ThreadLoggerServesOnlyItsThread) {
  deliveries.clear();
  MessageLogger *global = logger_global();
  int global_slot = logger_add_handler(global, 15, record_handler, 1);
  ASSERT_GE(global_slot, 0);

  std::thread own([global] {
    // Torn down and freed by the thread library when this thread ends.
    MessageLogger *mine = (MessageLogger *)malloc(sizeof(MessageLogger));
    logger_init(mine);
    logger_add_handler(mine, 15, record_handler, 2);
    // Adding handlers to the thread's logger does not yet select it: until the next call this
    // thread still logs to the global one.
    EXPECT_EQ(logger_current(), global);
    EXPECT_EQ(logger_set_thread_logger(mine), 0);
    EXPECT_EQ(logger_current(), mine);
    EXPECT_EQ(logger_global(), global);
    log_message(LOG_NOTICE, "from the thread\n");
    logger_log(logger_global(), LOG_NOTICE, "to the global\n");
  });
  // Joining before the next thread starts fixes the order of the deliveries and keeps the unlocked
  // list to one thread at a time.
  own.join();

  // A thread that sets no logger of its own uses the global one; nothing carries over from the
  // thread that ended.
  std::thread plain([global] {
    EXPECT_EQ(logger_current(), global);
    log_message(LOG_NOTICE, "from a plain thread\n");
  });
  plain.join();
  EXPECT_EQ(logger_current(), global);

  ASSERT_EQ(deliveries.size(), 3u);
  EXPECT_EQ(deliveries[0].text, "from the thread\n");
  EXPECT_EQ(deliveries[0].user_data, 2);
  EXPECT_EQ(deliveries[1].text, "to the global\n");
  EXPECT_EQ(deliveries[1].user_data, 1);
  EXPECT_EQ(deliveries[2].text, "from a plain thread\n");
  EXPECT_EQ(deliveries[2].user_data, 1);
  EXPECT_EQ(logger_remove_handler(global, global_slot), 0);
}

std::string read_file(const char *path) {
  std::string text;
  FILE *f = fopen(path, "r");
  // The marker sets a missing file apart from an empty one, which would give an empty string.
  if (!f) return "<missing>";
  int c;
  while ((c = fgetc(f)) != EOF) text.push_back((char)c);
  fclose(f);
  return text;
}

TEST_F(LoggerTest, LogFileReceivesItsLoggersMessages) {
  char path[] = "/tmp/qon_logger_XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  // mkstemp is used just for a unique name; the logger opens the file itself by its path.
  close(fd);
  // Takes slot 0 first, so the file's handler lands in slot 1 and the slot number can be checked.
  ASSERT_EQ(logger_add_handler(&logger, 15, record_handler, 0), 0);

  ASSERT_EQ(logger_open_file(&logger, path, LOG_NOTICE), 0);
  EXPECT_EQ(logger.file_handler_slot, 1);
  EXPECT_EQ(logger.file_logging, 1);
  // A logger has one log file at a time: a second open is refused, and the first file goes on
  // receiving messages.
  EXPECT_EQ(logger_open_file(&logger, path, LOG_NOTICE), -1);
  logger_log(&logger, LOG_NOTICE, "kept %d\n", 1);
  logger_log(&logger, LOG_TRACE, "too detailed\n");
  logger_log(&logger, LOG_ERROR, "kept %d\n", 2);

  // Closes the file, so what was written can be read back, and resets the fields that the next
  // lines look at.
  logger_destroy(&logger);
  EXPECT_EQ(logger.file_handler_slot, -1);
  EXPECT_EQ(logger.log_file, nullptr);
  EXPECT_EQ(logger.file_logging, 0);
  EXPECT_EQ(read_file(path), "kept 1\nkept 2\n");
  unlink(path);
  logger_init(&logger);  // for TearDown
}

TEST_F(LoggerTest, LogFileThatCannotBeOpened) {
  EXPECT_EQ(logger_open_file(&logger, "/nonexistent-dir/qon.log", LOG_NOTICE), -1);
  // A failed open leaves no trace: no slot is taken and no file handler is recorded.
  EXPECT_EQ(logger.file_handler_slot, -1);
  EXPECT_EQ(logger.slot_count, 0);
}

}  // namespace
