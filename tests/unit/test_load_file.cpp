// The load sequence: a dataset file becomes the streams of a dataset.
#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "load_file.h"
#include "memory_room.h"

namespace {

// A dataset file in a temporary folder, removed with the object.
class TempFile {
 public:
  // mkstemp replaces the X's in place, so the pattern has to be a writable array and path_ can be
  // set only after the call. fdopen takes over the descriptor, so the one fclose flushes and
  // closes everything, and the text is complete on disk when the constructor returns.
  explicit TempFile(const std::string &text) {
    char pattern[] = "/tmp/qon_load_XXXXXX";
    int fd = mkstemp(pattern);
    path_ = pattern;
    FILE *f = fdopen(fd, "wb");
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
  }
  ~TempFile() { remove(path_.c_str()); }
  const char *path() const { return path_.c_str(); }

 private:
  std::string path_;
};

// Owns the dataset for one scope. An ASSERT that fails returns from the test body at once, and the
// destructor still releases the dataset on that way out.
struct Loaded {
  Dataset *d = DatasetCreate(0, 0);
  ~Loaded() { DatasetDestroy(d, 1); }
};

// The hip angles are declared in the order rz, rx, ry, not alphabetically; the tests below address
// streams by this order, so index 1 is hip_rz and index 3 is hip_ry.
const char kWalker[] =
    "$BEGIN_HEADER\n$COLUMN\n$DT 0.01\n$MODEL walker\n$INDIVIDUAL s01\n$SOURCE lab\n$N 3\n"
    "$VAR a m\n$VAR hip_rz rad\n$VAR hip_rx rad\n$VAR hip_ry rad\n$PARAM mass 70 kg\n$END_HEADER\n"
    "$a\n1 2 3\n$hip_rz\n4 5 6\n$hip_rx\n7 8 9\n$hip_ry\n10 11 12\n";

}  // namespace

TEST(LoadFile, FillsTheDatasetFromTheFile) {
  TempFile file(kWalker);
  Loaded l;
  // The result is the number of streams. The file has four $VAR lines and one $PARAM line, and the
  // parameter is not counted.
  ASSERT_EQ(4, DatasetLoadFile(l.d, file.path()));
  EXPECT_STREQ(file.path(), l.d->name);
  EXPECT_STREQ("walker", l.d->model);
  EXPECT_STREQ("s01", l.d->individual);
  EXPECT_STREQ("lab", l.d->source);
  EXPECT_FLOAT_EQ(0.01f, l.d->dt);
  EXPECT_EQ(0, l.d->is_binary);
  EXPECT_EQ(1, l.d->is_column);
  EXPECT_EQ(3, l.d->frame_count);
  EXPECT_EQ(3, l.d->frame_capacity);
  ASSERT_EQ(4, l.d->stream_count);

  const char *names[4];
  ASSERT_EQ(4, DatasetStreamNames(l.d, names, 4));
  EXPECT_STREQ("a", names[0]);
  EXPECT_STREQ("hip_ry", names[3]);

  DataStream *a = DatasetStreamAt(l.d, 0);
  ASSERT_EQ(3, a->sample_count);
  EXPECT_EQ(1.0f, a->samples[0]);
  EXPECT_EQ(3.0f, a->samples[2]);
  EXPECT_STREQ("m", a->units);
  EXPECT_EQ(STREAM_VALUE_FLOAT, a->value_type);
  // Loading fills the samples but not the stream's current value: it still reads 0 although the
  // first sample is 1.
  EXPECT_EQ(0.0, StreamGetValue(a));
  EXPECT_EQ(0, a->is_param);
  EXPECT_EQ(l.d, a->owner);
  // The parameters stay in the file record.
  EXPECT_EQ(nullptr, DatasetFindStream(l.d, "mass"));
}

TEST(LoadFile, ClassifiesAngleStreams) {
  TempFile file(kWalker);
  Loaded l;
  DatasetLoadFile(l.d, file.path());
  EXPECT_EQ(ANGLE_NONE, DatasetStreamAt(l.d, 0)->angle_kind);
  EXPECT_EQ(ANGLE_TRIPLE_YAW, DatasetStreamAt(l.d, 1)->angle_kind);
  EXPECT_EQ(ANGLE_TRIPLE_ROLL, DatasetStreamAt(l.d, 2)->angle_kind);
  EXPECT_EQ(ANGLE_TRIPLE_PITCH, DatasetStreamAt(l.d, 3)->angle_kind);
}

TEST(LoadFile, MissingFileOrRefusedHeaderLeavesTheDatasetUnchanged) {
  TempFile refused("no header here\n1 2 3\n");
  // Each path gets a fresh dataset, so the values checked are the ones DatasetCreate leaves, among
  // them a dt of 0.033.
  for (const char *path : {"/nonexistent/dir/file.txt", refused.path()}) {
    Loaded l;
    EXPECT_EQ(0, DatasetLoadFile(l.d, path)) << path;
    EXPECT_STREQ("", l.d->name);
    EXPECT_STREQ("UNKNOWN", l.d->model);
    EXPECT_STREQ("ANONYMOUS", l.d->individual);
    EXPECT_STREQ("NEW", l.d->source);
    EXPECT_FLOAT_EQ(0.033f, l.d->dt);
    EXPECT_EQ(0, l.d->stream_count);
    EXPECT_EQ(0, l.d->frame_count);
  }
}

TEST(LoadFile, TextsTheFileDoesNotGiveKeepTheirDefaults) {
  TempFile file("$BEGIN_HEADER\n$COLUMN\n$N 1\n$VAR x\n$END_HEADER\n$x\n5\n");
  Loaded l;
  ASSERT_EQ(1, DatasetLoadFile(l.d, file.path()));
  EXPECT_STREQ("UNKNOWN", l.d->model);
  EXPECT_STREQ("ANONYMOUS", l.d->individual);
  EXPECT_STREQ("NEW", l.d->source);
  // Unlike the texts, dt does not keep the dataset's own default. Without a $DT line it goes from
  // 0.033 to 0.008 on a successful load.
  EXPECT_FLOAT_EQ(0.008f, l.d->dt);
}

TEST(LoadFile, NamesDifferingInCaseBothTakeTheLaterDeclaration) {
  TempFile file("$BEGIN_HEADER\n$COLUMN\n$N 2\n$VAR x mm\n$VAR X cm\n$END_HEADER\n$x\n1 2\n$X\n3 4\n");
  Loaded l;
  testing::internal::CaptureStderr();
  ASSERT_EQ(2, DatasetLoadFile(l.d, file.path()));
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(2, l.d->stream_count);
  DataStream *lower = DatasetStreamAt(l.d, 0);
  DataStream *upper = DatasetStreamAt(l.d, 1);
  EXPECT_STREQ("x", lower->name);
  EXPECT_STREQ("X", upper->name);
  for (DataStream *s : {lower, upper}) {
    // The unit comes from the second declaration in both streams, so the "mm" given for the
    // lower-case name appears nowhere.
    EXPECT_STREQ("cm", s->units);
    ASSERT_EQ(2, s->sample_count);
    // Both labels select the first declaration in the column reader, so the
    // later variable's buffer stays zero and both streams copy it.
    EXPECT_EQ(0.0f, s->samples[0]);
  }
}

TEST(LoadFile, LongPathIsCutToTheNameField) {
  // The prefix has 14 characters, so the directory has 164 and the whole path 170, well over the
  // 127 that the name keeps. The load must still open the file by its full path; only the stored
  // name is cut.
  std::string dir = "/tmp/qon_load_" + std::string(150, 'p');
  std::string path = dir + "/f.txt";
  ASSERT_EQ(0, mkdir(dir.c_str(), 0700));
  FILE *f = fopen(path.c_str(), "wb");
  fputs("$BEGIN_HEADER\n$COLUMN\n$N 1\n$VAR x\n$END_HEADER\n$x\n5\n", f);
  fclose(f);
  Loaded l;
  EXPECT_EQ(1, DatasetLoadFile(l.d, path.c_str()));
  EXPECT_EQ(path.substr(0, 127), l.d->name);
  remove(path.c_str());
  rmdir(dir.c_str());
}

// A file whose contents do not fit in memory: the load says so, with the
// size it needed, apart from a file it cannot open or a refused header.
TEST(LoadFile, ResultsTellNoFileAndRefusedHeaderFromNoMemory) {
  // 300 variables of 1000 frames at 4 bytes each come to 1,200,000 bytes, just over the 1 << 20
  // (1,048,576) limit used below. The text holds values for v0 alone, so the size expected follows
  // from the declared counts and not from the values present.
  std::string columns = "$BEGIN_HEADER\n$COLUMN\n$N 1000\n";
  for (int v = 0; v < 300; v++) columns += "$VAR v" + std::to_string(v) + "\n";
  columns += "$END_HEADER\n$v0\n";
  for (int f = 0; f < 1000; f++) columns += "1 ";
  TempFile big(columns + "\n"), refused("no header\n");
  struct Case {
    const char *path;
    size_t limit;
    int result;
    size_t needed;
  } cases[] = {
      {"/nonexistent/file", 0, 0, 0},
      {refused.path(), 0, 0, 0},
      {big.path(), 1 << 20, DATASET_LOAD_NO_MEMORY, 300 * 1000 * 4},
      {big.path(), 0, 300, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.path) + " limit " + std::to_string(c.limit));
    Loaded l;
    // No case expects 7, so a result of 0 proves that the load wrote the size itself, on success
    // and on the other failures too.
    size_t needed = 7;
    MemorySetCommitLimit(c.limit);
    testing::internal::CaptureStderr();
    EXPECT_EQ(c.result, DatasetLoadFile(l.d, c.path, &needed));
    testing::internal::GetCapturedStderr();
    // The limit is not tied to a dataset and would stay in force for later cases and tests. Zero
    // lifts it: the last case loads the big file with that setting.
    MemorySetCommitLimit(0);
    EXPECT_EQ(c.needed, needed);
  }
}
