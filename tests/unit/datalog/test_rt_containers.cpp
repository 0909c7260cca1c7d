// The real-time array and list of the data-log client library.
#include <gtest/gtest.h>

#include "rt_array.h"
#include "rt_list.h"

namespace {

// size() is a remembered count and no proof of storage: after release() it still says 5 while
// elements() is null, so the pointer has to be checked before elements are used.
TEST(RTArray, ReallocationDiscardsAndReleaseKeepsTheCount) {
  qonRTArray<unsigned char> a(0);
  EXPECT_EQ(a.size(), 0);
  EXPECT_EQ(a.elements(), nullptr);
  ASSERT_TRUE(a.reallocate(5));
  EXPECT_EQ(a.size(), 5);
  EXPECT_NE(a.elements(), nullptr);
  a.release();
  EXPECT_EQ(a.size(), 5);
  EXPECT_EQ(a.elements(), nullptr);
}

// Counts living objects through its default constructor and destructor. The implicit copy
// constructor does not count, so copied elements would push `alive` below its true value.
struct Counted {
  static int alive;
  int value = 7;
  Counted() { alive++; }
  ~Counted() { alive--; }
};
int Counted::alive = 0;

TEST(RTArray, ClassElementsAreConstructedAndDestroyed) {
  {
    qonRTArray<Counted> a(3);
    EXPECT_EQ(Counted::alive, 3);
    EXPECT_EQ(a[2].value, 7);
    // The three old elements are destroyed and one new one is constructed, so the count goes from
    // 3 to 1.
    a.reallocate(1);
    EXPECT_EQ(Counted::alive, 1);
  }
  EXPECT_EQ(Counted::alive, 0);
}

TEST(RTArray, AssignmentKeepsRoomItHasAndGrowsWhenItMust) {
  qonRTArray<int> three(3), ten(10);
  for (int i = 0; i < 3; i++) three[i] = i + 1;
  for (int i = 0; i < 10; i++) ten[i] = 100 + i;

  qonRTArray<int> wide(10);
  // Kept to prove that no new block is taken: 3 elements fit the room for 10, so only size()
  // shrinks.
  const int *storage = wide.elements();
  wide = three;
  EXPECT_EQ(wide.size(), 3);
  EXPECT_EQ(wide.allocated(), 10);
  EXPECT_EQ(wide.elements(), storage);
  EXPECT_EQ(wide[2], 3);

  qonRTArray<int> narrow(3);
  narrow = ten;
  EXPECT_EQ(narrow.size(), 10);
  EXPECT_EQ(narrow.allocated(), 10);
  EXPECT_EQ(narrow[9], 109);

  // Self-assignment must leave the elements as they are.
  narrow = narrow;
  EXPECT_EQ(narrow[9], 109);
}

TEST(RTList, AppendWalkPopAndClear) {
  int a = 1, b = 2, c = 3;
  qonRTList<int> list;
  qonRTListIterator<int> empty(&list);
  EXPECT_EQ(empty.first(), nullptr);
  EXPECT_EQ(empty.next(), nullptr);
  EXPECT_EQ(list.popFront(), nullptr);

  list.append(&a);
  list.append(&b);
  list.append(&c);
  qonRTListIterator<int> walk(&list);
  EXPECT_EQ(walk.first(), &a);
  EXPECT_EQ(walk.next(), &b);
  EXPECT_EQ(walk.next(), &c);
  EXPECT_EQ(walk.next(), nullptr);
  EXPECT_EQ(walk.next(), nullptr);

  EXPECT_EQ(list.popFront(), &a);
  EXPECT_EQ(list.size(), 2);
  // first() starts again from the list's present head, so an iterator made before popFront() can
  // be reused.
  EXPECT_EQ(walk.first(), &b);
  list.clear();
  EXPECT_EQ(list.size(), 0);
  EXPECT_EQ(walk.first(), nullptr);
  EXPECT_EQ(b, 2) << "the elements are the caller's";

  // The list is usable again after clearing, and its tail was reset.
  list.append(&c);
  EXPECT_EQ(list.popFront(), &c);
  EXPECT_EQ(list.popFront(), nullptr);
}

}  // namespace
