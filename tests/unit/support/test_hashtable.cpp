// HT_hashtable: replacement and removal, draining on destroy, the message
// lines on the error output, chains, and the string-key callbacks.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "hashtable.h"

namespace {

// Checks a string-keyed hash table through its return values, its counters and buckets, and the
// exact text of its messages. The fixture's table writes messages to a stream in memory and
// releases keys through a callback that notes each one, so a test can prove which copies were
// freed and when. Values stay the caller's throughout: the table stores their addresses and hands
// them back. Later tests cover the string callbacks alone and a table that adds buckets as it
// fills.
const char kNoErrout[] = "HT Hashtable Warning:  HT_error_putmsg():  No error output file, using stderr!\n";

std::string warning(const char *name, const char *message) {
  return std::string("HT Hashtable Warning:  ") + name + "():  " + message + "\n";
}

std::string error(const char *name, const char *message) {
  return std::string("HT Hashtable Error:    ") + name + "():  " + message + "\n";
}

// Key copies released by the table, in the order it released them.
std::vector<std::string> freed_keys;

// The text is noted before the key is released; after string_freeid it could no longer be read.
void recording_freeid(void *key) {
  freed_keys.push_back((const char *)key);
  string_freeid(key);
}

// An error output held in memory.
class MemoryStream {
 public:
  MemoryStream() : file_(open_memstream(&data_, &size_)) {}
  // fclose comes first because it may still write to the buffer, which belongs to the caller and
  // is freed only after that.
  ~MemoryStream() {
    fclose(file_);
    free(data_);
  }
  FILE *file() { return file_; }
  std::string text() {
    // open_memstream brings the pointer and the size up to date only on a flush or close, so
    // without this the text could be stale or missing.
    fflush(file_);
    return std::string(data_, size_);
  }

 private:
  char *data_ = nullptr;
  size_t size_ = 0;
  // Declared after the pointer and the size on purpose. Members are initialised in this order, so
  // their null and zero are set before open_memstream records their addresses; placed later, they
  // could overwrite what it stored.
  FILE *file_;
};

class HashtableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The list is shared by all tests in the process, so each starts by emptying it.
    freed_keys.clear();
    table = HT_hashtable_create(83, errout.file(), string_copyid, recording_freeid, string_cmpid,
                                string_hashid);
  }
  void TearDown() override {
    // Runs before the members are destroyed, so warnings about pairs left in the table still find
    // an open stream. Tests that destroy the table themselves set it to null.
    if (table) HT_hashtable_destroy(table);
  }
  int bucket_of(const char *key) { return string_hashid(key, table->numbuckets); }

  MemoryStream errout;
  HT_hashtable *table = nullptr;
};

TEST_F(HashtableTest, CreatesEmptyBucketsSilently) {
  EXPECT_EQ(table->numbuckets, 83);
  EXPECT_EQ(table->numstored, 0);
  for (int i = 0; i < table->numbuckets; i++) {
    EXPECT_EQ(table->buckets[i].num_nodes, 0);
    EXPECT_EQ(table->buckets[i].firstnode, nullptr);
  }
  EXPECT_EQ(errout.text(), "");
}

TEST_F(HashtableTest, StoreUnderOneKeyTwiceReplacesThePair) {
  int first = 1, second = 2;
  char key[] = "speed";
  EXPECT_EQ(HT_hashtable_store(table, key, &first), nullptr);
  // The table keeps its own copy: changing the caller's text changes nothing.
  key[0] = 'S';
  // The caller's text now reads "Speed", yet the pair is still found under "speed".
  EXPECT_EQ(HT_hashtable_lookup(table, "speed"), &first);
  EXPECT_EQ(HT_hashtable_lookup(table, key), nullptr);

  // A store under a known key returns the value it replaced and releases the old key copy, so
  // exactly one "speed" is noted and the counts stay at 1.
  EXPECT_EQ(HT_hashtable_store(table, "speed", &second), &first);
  EXPECT_EQ(table->numstored, 1);
  EXPECT_EQ(table->buckets[bucket_of("speed")].num_nodes, 1);
  EXPECT_EQ(HT_hashtable_lookup(table, "speed"), &second);
  EXPECT_EQ(freed_keys, std::vector<std::string>{"speed"});
  EXPECT_EQ(errout.text(), "");
}

TEST_F(HashtableTest, RemoveGivesTheValueBackOnce) {
  int value = 5;
  EXPECT_EQ(HT_hashtable_remove(table, "absent"), nullptr);
  EXPECT_EQ(table->numstored, 0);

  HT_hashtable_store(table, "x", &value);
  // A failed removal must neither lower the count nor release a key.
  EXPECT_EQ(HT_hashtable_remove(table, "y"), nullptr);
  EXPECT_EQ(table->numstored, 1);
  EXPECT_TRUE(freed_keys.empty());

  EXPECT_EQ(HT_hashtable_remove(table, "x"), &value);
  EXPECT_EQ(table->numstored, 0);
  EXPECT_EQ(table->buckets[bucket_of("x")].num_nodes, 0);
  EXPECT_EQ(table->buckets[bucket_of("x")].firstnode, nullptr);
  EXPECT_EQ(HT_hashtable_lookup(table, "x"), nullptr);
  // A second removal finds nothing, and the list below proves that the key was not released twice.
  EXPECT_EQ(HT_hashtable_remove(table, "x"), nullptr);
  EXPECT_EQ(freed_keys, std::vector<std::string>{"x"});
  EXPECT_EQ(errout.text(), "");
}

TEST_F(HashtableTest, RefusedStoreOfNullChangesNothing) {
  int value = 1;
  HT_hashtable_store(table, "k", &value);
  // Null is refused because lookup uses it to mean absent. The return value is null both here and
  // for a new key, so a refusal shows only in the message and in the unchanged pair.
  EXPECT_EQ(HT_hashtable_store(table, "k", NULL), nullptr);
  EXPECT_EQ(HT_hashtable_store(table, "new", NULL), nullptr);
  EXPECT_EQ(errout.text(),
            "HT Hashtable Error:    HT_hashtable_store():  Cannot store NULL in hashtable, sorry!\n"
            "HT Hashtable Error:    HT_hashtable_store():  Cannot store NULL in hashtable, sorry!\n");
  EXPECT_EQ(table->numstored, 1);
  EXPECT_EQ(HT_hashtable_lookup(table, "k"), &value);
  EXPECT_EQ(HT_hashtable_lookup(table, "new"), nullptr);
  EXPECT_TRUE(freed_keys.empty());
}

TEST_F(HashtableTest, DestroyDrainsPairsReleasingKeysButNotValues) {
  // Heap values: a table that released them would fail the frees below.
  int *one = (int *)malloc(sizeof(int));
  int *two = (int *)malloc(sizeof(int));
  *one = 11;
  *two = 22;
  // The byte sums are 346 for "two" and 322 for "one"; modulo 83 they give buckets 14 and 73. The
  // order of the freed keys expected below rests on this.
  ASSERT_LT(bucket_of("two"), bucket_of("one"));  // the drain takes higher buckets first
  HT_hashtable_store(table, "one", one);
  HT_hashtable_store(table, "two", two);

  HT_hashtable_destroy(table);
  table = nullptr;
  // One warning for the count that is not zero, then one for each pair still stored.
  EXPECT_EQ(errout.text(), warning("HT_hashtable_destroy", "Non Zero numstored field in hashtable") +
                               warning("HT_hashtable_destroy", "Hashtable not empty, removing element") +
                               warning("HT_hashtable_destroy", "Hashtable not empty, removing element"));
  EXPECT_EQ(freed_keys, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(*one, 11);
  EXPECT_EQ(*two, 22);
  free(one);
  free(two);
}

TEST_F(HashtableTest, CollidingKeysShareOneChainNewestFirst) {
  // Equal byte sums: all three land in one bucket.
  const char *keys[] = {"ab", "ba", "`c"};
  int values[3] = {0, 1, 2};
  int bucket = bucket_of(keys[0]);
  for (int i = 0; i < 3; i++) {
    ASSERT_EQ(bucket_of(keys[i]), bucket);
    HT_hashtable_store(table, keys[i], &values[i]);
  }
  // The reference stays valid through the stores and removals below because this table keeps its
  // bucket array.
  const HT_bucket &chain = table->buckets[bucket];
  EXPECT_EQ(chain.num_nodes, 3);
  ASSERT_NE(chain.firstnode, nullptr);
  EXPECT_STREQ((const char *)chain.firstnode->idtag, "`c");
  EXPECT_STREQ((const char *)chain.firstnode->next->idtag, "ba");
  EXPECT_STREQ((const char *)chain.firstnode->next->next->idtag, "ab");
  EXPECT_EQ(chain.firstnode->next->next->next, nullptr);
  for (int i = 0; i < 3; i++) EXPECT_EQ(HT_hashtable_lookup(table, keys[i]), &values[i]);

  // Unlinking from the middle and from the head keeps the rest reachable.
  EXPECT_EQ(HT_hashtable_remove(table, "ba"), &values[1]);
  EXPECT_EQ(HT_hashtable_lookup(table, "ab"), &values[0]);
  EXPECT_EQ(HT_hashtable_lookup(table, "`c"), &values[2]);
  EXPECT_EQ(HT_hashtable_remove(table, "`c"), &values[2]);
  EXPECT_EQ(HT_hashtable_lookup(table, "ab"), &values[0]);
  EXPECT_EQ(chain.num_nodes, 1);

  // Replacing a pair deep in a chain moves it to the head.
  HT_hashtable_store(table, "ba", &values[1]);
  // The chain was "ba", "ab". The old pair is unlinked and the new one enters at the head, so the
  // length stays 2.
  EXPECT_EQ(HT_hashtable_store(table, "ab", &values[2]), &values[0]);
  EXPECT_STREQ((const char *)chain.firstnode->idtag, "ab");
  EXPECT_EQ(chain.num_nodes, 2);
  EXPECT_EQ(table->numstored, 2);
  HT_hashtable_remove(table, "ab");
  HT_hashtable_remove(table, "ba");
  EXPECT_EQ(errout.text(), "");
}

TEST_F(HashtableTest, KeysWithHighBytesStayInsideTheTable) {
  // Signed byte sums below zero; an index outside the buckets would be
  // caught by the sanitizer build and by the range check.
  const char *keys[] = {"\xff", "\x80\x80", "caf\xc3\xa9", "\xe2\x82\xac", "\xff\xff\xff\xff\xff\xff"};
  // The contents are never read; only the addresses matter.
  int values[5];
  for (int i = 0; i < 5; i++) {
    int b = bucket_of(keys[i]);
    // With signed char "\xff" counts as -1, and -1 % 83 is -1 in C++, so a bare remainder would
    // index before the first bucket. Only the range is checked, not the exact bucket.
    EXPECT_GE(b, 0) << i;
    EXPECT_LT(b, 83) << i;
    EXPECT_EQ(HT_hashtable_store(table, keys[i], &values[i]), nullptr);
  }
  for (int i = 0; i < 5; i++) EXPECT_EQ(HT_hashtable_lookup(table, keys[i]), &values[i]);
  for (int i = 0; i < 5; i++) EXPECT_EQ(HT_hashtable_remove(table, keys[i]), &values[i]);
  EXPECT_EQ(errout.text(), "");
}

TEST(HashtableNoErrout, EveryMessageIsPrecededByTheNoOutputLine) {
  int value = 1;
  // Capture starts before the table is created, because creation itself already reports the
  // missing error file.
  testing::internal::CaptureStderr();
  HT_hashtable *table =
      HT_hashtable_create(83, NULL, string_copyid, string_freeid, string_cmpid, string_hashid);
  HT_hashtable_store(table, "k", NULL);
  HT_hashtable_store(table, "k", &value);
  HT_hashtable_destroy(table);
  // With no table there is no error file to ask for, so this message takes the same route to
  // standard error.
  HT_hashtable_destroy(NULL);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            kNoErrout + warning("HT_hashtable_create", "NULL error file given to HT_hashtable_create") +
                kNoErrout + error("HT_hashtable_store", "Cannot store NULL in hashtable, sorry!") +
                kNoErrout + warning("HT_hashtable_destroy", "Non Zero numstored field in hashtable") +
                kNoErrout + warning("HT_hashtable_destroy", "Hashtable not empty, removing element") +
                kNoErrout + error("HT_hashtable_destroy", "Cannot destroy NULL hashtable"));
}

TEST(HashtableCreate, MissingCallbacksAreReportedInOrder) {
  MemoryStream errout;
  HT_hashtable *table = HT_hashtable_create(7, errout.file(), NULL, NULL, NULL, NULL);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->numbuckets, 7);
  // Destroyed before the text is compared, so the four warnings also prove that an empty table
  // goes without a message and without needing its callbacks.
  HT_hashtable_destroy(table);
  const char *name = "HT_hashtable_create";
  EXPECT_EQ(errout.text(), warning(name, "NULL copyid function given to HT_hashtable_create") +
                               warning(name, "NULL freeid function given to HT_hashtable_create") +
                               warning(name, "NULL cmpid function given to HT_hashtable_create") +
                               warning(name, "NULL hashid function given to HT_hashtable_create"));
}

TEST(HashtableMessages, EachKindHasItsPrefix) {
  // Indexed by the kind itself, so the kinds must run from 0 to 5 in this order. The prefixes are
  // padded to one width, which lines up the function names.
  const char *lines[] = {
      "HT Hashtable Warning:  f():  m\n", "HT Hashtable Debug:    f():  m\n",
      "HT Hashtable Error:    f():  m\n", "HT Hashtable Msg:      f():  m\n",
      "HT Hashtable Internal: f():  m\n", "HT Hashtable Fatal:    f():  m\n",
  };
  MemoryStream errout;
  HT_hashtable *table =
      HT_hashtable_create(1, errout.file(), string_copyid, string_freeid, string_cmpid, string_hashid);
  std::string expected;
  for (int kind = HT_WARNING; kind <= HT_FATAL; kind++) {
    HT_error_putmsg(table, kind, "f", "m");
    expected += lines[kind];
  }
  EXPECT_EQ(errout.text(), expected);
  HT_hashtable_destroy(table);
}

TEST(StringKeys, CompareAsUnsignedBytes) {
  struct Case {
    const char *a, *b;
    // Results are exactly -1, 0 or 1, and a shorter key sorts before a longer one that starts with
    // it. The rows with bytes from 0x80 up would come out reversed if the bytes were compared as
    // signed.
    int result;
  } cases[] = {
      {"a", "b", -1},    {"b", "a", 1},      {"ab", "a", 1},       {"a", "ab", -1},
      {"abc", "abc", 0}, {"", "", 0},        {"\x80", "a", 1},     {"a", "\xff", -1},
      {"x\xe9", "x\x7f", 1}, {"Abc", "abc", -1},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(string_cmpid(c.a, c.b), c.result) << '"' << c.a << "\" vs \"" << c.b << '"';
  }
}

TEST(StringKeys, HashIsTheByteSumModuloBuckets) {
  // 97 + 98 + 99 = 294, and 294 - 3 * 83 = 45. "S" is byte 83 and wraps to 0, so "T" gives 1.
  EXPECT_EQ(string_hashid("abc", 83), 45);
  EXPECT_EQ(string_hashid("", 83), 0);
  EXPECT_EQ(string_hashid("S", 83), 0);
  EXPECT_EQ(string_hashid("T", 83), 1);
  EXPECT_EQ(string_hashid("anything", 1), 0);
  for (int numbuckets : {1, 2, 7, 83, 1000}) {
    // The literal is split before the "a" because a hex escape takes every hex digit that follows
    // and would read it as part of the number.
    for (const char *key : {"\xff", "\x80\x80\x80", "\xfe" "a", "caf\xc3\xa9"}) {
      int b = string_hashid(key, numbuckets);
      EXPECT_GE(b, 0) << numbuckets;
      EXPECT_LT(b, numbuckets) << numbuckets;
    }
  }
}

TEST(StringKeys, CopyIsIndependentOfTheOriginal) {
  char key[] = "name";
  char *copy = (char *)string_copyid(key);
  ASSERT_NE(copy, key);
  // Changing the original exposes a copy that still shares its bytes.
  key[0] = 'N';
  EXPECT_STREQ(copy, "name");
  string_freeid(copy);
}

}  // namespace

// A growing table holds any number of keys with short chains, and behaves
// as a fixed one in every operation, without a message in correct use.
TEST(GrowingHashtable, KeepsEveryKeyAndStaysQuiet) {
  MemoryStream errout;
  HT_hashtable *t = HT_hashtable_create_growing(83, errout.file(), string_copyid, string_freeid, string_cmpid,
                                                string_spread_hashid);
  const int n = 20000;
  std::vector<std::string> keys;
  // The names differ only in their digits. Five digits after the leading 1, the first of them 0 or
  // 1, give sums from 0 to 37, so a plain byte sum would crowd 20000 keys into at most 38 buckets.
  // That is why this table uses the spreading hash.
  for (int i = 0; i < n; i++) keys.push_back("v" + std::to_string(100000 + i));
  // Sized in full before any address is stored, since a later resize could move the values.
  std::vector<int> values(n);
  for (int i = 0; i < n; i++) EXPECT_EQ(nullptr, HT_hashtable_store(t, keys[i].c_str(), &values[i]));
  EXPECT_EQ(n, t->numstored);
  // Starting from 83 buckets, the table must have passed 5000, which keeps the average chain below
  // four pairs.
  EXPECT_GT(t->numbuckets, n / 4);
  int longest = 0;
  for (int b = 0; b < t->numbuckets; b++) longest = std::max(longest, t->buckets[b].num_nodes);
  EXPECT_LT(longest, 32) << "the names spread over the buckets";
  for (int i = 0; i < n; i += 7) EXPECT_EQ(&values[i], HT_hashtable_lookup(t, keys[i].c_str()));
  int other = 0;
  void *old = nullptr;
  // Unlike store, insert returns a status and hands the replaced value back through its last
  // argument, so a refusal (-1) can be told from a new key.
  EXPECT_EQ(0, HT_hashtable_insert(t, keys[5].c_str(), &other, &old));
  EXPECT_EQ(&values[5], old);
  EXPECT_EQ(-1, HT_hashtable_insert(t, "none", nullptr, &old));
  // A refused insert also clears the output, which still held the address from the call before.
  EXPECT_EQ(nullptr, old);
  EXPECT_EQ(n, t->numstored);
  // Removing every pair lets the destroy pass without a warning, so the one refused insert
  // accounts for the whole error text.
  for (int i = 0; i < n; i++) EXPECT_NE(nullptr, HT_hashtable_remove(t, keys[i].c_str()));
  HT_hashtable_destroy(t);
  EXPECT_EQ(error("HT_hashtable_store", "Cannot store NULL in hashtable, sorry!"), errout.text());
}

TEST(StringSpreadHashid, StaysInTheBucketRange) {
  // One bucket leaves 0 as the sole valid index; the empty key and bytes above 0x7F are the inputs
  // most likely to leave the range.
  for (int buckets : {1, 2, 83, 167, 1 << 20}) {
    for (const char *key : {"", "a", "v000001", "\xff\xfe\x80", "hip.rx_2"}) {
      int h = string_spread_hashid(key, buckets);
      EXPECT_GE(h, 0);
      EXPECT_LT(h, buckets);
    }
  }
}
