#include <gtest/gtest.h>

#include "load_file.h"

TEST(LoadFile, Smoke) {
  Dataset *d = DatasetCreate(0, 0);
  EXPECT_EQ(0, DatasetLoadFile(d, "/nonexistent/file"));
  DatasetDestroy(d, 1);
}
