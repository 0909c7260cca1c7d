// The schedule of periodic timers that the Octave timer service delivers
// from: ids, periods, due times, and waiting for the next one.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "timer_schedule.h"

namespace {

// Drives the timer schedule with invented times, so no test sleeps or reads a clock. Periods go in
// as milliseconds while start times and the current time are microseconds, hence the factor of
// 1000. A test adds timers, then either drains what is due at a chosen moment or asks how long to
// wait. The fixture empties the shared schedule before each test.
const int64_t MS = 1000;

class TimerScheduleTest : public ::testing::Test {
 protected:
  void SetUp() override { TimerScheduleClear(&schedule); }

  // Every due timer at now, in the order they are taken.
  std::vector<uint32_t> take_all(int64_t now) {
    std::vector<uint32_t> ids;
    // Id 0 means nothing more is due, which works as the end mark because no timer gets that id.
    // The loop ends because taking a timer moves its due time past now.
    for (uint32_t id; (id = TimerScheduleTakeDue(&schedule, now)) != 0;) ids.push_back(id);
    return ids;
  }

  TimerSchedule schedule;
};

TEST_F(TimerScheduleTest, IdsAreNonzeroUniqueAndSlotsAreReused) {
  std::set<uint32_t> ids;
  for (int i = 0; i < TIMER_SCHEDULE_SIZE; i++) {
    uint32_t id = TimerScheduleAdd(&schedule, 100, 0);
    EXPECT_NE(id, 0u);
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), (size_t)TIMER_SCHEDULE_SIZE);
  EXPECT_EQ(TimerScheduleAdd(&schedule, 100, 0), 0u) << "a full schedule refuses";

  uint32_t some = *ids.begin();
  EXPECT_EQ(TimerScheduleRemove(&schedule, some), 1);
  EXPECT_EQ(TimerScheduleRemove(&schedule, some), 0);
  EXPECT_EQ(TimerScheduleRemove(&schedule, 0), 0);
  uint32_t again = TimerScheduleAdd(&schedule, 100, 0);
  EXPECT_NE(again, 0u);
  EXPECT_EQ(ids.count(again), 0u) << "a stopped timer's id is not given out again at once";
  EXPECT_EQ(schedule.count, TIMER_SCHEDULE_SIZE);
}

TEST_F(TimerScheduleTest, IdsWrapBelow2To31AndSkipIdsInUse) {
  uint32_t one = TimerScheduleAdd(&schedule, 100, 0);
  EXPECT_EQ(one, 1u);
  // Puts the counter one below its limit: the next add gets the limit itself, and the one after
  // wraps to 1, finds it taken and gets 2.
  schedule.last_id = TIMER_ID_MAX - 1;
  EXPECT_EQ(TimerScheduleAdd(&schedule, 100, 0), TIMER_ID_MAX);
  EXPECT_EQ(TimerScheduleAdd(&schedule, 100, 0), 2u) << "1 is still in use";
}

TEST_F(TimerScheduleTest, PeriodsAreHeldToTheWin32Range) {
  TimerScheduleAdd(&schedule, 0, 0);
  EXPECT_EQ(TimerScheduleWait(&schedule, 0), 10 * MS);
  TimerScheduleClear(&schedule);
  TimerScheduleAdd(&schedule, 0xFFFFFFFFu, 0);
  EXPECT_EQ(TimerScheduleWait(&schedule, 0), (int64_t)TIMER_PERIOD_MAX_MS * MS);
}

TEST_F(TimerScheduleTest, TimersFallDueOncePerPeriod) {
  uint32_t fast = TimerScheduleAdd(&schedule, 100, 0);
  uint32_t slow = TimerScheduleAdd(&schedule, 250, 0);
  std::map<uint32_t, int> ticks;
  // The last step is 994 ms. The slow timer is taken at 252, 504 and 756 ms.
  for (int64_t now = 0; now <= 1000 * MS; now += 7 * MS)
    for (uint32_t id : take_all(now)) ticks[id]++;
  EXPECT_EQ(ticks[fast], 9) << "due at 100, 200, ... 900 ms; 1000 ms is not reached by 7 ms steps";
  EXPECT_EQ(ticks[slow], 3);
}

TEST_F(TimerScheduleTest, TheLongestDueComesFirstAndEachOnlyOnce) {
  // Added in reverse order of due time, so slot order would give the wrong result.
  uint32_t late = TimerScheduleAdd(&schedule, 300, 0);
  uint32_t early = TimerScheduleAdd(&schedule, 100, 0);
  EXPECT_EQ(take_all(350 * MS), (std::vector<uint32_t>{early, late}));
  EXPECT_TRUE(take_all(350 * MS).empty());
}

TEST_F(TimerScheduleTest, AStallDropsMissedPeriodsInsteadOfBursting) {
  uint32_t id = TimerScheduleAdd(&schedule, 100, 0);
  // Due at 100 ms but taken at 5000 ms: one tick, next due at 5100.
  EXPECT_EQ(take_all(5000 * MS), (std::vector<uint32_t>{id}));
  EXPECT_EQ(TimerScheduleWait(&schedule, 5000 * MS), 100 * MS);
  // Without a stall the period keeps its grid.
  EXPECT_EQ(take_all(5130 * MS), (std::vector<uint32_t>{id}));
  // Only 30 ms late, so the next due time is 5200, not 5230.
  EXPECT_EQ(TimerScheduleWait(&schedule, 5130 * MS), 70 * MS);
}

TEST_F(TimerScheduleTest, WaitIsTheTimeToTheNextDueTimer) {
  EXPECT_EQ(TimerScheduleWait(&schedule, 0), -1);
  TimerScheduleAdd(&schedule, 100, 0);
  // Starts at 20 ms, so it is due at 60 ms, before the other timer's 100. At 90 ms it is overdue
  // and the wait is 0, as -1 stands for an empty schedule.
  TimerScheduleAdd(&schedule, 40, 20 * MS);
  EXPECT_EQ(TimerScheduleWait(&schedule, 30 * MS), 30 * MS);
  EXPECT_EQ(TimerScheduleWait(&schedule, 90 * MS), 0);
}

}  // namespace
