// mex_timer('Wait') against a fake service and a fake clock: which ticks
// run, when the wait sleeps and for how long, and when it ends.
#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>

#include <functional>
#include <vector>

#include "timer_schedule.h"
#include "timer_wait.h"

namespace {

// A clock that moves only when the wait sleeps, a schedule of timers on it,
// and a record of every tick and sleep.
struct FakeHost {
  TimerService service{};
  TimerSchedule schedule{};
  int64_t now = 0;
  std::vector<int64_t> sleeps;
  std::vector<std::pair<uint32_t, int64_t>> ticks;  // id, time
  // Called for every tick, as a tick's text would run.
  std::function<void(uint32_t)> on_tick;
  // The interrupt request comes at this time, or never.
  int64_t interrupt_at = -1;
  bool in_tick = false;
};

FakeHost *host_in_use = nullptr;

int fake_deliver(TimerService *) {
  FakeHost *h = host_in_use;
  if (h->in_tick) return 0;
  int n = 0;
  uint32_t id;
  while ((id = TimerScheduleTakeDue(&h->schedule, h->now)) != 0) {
    n++;
    h->ticks.push_back({id, h->now});
    h->in_tick = true;
    if (h->on_tick) h->on_tick(id);
    h->in_tick = false;
  }
  return n;
}

int64_t fake_next_due(TimerService *) { return TimerScheduleWait(&host_in_use->schedule, host_in_use->now); }

int64_t fake_now(void *user) { return static_cast<FakeHost *>(user)->now; }
void fake_sleep(void *user, int64_t us) {
  FakeHost *h = static_cast<FakeHost *>(user);
  h->sleeps.push_back(us);
  h->now += us;
}
int fake_interrupted(void *user) {
  FakeHost *h = static_cast<FakeHost *>(user);
  return h->interrupt_at >= 0 && h->now >= h->interrupt_at;
}

class TimerWaitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_in_use = &h;
    h.service.deliver = fake_deliver;
    h.service.next_due_us = fake_next_due;
    TimerScheduleClear(&h.schedule);
    wait_host = {fake_now, fake_sleep, fake_interrupted, &h};
  }

  uint32_t add(uint32_t period_ms) { return TimerScheduleAdd(&h.schedule, period_ms, h.now); }

  int wait(double seconds) { return TimerWait(&h.service, seconds, &wait_host, &count); }

  FakeHost h;
  TimerWaitHost wait_host;
  int32_t count = -1;
};

TEST_F(TimerWaitTest, ATimerOfAPeriodRunsOncePerPeriodOfTheWait) {
  uint32_t id = add(100);
  EXPECT_EQ(wait(1.0), TIMER_WAIT_DONE);
  EXPECT_EQ(count, 10);
  ASSERT_EQ(h.ticks.size(), 10u);
  for (size_t k = 0; k < h.ticks.size(); k++) {
    EXPECT_EQ(h.ticks[k].first, id);
    EXPECT_EQ(h.ticks[k].second, (int64_t)(k + 1) * 100000) << "tick " << k << " runs when it is due";
  }
  EXPECT_EQ(h.now, 1000000) << "the wait ends on time";
}

TEST_F(TimerWaitTest, TicksOfSeveralTimersRunInTheOrderTheyFallDue) {
  uint32_t slow = add(30), fast = add(20);
  wait(0.1);
  std::vector<std::pair<uint32_t, int64_t>> expected = {
      {fast, 20000}, {slow, 30000}, {fast, 40000}, {slow, 60000}, {fast, 60000},
      {fast, 80000}, {slow, 90000}, {fast, 100000}};
  // Two ticks due at the same moment run in the order they became due:
  // here both at 60 ms, the earlier-added timer's first.
  EXPECT_EQ(h.ticks, expected);
  EXPECT_EQ(count, 8);
}

TEST_F(TimerWaitTest, SleepsAreCutIntoSlicesThatLookForAnInterrupt) {
  wait(0.2);  // no timer at all
  EXPECT_EQ(count, 0);
  EXPECT_EQ(h.sleeps, (std::vector<int64_t>{50000, 50000, 50000, 50000}));
  for (int64_t s : h.sleeps) EXPECT_LE(s, TIMER_WAIT_SLICE_US);

  h.sleeps.clear();
  h.now = 0;
  h.interrupt_at = 120000;
  EXPECT_EQ(wait(INFINITY), TIMER_WAIT_INTERRUPTED) << "an endless wait ends on the interrupt";
  EXPECT_EQ(h.now, 150000) << "within one slice of the request";
}

TEST_F(TimerWaitTest, AnInterruptDuringATickEndsTheWaitBeforeTheNextSleep) {
  add(10);
  h.on_tick = [&](uint32_t) {
    if (h.ticks.size() == 3) h.interrupt_at = h.now;
  };
  EXPECT_EQ(wait(5.0), TIMER_WAIT_INTERRUPTED);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(h.now, 30000);
}

TEST_F(TimerWaitTest, NoPositiveTimeRunsWhatIsDueAndDoesNotSleep) {
  add(10);
  add(50);
  h.now = 20000;  // the 10 ms timer is due, the 50 ms one is not
  for (double seconds : {0.0, -1.0, -(double)INFINITY, (double)NAN}) {
    h.ticks.clear();
    h.schedule.timers[0].due_us = h.now;
    EXPECT_EQ(wait(seconds), TIMER_WAIT_DONE) << seconds;
    EXPECT_EQ(count, 1) << seconds;
    EXPECT_TRUE(h.sleeps.empty()) << seconds;
  }
}

TEST_F(TimerWaitTest, TicksMayStopAndStartTimersWhileTheWaitGoesOn) {
  uint32_t first = add(10);
  uint32_t second = 0;
  h.on_tick = [&](uint32_t id) {
    if (id == first && h.now >= 30000) {
      TimerScheduleRemove(&h.schedule, first);
      second = TimerScheduleAdd(&h.schedule, 25, h.now);
    }
  };
  wait(0.1);
  ASSERT_NE(second, 0u);
  std::vector<std::pair<uint32_t, int64_t>> expected = {
      {first, 10000}, {first, 20000}, {first, 30000}, {second, 55000}, {second, 80000}};
  EXPECT_EQ(h.ticks, expected);
}

TEST_F(TimerWaitTest, AWaitInsideATickWaitsWithoutTicks) {
  // The service delivers nothing inside a tick; the wait must still sleep
  // its time, not spin on a tick that is due but cannot run.
  add(10);
  h.in_tick = true;
  wait(0.1);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(h.now, 100000);
  for (int64_t s : h.sleeps) EXPECT_GE(s, TIMER_WAIT_MIN_SLEEP_US);
  EXPECT_LE(h.sleeps.size(), (size_t)(100000 / TIMER_WAIT_MIN_SLEEP_US));
}

TEST_F(TimerWaitTest, AVeryLongWaitHasNoEndButTheInterrupt) {
  h.interrupt_at = 200000;
  for (double seconds : {1e300, 1e13}) {
    h.now = 0;
    EXPECT_EQ(wait(seconds), TIMER_WAIT_INTERRUPTED) << seconds;
  }
}

}  // namespace
