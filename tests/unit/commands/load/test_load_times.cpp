#include <gtest/gtest.h>

#include <vector>

#include "load_times.h"

// Each time is its own product, whichever piece of the column it falls
// in; a column shorter than a piece, and one of many pieces and a part.
TEST(LoadTimes, EveryFrameIsItsIndexTimesDt) {
  for (size_t frames : {(size_t)0, (size_t)1, (size_t)1000, (size_t)(3 << 18) + 17}) {
    SCOPED_TRACE(frames);
    std::vector<double> times(frames + 1, -1.0);
    LoadTimesFill(times.data(), frames, 0.01);
    for (size_t k = 0; k < frames; k++) ASSERT_EQ((double)k * 0.01, times[k]) << k;
    EXPECT_EQ(-1.0, times[frames]);
  }
}
