// The load sequence: a dataset file becomes the streams of a dataset.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "dataset_text.h"
#include "datafile.h"
#include "dataset_load.h"
#include "memory_room.h"

namespace {

// A dataset file in a temporary folder, removed with the object.
class TempFile {
 public:
  // mkstemp creates the file and writes its name over the X's, so the path is taken from pattern
  // only after the call. fdopen takes over the descriptor, and fclose closes both. The size is
  // passed on its own because binary data may hold zero bytes.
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

// A new dataset for each load, destroyed together with its streams even when an ASSERT leaves the
// test early.
struct Loaded {
  Dataset *d = DatasetCreate(0, 0);
  ~Loaded() { DatasetDestroy(d, 1); }
};

// Four variables of three frames in blocks of their own. The values run from 1 to 12 in the order
// of the header, so a sample in the wrong stream or frame shows at once.
const char kWalker[] =
    "$BEGIN_HEADER\n$COLUMN\n$DT 0.01\n$MODEL walker\n$INDIVIDUAL s01\n$SOURCE lab\n$N 3\n"
    "$VAR a m\n$VAR hip_rz rad\n$VAR hip_rx rad\n$VAR hip_ry rad\n$PARAM mass 70 kg\n$END_HEADER\n"
    "$a\n1 2 3\n$hip_rz\n4 5 6\n$hip_rx\n7 8 9\n$hip_ry\n10 11 12\n";

}  // namespace

TEST(LoadFile, FillsTheDatasetFromTheFile) {
  TempFile file(kWalker);
  Loaded l;
  // The result is the number of variables loaded. The ASSERT also protects the lines below, which
  // read streams by index.
  ASSERT_EQ(4, DatasetLoadFile(l.d, file.path()));
  EXPECT_STREQ(file.path(), l.d->name);
  EXPECT_STREQ("walker", l.d->model);
  EXPECT_STREQ("s01", l.d->individual);
  EXPECT_STREQ("lab", l.d->source);
  EXPECT_FLOAT_EQ(0.01f, l.d->dt);
  EXPECT_EQ(0, l.d->is_binary);
  EXPECT_EQ(1, l.d->is_column);
  EXPECT_EQ(3, l.d->frame_count);
  // The streams get room for exactly the frames of the file, with none to spare.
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
  // The current value stays 0 although the first sample is 1: loading fills the samples and does
  // not move the stream to a frame.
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
  // The kind follows the axis at the end of the name: rz is yaw, rx roll and ry pitch. A name
  // without such an ending is no angle, although all four streams are loaded alike.
  EXPECT_EQ(ANGLE_NONE, DatasetStreamAt(l.d, 0)->angle_kind);
  EXPECT_EQ(ANGLE_TRIPLE_YAW, DatasetStreamAt(l.d, 1)->angle_kind);
  EXPECT_EQ(ANGLE_TRIPLE_ROLL, DatasetStreamAt(l.d, 2)->angle_kind);
  EXPECT_EQ(ANGLE_TRIPLE_PITCH, DatasetStreamAt(l.d, 3)->angle_kind);
}

namespace {

// What a dataset holds before any load. A load that failed halfway and had already set the name,
// the time step or a stream would show here.
void ExpectNewDataset(const Dataset *d) {
  EXPECT_STREQ("", d->name);
  EXPECT_STREQ("UNKNOWN", d->model);
  EXPECT_STREQ("ANONYMOUS", d->individual);
  EXPECT_STREQ("NEW", d->source);
  EXPECT_FLOAT_EQ(0.033f, d->dt);
  EXPECT_EQ(0, d->stream_count);
  EXPECT_EQ(0, d->frame_count);
}

}  // namespace

TEST(LoadFile, MissingFileOrRefusedHeaderLeavesTheDatasetUnchanged) {
  TempFile refused("no header here\n1 2 3\n");
  for (const char *path : {"/nonexistent/dir/file.txt", refused.path(), ""}) {
    SCOPED_TRACE(path);
    Loaded l;
    EXPECT_EQ(0, DatasetLoadFile(l.d, path));
    ExpectNewDataset(l.d);
  }
}

// A FIFO without a writer, a directory and a device that never ends are
// refused as files that cannot be opened, at once.
TEST(LoadFile, NoRegularFileIsRefusedWithoutWaiting) {
  char dir[] = "/tmp/qon_load_XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir));
  std::string fifo = std::string(dir) + "/fifo";
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  // The cast gives the three entries one type. Without it the list would mix char * and const char
  // *, and the loop would not compile.
  for (const char *path : {fifo.c_str(), (const char *)dir, "/dev/zero"}) {
    SCOPED_TRACE(path);
    Loaded l;
    // The load runs on a thread of its own so that the test can stop waiting for it. The lambda
    // uses l and path by reference, which holds because get() below waits for the thread before
    // either goes away.
    std::future<int> loaded = std::async(std::launch::async, [&] { return DatasetLoadFile(l.d, path); });
    if (loaded.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      ADD_FAILURE() << "still waiting after 5 s";
      // A writer lets a reader that waits for one go on.
      int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      // The non-blocking open succeeds only if a reader has the FIFO open. Closing it again gives
      // that reader the end of the file, so the load returns and get() does not hang.
      if (fd >= 0) close(fd);
    }
    EXPECT_EQ(0, loaded.get());
    ExpectNewDataset(l.d);
  }
  // The FIFO goes first, since rmdir removes only an empty folder.
  remove(fifo.c_str());
  rmdir(dir);
}

TEST(LoadFile, TextsTheFileDoesNotGiveKeepTheirDefaults) {
  TempFile file("$BEGIN_HEADER\n$COLUMN\n$N 1\n$VAR x\n$END_HEADER\n$x\n5\n");
  Loaded l;
  ASSERT_EQ(1, DatasetLoadFile(l.d, file.path()));
  EXPECT_STREQ("UNKNOWN", l.d->model);
  EXPECT_STREQ("ANONYMOUS", l.d->individual);
  EXPECT_STREQ("NEW", l.d->source);
  // A file without $DT does not keep the 0.033 of a new dataset: the load sets 0.008. The three
  // texts above do keep what the dataset had.
  EXPECT_FLOAT_EQ(0.008f, l.d->dt);
}

namespace {

// The data part of a binary file: the values one after another, each as the big-endian bytes that
// the binary layouts hold.
std::string floats(std::initializer_list<float> values) {
  std::string bytes;
  for (float x : values) bytes += BigEndian(x);
  return bytes;
}

// One file and what its streams must be. The first three lists run in stream order, and samples
// holds one list of frames per stream. Cases used only by LoadValues leave them empty, as that
// test compares two loads with each other.
struct NamesCase {
  const char *what;
  std::string file;
  std::vector<std::string> names, units;
  std::vector<std::vector<float>> samples;  // per stream
};

// googletest finds this function by the type of its argument, so it must stay in the namespace of
// NamesCase. It prints the label of a failing case and not its members.
void PrintTo(const NamesCase &c, std::ostream *os) { *os << c.what; }

// Two names that differ only in case are two variables, each with its own units.
const char kTwins[] = "$N 2\n$VAR x mm\n$VAR X cm\n$END_HEADER\n";
// One name declared twice gives one stream, with the units of the later declaration.
const char kTwice[] = "$N 2\n$VAR d mm\n$VAR d cm\n$END_HEADER\n";

}  // namespace

class LoadNames : public testing::TestWithParam<NamesCase> {};

// Each stream takes the samples and units of the file variable of exactly
// its name, in every layout.
TEST_P(LoadNames, EachStreamTakesItsOwnVariable) {
  const NamesCase &c = GetParam();
  TempFile file(c.file);
  Loaded l;
  // The reader's messages are captured and dropped. They are not what this test checks.
  testing::internal::CaptureStderr();
  DatasetLoadFile(l.d, file.path());
  testing::internal::GetCapturedStderr();
  // An ASSERT, because the loop indexes the expected lists by the streams of the dataset.
  ASSERT_EQ((int)c.names.size(), l.d->stream_count);
  for (int i = 0; i < l.d->stream_count; i++) {
    DataStream *s = DatasetStreamAt(l.d, i);
    EXPECT_EQ(c.names[(size_t)i], s->name);
    EXPECT_EQ(c.units[(size_t)i], s->units);
    EXPECT_EQ(c.samples[(size_t)i], std::vector<float>(s->samples, s->samples + l.d->frame_count)) << s->name;
  }
}

namespace {

std::vector<NamesCase> NamesCases() {
  // Rows hold frame after frame: 1 3 2 4 in binary rows gives x the samples 1 2 and X 3 4. For d
  // declared twice the second field of each row wins, so d is 3 4; in columns there is just the
  // one block $d to take. The label $A still finds a, as no variable is called A.
  return {
      NamesCase{"twins in ascii columns", std::string("$BEGIN_HEADER\n$COLUMN\n") + kTwins + "$x\n1 2\n$X\n3 4\n",
                  {"x", "X"}, {"mm", "cm"}, {{1, 2}, {3, 4}}},
      NamesCase{"twins in ascii rows", std::string("$BEGIN_HEADER\n") + kTwins + "1 3\n2 4\n",
                  {"x", "X"}, {"mm", "cm"}, {{1, 2}, {3, 4}}},
      NamesCase{"twins in binary columns", std::string("$BEGIN_HEADER\n$BINARY\n$COLUMN\n") + kTwins + floats({1, 2, 3, 4}),
                  {"x", "X"}, {"mm", "cm"}, {{1, 2}, {3, 4}}},
      NamesCase{"twins in binary rows", std::string("$BEGIN_HEADER\n$BINARY\n") + kTwins + floats({1, 3, 2, 4}),
                  {"x", "X"}, {"mm", "cm"}, {{1, 2}, {3, 4}}},
      NamesCase{"a label in capitals", "$BEGIN_HEADER\n$COLUMN\n$N 2\n$VAR a m\n$END_HEADER\n$A\n1 2\n",
                  {"a"}, {"m"}, {{1, 2}}},
      NamesCase{"declared twice in ascii columns", std::string("$BEGIN_HEADER\n$COLUMN\n") + kTwice + "$d\n1 2\n",
                  {"d"}, {"cm"}, {{1, 2}}},
      NamesCase{"declared twice in ascii rows", std::string("$BEGIN_HEADER\n") + kTwice + "1 3\n2 4\n",
                  {"d"}, {"cm"}, {{3, 4}}},
      NamesCase{"declared twice in binary rows", std::string("$BEGIN_HEADER\n$BINARY\n") + kTwice + floats({1, 3, 2, 4}),
                  {"d"}, {"cm"}, {{3, 4}}},
  };
}

std::string CaseName(const testing::TestParamInfo<NamesCase> &info) {
  std::string name = info.param.what;
  // googletest allows only letters, digits and underscores here, so "a label in capitals" becomes
  // a_label_in_capitals. Two labels that differ only in other characters would clash. The cast is
  // needed because isalnum is undefined for negative values.
  for (char &ch : name) ch = isalnum((unsigned char)ch) ? ch : '_';
  return name;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Cases, LoadNames, testing::ValuesIn(NamesCases()), CaseName);

TEST(LoadFile, LongPathIsCutToTheNameField) {
  // The path has 14 + 150 + 6 = 170 characters, more than the 127 that the name field keeps. The
  // load returns 1, so the file was opened by its whole path and only the stored name is cut.
  std::string dir = "/tmp/qon_load_" + std::string(150, 'p');
  std::string path = dir + "/f.txt";
  // The folder name is fixed, so this fails if the folder is already there. The last two lines of
  // the test remove it again.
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

// 300 variables of 1000 frames in ASCII columns, only the first of them
// given: the samples the file declares are what memory is asked for.
static std::string wide_columns() {
  std::string columns = "$BEGIN_HEADER\n$COLUMN\n$N 1000\n";
  for (int v = 0; v < 300; v++) columns += "$VAR v" + std::to_string(v) + "\n";
  columns += "$END_HEADER\n$v0\n";
  for (int f = 0; f < 1000; f++) columns += "1 ";
  return columns + "\n";
}

// A file whose contents do not fit in memory: the load says so, with the
// size it needed, apart from a file it cannot open or a refused header.
TEST(LoadFile, ResultsTellNoFileAndRefusedHeaderFromNoMemory) {
  TempFile big(wide_columns()), refused("no header\n");
  // The samples need 300 * 1000 * 4 = 1200000 bytes, above the limit of 1 << 20 = 1048576. The
  // last case loads the same file with limit 0, which means no limit, so the failure before it
  // comes from memory and not from the file.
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
    // A value that no case expects. It shows that the load writes needed every time, also with 0
    // when memory was not the trouble.
    size_t needed = 7;
    MemoryRoomSetCommitLimit(c.limit);
    testing::internal::CaptureStderr();
    EXPECT_EQ(c.result, DatasetLoadFile(l.d, c.path, &needed));
    testing::internal::GetCapturedStderr();
    // Lifted again before the checks and the next case, so that the limit applies to this one
    // load.
    MemoryRoomSetCommitLimit(0);
    EXPECT_EQ(c.needed, needed);
  }
}

namespace {

// Damaged files of every layout, repaired as they are read.
std::vector<NamesCase> ValuesCases() {
  std::vector<NamesCase> cases = NamesCases();
  // Four frames of three variables. The repaired case below puts a value before the first label,
  // gives a one value too many and b three too few, adds a block $new that the header lacks,
  // leaves c out and ends with a label without a name.
  const std::string columns = "$BEGIN_HEADER\n$COLUMN\n$N 4\n$VAR a m\n$VAR b\n$VAR c\n$END_HEADER\n";
  cases.push_back({"walker", kWalker, {}, {}, {}});
  cases.push_back({"ascii columns repaired", columns + "5\n$a\n1 2 3 4 5\n$b\n6\n$new\n7 8 9\n$ 1\n", {}, {}, {}});
  cases.push_back({"ascii rows cut short", "$BEGIN_HEADER\n$N 5\n$VAR a\n$VAR b\n$END_HEADER\n1 2\n3 4\n5", {}, {}, {}});
  cases.push_back({"ascii rows beyond $N", "$BEGIN_HEADER\n$N 1\n$VAR a\n$VAR b\n$END_HEADER\n1 2\n3 4\n$ c\n5 6\n", {}, {}, {}});
  // Five of the nine floats: a is whole, b lacks its last frame and c has no data at all.
  cases.push_back({"binary columns cut short",
                   "$BEGIN_HEADER\n$BINARY\n$COLUMN\n$N 3\n$VAR a\n$VAR b\n$VAR c\n$END_HEADER\n" + floats({1, 2, 3, 4, 5}),
                   {}, {}, {}});
  cases.push_back({"binary rows cut short",
                   "$BEGIN_HEADER\n$BINARY\n$N 3\n$VAR a\n$VAR b\n$END_HEADER\n" + floats({1, 2, 3, 4, 5}), {}, {}, {}});
  cases.push_back({"no data", columns, {}, {}, {}});
  return cases;
}

}  // namespace

class LoadValues : public testing::TestWithParam<NamesCase> {};

// The values read straight into one matrix are, bit for bit, the widened
// samples of the streams that the load makes, in stream order; the streams
// are the same in all else, and hold no samples.
TEST_P(LoadValues, MatrixHoldsTheStreamsWidenedSamples) {
  TempFile file(GetParam().file);
  Loaded streams, matrix;
  // Zeroed, so that it is in a defined state before the load fills it.
  DataFileValues values = {};
  testing::internal::CaptureStderr();
  int count = DatasetLoadFile(streams.d, file.path());
  std::string one = testing::internal::GetCapturedStderr();
  testing::internal::CaptureStderr();
  EXPECT_EQ(count, DatasetLoadValues(matrix.d, file.path(), &values));
  // The messages must be the same, too: the repairs do not depend on where the values go.
  EXPECT_EQ(one, testing::internal::GetCapturedStderr());
  const Dataset *a = streams.d, *b = matrix.d;
  EXPECT_STREQ(a->model, b->model);
  EXPECT_EQ(a->dt, b->dt);
  ASSERT_EQ(a->stream_count, b->stream_count);
  ASSERT_EQ(a->frame_count, b->frame_count);
  // The loop below computes its index from rows and reads a column for every stream, so both sizes
  // must hold before it starts.
  ASSERT_EQ((size_t)b->frame_count, values.rows);
  ASSERT_EQ((size_t)b->stream_count, values.column_count);
  for (int i = 0; i < a->stream_count; i++) {
    const DataStream *s = DatasetStreamAt(a, i), *t = DatasetStreamAt(b, i);
    EXPECT_STREQ(s->name, t->name);
    EXPECT_STREQ(s->units, t->units);
    EXPECT_EQ(s->angle_kind, t->angle_kind);
    EXPECT_EQ(nullptr, t->samples);
    for (int f = 0; f < a->frame_count; f++) {
      // Column i starts at i * rows. In the walker file, frame 1 of hip_rx (i = 2) is at 2 * 3 + 1
      // = 7 and holds 8.
      double widened = s->samples[f], got = values.values[(size_t)i * values.rows + (size_t)f];
      // Compares the bytes, because == would take -0.0 for 0.0 and would never find a NaN equal to
      // itself.
      EXPECT_EQ(0, memcmp(&widened, &got, sizeof got)) << s->name << " frame " << f;
    }
  }
  DataFileValuesRelease(&values);
}

INSTANTIATE_TEST_SUITE_P(Cases, LoadValues, testing::ValuesIn(ValuesCases()), CaseName);

// The matrix fits in memory or the load says so, with the size of the
// matrix; a file it cannot open or a refused header gives no matrix.
TEST(LoadValues, ResultsTellNoFileAndRefusedHeaderFromNoMemory) {
  TempFile big(wide_columns()), refused("no header\n");
  // The same four cases as for the streams, but a matrix holds doubles: 300 * 1000 * 8 = 2400000
  // bytes, twice the size that the streams need.
  struct Case {
    const char *path;
    size_t limit;
    int result;
    size_t needed;
  } cases[] = {
      {"/nonexistent/file", 0, 0, 0},
      {refused.path(), 0, 0, 0},
      {big.path(), 1 << 20, DATASET_LOAD_NO_MEMORY, 300 * 1000 * 8},
      {big.path(), 0, 300, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.path) + " limit " + std::to_string(c.limit));
    Loaded l;
    DataFileValues values = {};
    size_t needed = 7;
    MemoryRoomSetCommitLimit(c.limit);
    testing::internal::CaptureStderr();
    EXPECT_EQ(c.result, DatasetLoadValues(l.d, c.path, &values, &needed));
    testing::internal::GetCapturedStderr();
    MemoryRoomSetCommitLimit(0);
    EXPECT_EQ(c.needed, needed);
    // A matrix exists exactly when the load returns a positive count. The release below runs for
    // every case, also those that gave none.
    EXPECT_EQ(c.result > 0, values.values != nullptr);
    DataFileValuesRelease(&values);
  }
}

// A dataset that already has streams keeps them, and the matrix has a
// column for each: zeros for a stream that the file does not fill.
TEST(LoadValues, StreamsTheDatasetHadBeforeKeepTheirColumns) {
  TempFile file(kWalker);
  Loaded l;
  // Added before the load, so it takes column 0 and moves the file's variables to columns 1 to 4.
  ASSERT_EQ(0, DatasetAddNamedStream(l.d, "before", NULL, STREAM_VALUE_FLOAT));
  DataFileValues values = {};
  // The result counts the four variables of the file, not the five streams that the dataset then
  // has.
  ASSERT_EQ(4, DatasetLoadValues(l.d, file.path(), &values));
  ASSERT_EQ(5, l.d->stream_count);
  ASSERT_EQ(3u, values.rows);
  ASSERT_EQ(5u, values.column_count);
  // The first three columns of three rows: zeros for "before", then a and hip_rz. The check below
  // reads index 4 * 3 + 2 = 14, the last frame of hip_ry.
  EXPECT_EQ(std::vector<double>({0, 0, 0, 1, 2, 3, 4, 5, 6}), std::vector<double>(values.values, values.values + 9));
  EXPECT_EQ(12.0, values.values[14]);
  DataFileValuesRelease(&values);
}
