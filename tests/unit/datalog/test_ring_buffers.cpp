// Ring buffers and ring-buffer sets: wrapping, pushing, the float range
// check and the packing of records.
#include <float.h>
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include "datalog_peer.h"
#include "log_capture.h"
#include "ring_buffer.h"
#include "ring_buffer_set.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// With a single slot, 0, 5 and -3 all wrap to slot 0, so the value put at each of them is what a
// read at index 17 finds. The values 40, 45 and 37 differ, so a put that stored nothing would show
// up as the previous one.
TEST(RingBuffer, CapacityOneWrapsEveryIndex) {
  qonRingBuffer<int> b(1, NULL);
  for (int index : {0, 5, -3}) {
    int v = 40 + index;
    EXPECT_EQ(b.put(index, &v), 4);
    float f = 0;
    EXPECT_EQ(b.toFloatArray(&f, 17), 1);
    EXPECT_EQ(f, (float)v);
  }
}

TEST(RingBuffer, IndicesWrapBothWays) {
  qonRingBuffer<double> b(4, NULL);
  double v = 2.5;
  // The result must be a slot from 0 to 3: -1 + 4 = 3, 7 - 4 = 3 and -5 + 8 = 3. The C++ %
  // operator alone is not enough, as -5 % 4 is -1.
  b.put(-1, &v);
  EXPECT_EQ(*b.sample(3), 2.5);
  EXPECT_EQ(b.at(7), b.at(3));
  EXPECT_EQ(b.at(-5), b.at(3));
}

TEST(RingBuffer, PushWrapsAndCountsSize) {
  qonRingBuffer<float> b(3, NULL);
  EXPECT_EQ(b.size(), 0);
  // An empty buffer reports capacity - 1 as its last index, so that the first push, one step on,
  // lands in slot 0.
  EXPECT_EQ(b.lastIndex(), 2);
  EXPECT_FALSE(b.isWrapped());
  float v[] = {1, 2, 3, 4};
  b.push(&v[0]);
  EXPECT_EQ(b.size(), 1);
  EXPECT_EQ(b.lastIndex(), 0);
  b.push(&v[1]);
  b.push(&v[2]);
  EXPECT_TRUE(b.isWrapped());
  EXPECT_EQ(b.size(), 3);
  EXPECT_EQ(b.lastIndex(), 2);
  // The fourth push wraps round to slot 0 and replaces the 1 there; the size stays at the
  // capacity.
  b.push(&v[3]);
  EXPECT_EQ(*b.sample(0), 4);
  EXPECT_EQ(b.size(), 3);
  EXPECT_EQ(b.lastIndex(), 0);

  // Without a value the default is pushed; without a default the sample
  // keeps what it held.
  float fallback = 9;
  qonRingBuffer<float> d(2, &fallback);
  d.pushDefault();
  EXPECT_EQ(*d.sample(0), 9);
  b.push(NULL);
  EXPECT_EQ(*b.sample(1), 2);

  // Clearing zeroes the samples as well as the count: slot 0 held 4 until here.
  b.clear();
  EXPECT_EQ(b.size(), 0);
  EXPECT_EQ(*b.sample(0), 0);
  b.resize(5);
  EXPECT_EQ(b.capacity(), 5);
  EXPECT_EQ(*b.sample(4), 0);
}

// Each case: the sample, the float expected, whether the warning is logged.
template <typename T>
void expectFloat(T sample, float expected, bool warned) {
  qonRingBuffer<T> b(1, NULL);
  b.setName("knee");
  b.put(0, &sample);
  // Drops anything logged earlier, so that the comparison below sees only what toFloatArray logs.
  takeLog();
  // No case expects -1, so an output left unwritten cannot pass for a zeroed one.
  float out = -1;
  EXPECT_EQ(b.toFloatArray(&out, 0), 1);
  EXPECT_EQ(out, expected) << "sample " << sample;
  EXPECT_EQ(takeLog(), warned ? "qonRingBuffer::toFloatArray(): knee exceeds float limits. Zeroing variable.\n" : "");
  // Compared as bytes because a NaN is not equal to itself.
  EXPECT_EQ(memcmp(b.sample(0), &sample, sizeof sample), 0) << "the stored sample is kept";
}

TEST(RingBuffer, FloatRangeCheck) {
  expectFloat<double>(1e39, 0, true);
  expectFloat<double>(-1e39, 0, true);
  expectFloat<double>(FLT_MAX, FLT_MAX, false);
  expectFloat<double>(-(double)FLT_MAX, -FLT_MAX, false);
  // The double nearest 3.4028235e38 lies just above FLT_MAX: refused even
  // though it would round down to FLT_MAX.
  ASSERT_GT(3.4028235e38, (double)FLT_MAX);
  expectFloat<double>(3.4028235e38, 0, true);
  // Every ordered comparison with NaN is false, so a check that only asks whether the value is
  // beyond a limit would let it through.
  expectFloat<double>(NAN, 0, true);
  expectFloat<double>(0.1, 0.1f, false);
  expectFloat<float>(INFINITY, 0, true);
  expectFloat<float>(-INFINITY, 0, true);
  expectFloat<float>(NAN, 0, true);
  // 16777217 needs 25 significant bits and a float has 24, so it rounds to 16777216. Lost
  // precision alone logs no warning.
  expectFloat<int>((1 << 24) + 1, (float)(1 << 24), false);
  expectFloat<int>(INT32_MIN, -2147483648.0f, false);
}

TEST(RingBuffer, PrintShowsNameAndValue) {
  qonRingBuffer<int> b(2, NULL);
  b.setName("count");
  int seven = 7;
  b.put(1, &seven);
  CaptureStdout();
  b.print(1);
  fflush(stdout);
  EXPECT_EQ(GetCapturedStdout(), "|          count:7.000|");
}

TEST(RingBufferSet, RecordsArePackedInBufferOrder) {
  RingBufferSet set(1, 10);
  set.addBuffer("f", 0);
  set.addBuffer("d", 2);
  set.addBuffer("i", 1);
  EXPECT_EQ(set.bufferCount(), 3);
  // The record has no padding: 4 bytes of float, 8 of double and 4 of int, which puts the double
  // at offset 4.
  EXPECT_EQ(set.recordSize(), 16);
  Bytes record = cat({floatBytes(1.5f), doubleBytes(-2.25), le32(7)});
  set.storeRecord(record.data(), 0, NULL);
  float out[3];
  set.collectFloats(out, 0);
  EXPECT_EQ(out[0], 1.5f);
  EXPECT_EQ(out[1], -2.25f);
  EXPECT_EQ(out[2], 7.0f);
}

TEST(RingBufferSet, MaskSkipsBuffersAndTheirBytes) {
  RingBufferSet set(1, 10);
  for (const char *n : {"a", "b", "c"}) set.addBuffer(n, 0);
  Bytes first = cat({floatBytes(1), floatBytes(2), floatBytes(3)});
  set.storeRecord(first.data(), 0, NULL);
  // A masked record holds bytes for the selected buffers only, so 30 sits at offset 4, right after
  // 10, and "b" keeps its 2.
  Bytes masked = cat({floatBytes(10), floatBytes(30)});
  const unsigned char mask[] = {1, 0, 1};
  set.storeRecord(masked.data(), 0, mask);
  float out[3];
  set.collectFloats(out, 0);
  EXPECT_EQ(out[0], 10);
  EXPECT_EQ(out[1], 2);
  EXPECT_EQ(out[2], 30);
}

TEST(RingBufferSet, ShortRecordStoresOnlyWholeValues) {
  RingBufferSet set(1, 10);
  set.addBuffer("f", 0);
  set.addBuffer("d", 2);
  set.addBuffer("i", 1);
  // Float and double are whole; two bytes of the int are not.
  Bytes record = cat({floatBytes(1.5f), doubleBytes(3.0), Bytes{9, 9}});
  // The record is 14 bytes: the float and double use 12, and the 2 left are too few for the int,
  // which stays 0.
  set.storeRecord(record.data(), record.size(), 0, NULL);
  float out[3];
  set.collectFloats(out, 0);
  EXPECT_EQ(out[0], 1.5f);
  EXPECT_EQ(out[1], 3.0f);
  EXPECT_EQ(out[2], 0.0f);
}

TEST(RingBufferSet, UnknownTypeAndFullSetAddNothing) {
  RingBufferSet set(1, 1);
  CaptureStdout();
  set.addBuffer("x", 3);
  set.addBuffer("y", -1);
  fflush(stdout);
  EXPECT_EQ(GetCapturedStdout(), "Unknown type.\nUnknown type.\n");
  EXPECT_EQ(set.bufferCount(), 0);
  EXPECT_EQ(set.recordSize(), 0);
  // The two refused types took up no room, so the set's only place is still free for "a".
  set.addBuffer("a", 2);
  testing::internal::CaptureStderr();
  set.addBuffer("b", 2);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(set.bufferCount(), 1);
  EXPECT_EQ(set.recordSize(), 8);
  EXPECT_STREQ(set.buffer(0)->getName(), "a");
}

}  // namespace
