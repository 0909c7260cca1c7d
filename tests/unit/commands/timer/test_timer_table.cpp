// The timer table and the rules of mex_timer's calls, against a fake timer
// service whose ticks the tests fire by hand.
#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "timer_table.h"

namespace {

struct FakeService {
  TimerService service;
  std::vector<uint32_t> started_periods;
  std::vector<uint32_t> stopped;
  uint32_t next_id = 100;
  bool refuse = false;
};

// The service under test; the service record has no room of its own for it.
FakeService *fake_in_use = NULL;

uint32_t fake_start(TimerService *, uint32_t period_ms) {
  FakeService *fake = fake_in_use;
  fake->started_periods.push_back(period_ms);
  return fake->refuse ? 0 : fake->next_id++;
}

int fake_stop(TimerService *, uint32_t id) {
  fake_in_use->stopped.push_back(id);
  return 1;
}

void fake_detach(TimerService *service) { service->tick = NULL; }

class TimerTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    memset(&fake.service, 0, sizeof fake.service);
    fake_in_use = &fake;
    fake.service.start = fake_start;
    fake.service.stop = fake_stop;
    fake.service.detach = fake_detach;
    TimerTableInit(&table, &fake.service, record_eval, record_report, this);
  }

  // Every text the table still holds is let go here; the leak checker of
  // the sanitizer build sees any that is lost on the way.
  void TearDown() override { TimerKillAll(&table); }

  // A text that holds "fail" fails with the message "boom <text>".
  static int record_eval(void *user, const char *text, char *message, size_t size) {
    TimerTableTest *self = static_cast<TimerTableTest *>(user);
    self->evaluated.push_back(text);
    if (self->during_eval) self->during_eval(text);
    if (!strstr(text, "fail")) return 0;
    snprintf(message, size, "boom %s", text);
    return 1;
  }

  static void record_report(void *user, uint32_t id, const char *message) {
    static_cast<TimerTableTest *>(user)->reports.push_back(std::to_string(id) + " " + message);
  }

  // A tick as the service delivers it.
  void tick(uint32_t id) { fake.service.tick(fake.service.tick_user, id); }

  int32_t run(int code, int argc, double number = 0, const char *text = NULL) {
    TimerRequest request = {code, argc, number, text};
    return TimerTableRun(&table, &request);
  }

  // The text of entry i as a tick would see it.
  std::string text_of(int i) const {
    const char *command = table.entries[i].command;
    return command ? command : "";
  }

  static void *no_memory(size_t) { return NULL; }

  FakeService fake;
  TimerTable table;
  std::vector<std::string> evaluated;
  std::vector<std::string> reports;
  std::function<void(const char *)> during_eval;
};

TEST(TimerCommand, NamesAndNumbers) {
  const struct {
    const char *text;
    int code;
  } texts[] = {{"SetTimer", 1},  {"SetCallBack", 2}, {"KillTimer", 3}, {"Wait", 4},
               {"", 0},          {"settimer", 0},    {"SetTimer ", 0}, {"KillTimers", 0},
               {"Kill", 0},      {"wait", 0}};
  for (const auto &t : texts) EXPECT_EQ(command_code(t.text), t.code) << t.text;
  EXPECT_STREQ(command_name(1), "SetTimer");
  EXPECT_STREQ(command_name(2), "SetCallBack");
  EXPECT_STREQ(command_name(3), "KillTimer");
  EXPECT_STREQ(command_name(4), "Wait");
  for (int code : {0, -1, 5, 1000}) EXPECT_STREQ(command_name(code), "") << code;
  // Only the three first commands have numbers.
  const struct {
    int32_t number;
    int code;
  } numbers[] = {{1, 1}, {2, 2}, {3, 3}, {4, 0}, {0, 0}, {-1, 0}, {5, 0}, {INT32_MAX, 0}};
  for (const auto &n : numbers) EXPECT_EQ(command_number(n.number), n.code) << n.number;
}

TEST(TimerCommand, NumbersTruncateTowardZeroWithinRange) {
  const struct {
    double value;
    int32_t expected;
  } cases[] = {{1.7, 1},           {-1.7, -1},           {0.99, 0},          {3, 3},
               {NAN, 0},           {INFINITY, INT32_MAX}, {-INFINITY, INT32_MIN},
               {1e12, INT32_MAX}, {-1e12, INT32_MIN},   {2147483647.5, INT32_MAX}};
  for (const auto &c : cases) EXPECT_EQ(timer_truncate(c.value), c.expected) << c.value;
}

TEST(TimerCommand, OnlyFiniteNumbersArePeriods) {
  const struct {
    double value;
    bool valid;
  } cases[] = {{100, true},       {0, true},       {-1, true},        {0.5, true},
               {1e300, true},     {-1e300, true},  {NAN, false},      {INFINITY, false},
               {-INFINITY, false}};
  for (const auto &c : cases) EXPECT_EQ(timer_period_valid(c.value) != 0, c.valid) << c.value;
}

TEST_F(TimerTableTest, SixteenTimersRunAndTheSeventeenthIsRefused) {
  std::vector<int32_t> ids;
  for (int i = 0; i < TIMER_COUNT; i++) ids.push_back(TimerSet(&table, 100, "x=1;"));
  for (int i = 0; i < TIMER_COUNT; i++) EXPECT_NE(ids[i], 0);
  EXPECT_EQ(TimerSet(&table, 100, "x=1;"), 0);
  EXPECT_EQ(fake.started_periods.size(), (size_t)TIMER_COUNT) << "a full table asks the platform for nothing";

  // The freed entry is the one the next timer takes.
  int freed = find_timer(&table, (uint32_t)ids[5]);
  EXPECT_EQ(TimerKill(&table, (uint32_t)ids[5]), 1);
  int32_t id = TimerSet(&table, 200, "y=2;");
  ASSERT_NE(id, 0);
  EXPECT_EQ(find_timer(&table, (uint32_t)id), freed);
  EXPECT_EQ(text_of(freed), "y=2;");
  EXPECT_EQ(fake.started_periods.back(), 200u);
}

TEST_F(TimerTableTest, APlatformRefusalLeavesTheEntryFree) {
  fake.refuse = true;
  EXPECT_EQ(TimerSet(&table, 100, "x=1;"), 0);
  for (int i = 0; i < TIMER_COUNT; i++) {
    EXPECT_EQ(table.entries[i].timer_id, 0u);
    EXPECT_EQ(table.entries[i].command, nullptr);
  }
}

TEST_F(TimerTableTest, KillAllReportsWhetherAnyTimerRan) {
  EXPECT_EQ(TimerKillAll(&table), 0);
  EXPECT_TRUE(fake.stopped.empty());

  uint32_t a = (uint32_t)TimerSet(&table, 10, "a");
  uint32_t b = (uint32_t)TimerSet(&table, 10, "b");
  uint32_t c = (uint32_t)TimerSet(&table, 10, "c");
  TimerKill(&table, b);
  fake.stopped.clear();
  EXPECT_EQ(TimerKillAll(&table), 1);
  EXPECT_EQ(fake.stopped, (std::vector<uint32_t>{a, c}));
  EXPECT_EQ(find_timer(&table, 0), 0);
  EXPECT_EQ(TimerKillAll(&table), 0);

  for (int i = 0; i < TIMER_COUNT; i++) EXPECT_NE(TimerSet(&table, 10, "x"), 0);
}

TEST_F(TimerTableTest, UnknownIdsChangeNothing) {
  uint32_t id = (uint32_t)TimerSet(&table, 10, "keep");
  for (uint32_t other : {0u, id + 1, 0xFFFFFFFFu}) {
    EXPECT_EQ(TimerSetCallBack(&table, other, "changed"), 0) << other;
    EXPECT_EQ(TimerKill(&table, other), 0) << other;
  }
  EXPECT_TRUE(fake.stopped.empty()) << "the platform is not asked to stop a timer the table lacks";
  EXPECT_EQ(text_of(0), "keep");
  for (int i = 1; i < TIMER_COUNT; i++) EXPECT_EQ(text_of(i), "") << i;
}

TEST_F(TimerTableTest, CallsCarryOutOnlyWithTheirArgumentCounts) {
  EXPECT_EQ(run(TIMER_SET_TIMER, 2, 100), 0);
  EXPECT_EQ(run(TIMER_SET_TIMER, 4, 100, "x"), 0);
  EXPECT_TRUE(fake.started_periods.empty());
  int32_t id = run(TIMER_SET_TIMER, 3, 100, "x");
  ASSERT_NE(id, 0);

  EXPECT_EQ(run(TIMER_SET_CALLBACK, 2, id), 0);
  EXPECT_EQ(run(TIMER_SET_CALLBACK, 4, id, "y"), 0);
  EXPECT_EQ(text_of(0), "x");
  EXPECT_EQ(run(TIMER_SET_CALLBACK, 3, id, "y"), id);
  EXPECT_EQ(text_of(0), "y");
  EXPECT_EQ(run(TIMER_SET_CALLBACK, 3, id + 0.9, "y2"), id) << "ids are truncated";
  EXPECT_EQ(run(TIMER_SET_CALLBACK, 3, NAN, "z"), 0) << "no number names no timer";

  for (int code : {0, 4, -3}) EXPECT_EQ(run(code, 3, id, "z"), 0) << code;
  EXPECT_EQ(text_of(0), "y2");
  EXPECT_EQ(run(TIMER_KILL_TIMER, 2, NAN), 0);

  int32_t other = run(TIMER_SET_TIMER, 3, 50, "o");
  EXPECT_EQ(run(TIMER_KILL_TIMER, 4, id), 1) << "extra arguments after the id are ignored";
  EXPECT_EQ(fake.stopped, (std::vector<uint32_t>{(uint32_t)id}));
  EXPECT_EQ(run(TIMER_KILL_TIMER, 1), 1);
  EXPECT_EQ(fake.stopped.back(), (uint32_t)other);
  EXPECT_EQ(run(TIMER_KILL_TIMER, 1), 0);
}

TEST_F(TimerTableTest, TicksEvaluateTheCurrentText) {
  uint32_t id = (uint32_t)TimerSet(&table, 100, "x=1;");
  tick(id);
  TimerSetCallBack(&table, id, "x=2;");
  tick(id);
  tick(id + 1);
  EXPECT_EQ(evaluated, (std::vector<std::string>{"x=1;", "x=2;"}));

  TimerKill(&table, id);
  tick(id);
  EXPECT_EQ(evaluated.size(), 2u) << "a tick that arrives after its timer stopped does nothing";
}

TEST_F(TimerTableTest, AnEmptyTextTicksWithoutEvaluation) {
  uint32_t id = (uint32_t)TimerSet(&table, 100, "");
  uint32_t none = (uint32_t)TimerSet(&table, 100, NULL);
  tick(id);
  tick(none);
  EXPECT_TRUE(evaluated.empty());
  EXPECT_NE(find_timer(&table, id), -1) << "the timer keeps running";
}

TEST_F(TimerTableTest, TextsOfAnyLengthAreStoredAndEvaluatedWhole) {
  // Each text ends in what a cut would lose.
  for (size_t length : {255u, 256u, 257u, 300u, 100000u}) {
    std::string text = "n=n+1;" + std::string(length - 12, ' ') + "n=0;;;";
    std::string other = "m=m+1;" + std::string(length - 12, ' ') + "m=0;;;";
    evaluated.clear();
    uint32_t id = (uint32_t)TimerSet(&table, 100, text.c_str());
    ASSERT_NE(id, 0u) << length;
    tick(id);
    ASSERT_EQ(TimerSetCallBack(&table, id, other.c_str()), (int32_t)id) << length;
    tick(id);
    ASSERT_EQ(evaluated.size(), 2u) << length;
    EXPECT_EQ(evaluated[0], text) << length;
    EXPECT_EQ(evaluated[1], other) << length;
    TimerKill(&table, id);
  }
}

TEST_F(TimerTableTest, TextsThatFindNoMemoryAreRefusedNeverCut) {
  uint32_t id = (uint32_t)TimerSet(&table, 100, "keep");
  table.allocate = no_memory;
  EXPECT_EQ(TimerSet(&table, 100, "x=1;"), 0);
  EXPECT_EQ(fake.started_periods.size(), 1u) << "no timer is started for a text that is not stored";
  EXPECT_EQ(find_timer(&table, 0), 1) << "the entry stays free";
  EXPECT_EQ(TimerSetCallBack(&table, id, "changed"), 0);
  EXPECT_EQ(text_of(0), "keep") << "a refused SetCallBack keeps the old text";

  // A text that needs no copy still runs; a tick whose copy finds no
  // memory is skipped and the timer goes on.
  EXPECT_NE(TimerSet(&table, 100, ""), 0);
  tick(id);
  table.allocate = malloc;
  std::string long_text(1000, ' ');
  ASSERT_EQ(TimerSetCallBack(&table, id, long_text.c_str()), (int32_t)id);
  table.allocate = no_memory;
  tick(id);
  table.allocate = malloc;
  tick(id);
  EXPECT_EQ(evaluated, (std::vector<std::string>{"keep", long_text}));
}

TEST_F(TimerTableTest, ATextMayStopItsOwnTimerOrReplaceItsOwnText) {
  std::string text = "mex_timer('KillTimer', id)" + std::string(400, '.');
  uint32_t own = (uint32_t)TimerSet(&table, 100, text.c_str());
  uint32_t other = (uint32_t)TimerSet(&table, 100, "other");
  during_eval = [&](const char *) {
    // Overwrites the entry that is being evaluated, then frees it.
    TimerSetCallBack(&table, own, "replaced");
    EXPECT_EQ(TimerKill(&table, own), 1);
  };
  tick(own);
  during_eval = nullptr;
  ASSERT_EQ(evaluated.size(), 1u);
  EXPECT_EQ(evaluated[0], text) << "the text runs whole from its own copy";
  EXPECT_EQ(find_timer(&table, own), -1);
  tick(own);
  tick(other);
  EXPECT_EQ(evaluated, (std::vector<std::string>{text, "other"}));

  // A text that starts new timers from a tick finds a consistent table.
  during_eval = [&](const char *) { TimerSet(&table, 10, "new"); };
  tick(other);
  during_eval = nullptr;
  EXPECT_EQ(TimerKillAll(&table), 1);
}

TEST_F(TimerTableTest, TheFirstFailureOfEachTextIsReportedOnce) {
  uint32_t a = (uint32_t)TimerSet(&table, 100, "fail");
  uint32_t b = (uint32_t)TimerSet(&table, 100, "fine");
  uint32_t c = (uint32_t)TimerSet(&table, 100, "fail too");
  for (int k = 0; k < 3; k++) {
    tick(a);
    tick(b);
    tick(c);
  }
  EXPECT_EQ(evaluated.size(), 9u) << "a failing text keeps ticking";
  const std::string first_a = std::to_string(a) + " boom fail";
  const std::string first_c = std::to_string(c) + " boom fail too";
  EXPECT_EQ(reports, (std::vector<std::string>{first_a, first_c}));

  // A new text is reported again at its first failure; the same text given
  // again is a new text too. A text that works leaves nothing to report.
  const struct {
    const char *text;
    bool reported;
  } texts[] = {{"fail again", true}, {"fine", false}, {"fail", true}, {"fail", true}};
  for (const auto &t : texts) {
    reports.clear();
    ASSERT_EQ(TimerSetCallBack(&table, a, t.text), (int32_t)a);
    tick(a);
    tick(a);
    std::vector<std::string> expected;
    if (t.reported) expected.push_back(std::to_string(a) + " boom " + t.text);
    EXPECT_EQ(reports, expected) << t.text;
  }
  // A refused SetCallBack keeps the text, and what was reported of it.
  reports.clear();
  table.allocate = no_memory;
  EXPECT_EQ(TimerSetCallBack(&table, a, std::string(1000, 'x').c_str()), 0);
  table.allocate = malloc;
  tick(a);
  EXPECT_TRUE(reports.empty());
  // A new timer in a freed entry starts unreported.
  TimerKill(&table, a);
  uint32_t d = (uint32_t)TimerSet(&table, 100, "fail");
  tick(d);
  EXPECT_EQ(reports, (std::vector<std::string>{std::to_string(d) + " boom fail"}));
}

TEST_F(TimerTableTest, ATextThatStopsOrReplacesItselfAndFailsIsReportedOnce) {
  // Stopped by its own text: reported, and nothing is left to remember it.
  uint32_t own = (uint32_t)TimerSet(&table, 100, "stop, then fail");
  during_eval = [&](const char *) { TimerKill(&table, own); };
  tick(own);
  EXPECT_EQ(reports, (std::vector<std::string>{std::to_string(own) + " boom stop, then fail"}));

  // Replaced by its own text: the old text's failure is reported; the new
  // text is reported at its own first failure.
  reports.clear();
  uint32_t id = (uint32_t)TimerSet(&table, 100, "replace, then fail");
  during_eval = [&](const char *text) {
    if (strstr(text, "replace")) TimerSetCallBack(&table, id, "fail later");
  };
  tick(id);
  tick(id);
  tick(id);
  during_eval = nullptr;
  EXPECT_EQ(reports, (std::vector<std::string>{std::to_string(id) + " boom replace, then fail",
                                               std::to_string(id) + " boom fail later"}));

  // Without a report function failures go unsaid.
  reports.clear();
  table.report = NULL;
  TimerSetCallBack(&table, id, "fail once more");
  tick(id);
  EXPECT_TRUE(reports.empty());
}

TEST_F(TimerTableTest, APeriodReachesThePlatformAsItsUnsignedValue) {
  TimerSet(&table, 500, "x");
  TimerSet(&table, -1, "x");
  EXPECT_EQ(fake.started_periods, (std::vector<uint32_t>{500u, 0xFFFFFFFFu}));
}

TEST_F(TimerTableTest, PeriodsThatAreNoFiniteNumberStartNothing) {
  for (double period : {(double)NAN, (double)INFINITY, -(double)INFINITY})
    EXPECT_EQ(run(TIMER_SET_TIMER, 3, period, "x"), 0) << period;
  EXPECT_TRUE(fake.started_periods.empty());
  EXPECT_EQ(find_timer(&table, 0), 0);

  // Finite periods go on as before: truncated, held to 32 bits, and
  // negative ones as their unsigned value.
  const struct {
    double period;
    uint32_t reaches;
  } cases[] = {{0, 0u}, {9.9, 9u}, {-1, 0xFFFFFFFFu}, {1e12, 0x7FFFFFFFu}, {-1e12, 0x80000000u}};
  for (const auto &c : cases) EXPECT_NE(run(TIMER_SET_TIMER, 3, c.period, "x"), 0) << c.period;
  std::vector<uint32_t> expected;
  for (const auto &c : cases) expected.push_back(c.reaches);
  EXPECT_EQ(fake.started_periods, expected);
}

}  // namespace
