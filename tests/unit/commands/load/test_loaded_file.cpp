// One file as qon_load reads it: why it could not be read, the reader's
// messages collected instead of printed, and the columns of its values.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "dataset_text.h"
#include "load_columns.h"
#include "loaded_file.h"
#include "memory_room.h"
#include "temp_folder.h"

namespace {

// One read with both standard streams captured. The capture spans only LoadedFileRead and ends
// inside the constructor, so a test can print or start a capture of its own afterwards.
struct Loaded {
  LoadedFile f;
  std::string out, err;  // what reached the standard streams
  explicit Loaded(const std::string &path) {
    LoadedFileInit(&f);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    LoadedFileRead(&f, path.c_str());
    err = testing::internal::GetCapturedStderr();
    out = testing::internal::GetCapturedStdout();
  }
  ~Loaded() { LoadedFileRelease(&f); }
  // Copies the texts, so the vector does not depend on the log inside f, which the destructor
  // releases.
  std::vector<std::string> repairs() const {
    return std::vector<std::string>(f.repairs.messages, f.repairs.messages + f.repairs.count);
  }
};

// Three defects, one message each: $BOGUS is no keyword, a has four values for three frames, and b
// has one. As repaired, a is 1 2 3 and b is 5 5 5.
const char kDamaged[] = "$BEGIN_HEADER\n$COLUMN\n$N 3\n$VAR a m\n$VAR b\n$BOGUS\n$END_HEADER\n$a\n1 2 3 4\n$b\n5\n";

}  // namespace

TEST(LoadedFile, SaysWhyAFileCannotBeRead) {
  TempFolder dir;
  // A plain blocking open of a FIFO for reading waits until a writer comes. No writer ever comes
  // here, so a reader that opened it that way would hang the test.
  std::string fifo = dir.at("fifo");
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  struct Case {
    std::string path;
    int result;
    const char *reason;
  } cases[] = {
      {dir.at("none.txt"), LOADED_CANNOT_OPEN, "No such file or directory"},
      {dir.folder("sub"), LOADED_CANNOT_OPEN, "Is a directory"},
      {fifo, LOADED_CANNOT_OPEN, "not a regular file"},  // without waiting for a writer
      {dir.at("none/x.txt"), LOADED_CANNOT_OPEN, "No such file or directory"},
      {dir.write("empty", ""), LOADED_REFUSED, "the file is empty"},
      {dir.write("plain", "not a header\n$N 3\n"), LOADED_REFUSED, "no $BEGIN_HEADER on its first line"},
      {dir.write("open", "$BEGIN_HEADER\n$N 3\n"), LOADED_REFUSED,
       "the header does not end: no $END_HEADER before the end of the file"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    Loaded l(c.path);
    EXPECT_EQ(c.result, l.f.result);
    EXPECT_STREQ(c.reason, l.f.reason);
    // A file that could not be read leaves no record behind, whether it failed at the open or was
    // refused for its header.
    EXPECT_EQ(nullptr, l.f.file);
    EXPECT_EQ("", l.out + l.err);
  }
}

TEST(LoadedFile, CollectsEveryMessageAndPrintsNothing) {
  TempFolder dir;
  Loaded l(dir.write("damaged.txt", kDamaged));
  ASSERT_EQ(LOADED_OK, l.f.result);
  ASSERT_NE(nullptr, l.f.file);
  EXPECT_EQ("", l.out + l.err);
  EXPECT_EQ(
      (std::vector<std::string>{
          ": Unknown keyword '$BOGUS' in data file",
          "Read Ascii Column Data: Warning.. extra points \n   in variable a are being dropped!.",
          "Read Ascii Column Data:  Not enough points found in variable ``b''.\n       .  Extending final value."}),
      l.repairs());
  // The same texts, in the same order, as the reader prints without a collector.
  FILE *f = fopen(dir.at("damaged.txt").c_str(), "rb");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  DataFile *file = NULL;
  DataFileRead(f, NULL, &file, NULL);
  DataFileDestroy(file);
  std::string err = testing::internal::GetCapturedStderr();
  std::string out = testing::internal::GetCapturedStdout();
  fclose(f);
  std::string joined;
  for (const std::string &m : l.repairs()) joined += m + "\n";
  // The notice of $BOGUS goes to stdout and the two repairs to stderr. The notice is also the
  // first message, so out followed by err gives the collector's order. The collector drops the
  // newline that ends a message, hence the one added back above.
  EXPECT_EQ(out + err, joined);
}

TEST(LoadedFile, NamesTheMemoryThatWasMissing) {
  TempFolder dir;
  // 100000 frames of one 4-byte float make exactly 400000 bytes of data. The file is complete, and
  // memory is the one thing that can fail.
  std::string text = "$BEGIN_HEADER\n$BINARY\n$COLUMN\n$N 100000\n$VAR a\n$END_HEADER\n" + std::string(400000, '\0');
  std::string path = dir.write("big.dat", text);
  // The limit of 100000 bytes is a quarter of what the samples take. It is lifted right after the
  // read, before any check, so it cannot reach the checks or later tests.
  MemoryRoomSetCommitLimit(100000);
  Loaded l(path);
  MemoryRoomSetCommitLimit(0);
  EXPECT_EQ(LOADED_NO_MEMORY, l.f.result);
  EXPECT_GE(l.f.needed, (size_t)100000);
  EXPECT_EQ("", l.out + l.err);
}

// The values read straight into a matrix are the columns' samples widened,
// whatever the layout and however the header names its variables.
TEST(LoadedFile, ReadsIntoAMatrixTheWidenedColumns) {
  TempFolder dir;
  // Three declarations but two names, and no $N: the number of frames has to come from the 300000
  // rows themselves.
  std::string big = "$BEGIN_HEADER\n$ROW\n$VAR a\n$VAR b\n$VAR a s\n$END_HEADER\n";
  for (int k = 0; k < 300000; k++) big += std::to_string(k) + " " + std::to_string(k * 0.25) + " -" + std::to_string(k) + "\n";
  const std::string texts[] = {
      kDamaged,  // repairs
      "$BEGIN_HEADER\n$COLUMN\n$N 2\n$VAR a\n$END_HEADER\n$a\n1 2\n$c\n3 4\n",  // a variable the header lacks
      "$BEGIN_HEADER\n$ROW\n$N 2\n$VAR x\n$VAR X s\n$VAR x m 0 9\n$END_HEADER\n1 2 3\n4 5 6\n",  // twins
      "$BEGIN_HEADER\n$END_HEADER\n",  // nothing
      big,  // read in pieces
  };
  const DataFileMatrixMemory own = {NULL, NULL, NULL};
  int k = 0;
  for (const std::string &text : texts) {
    SCOPED_TRACE(k);
    std::string path = dir.write("f" + std::to_string(k++) + ".txt", text);
    Loaded floats(path);
    LoadedFile m;
    LoadedFileInit(&m);
    // Setting matrix_memory is what asks for a matrix, and it is the one difference between the
    // two reads. It has to be in place after LoadedFileInit and before LoadedFileRead.
    m.matrix_memory = &own;
    LoadedFileRead(&m, path.c_str());
    ASSERT_EQ(LOADED_OK, floats.f.result);
    ASSERT_EQ(LOADED_OK, m.result);
    ASSERT_TRUE(LoadedFileHasMatrix(&m));
    EXPECT_EQ(m.repairs.total, floats.f.repairs.total);
    LoadColumns c;
    ASSERT_EQ(0, LoadColumnsMake(floats.f.file, &c));
    // Column after column, each of c.frames values. For the damaged text that is 1 2 3 5 5 5. For
    // the header without variables the size is 0, and the range copied from the matrix below is
    // empty as well.
    std::vector<double> widened((size_t)c.frames * (size_t)c.count);
    LoadColumnsWiden(&c, widened.data(), 1);
    std::vector<double> read(m.matrix.values, m.matrix.values + widened.size());
    EXPECT_EQ(widened, read);
    // With no values there is nothing to compare the number of rows with, so it is checked only
    // for a matrix that holds some.
    if (!widened.empty()) {
      EXPECT_EQ((size_t)c.frames, m.matrix.rows);
    }
    LoadColumnsRelease(&c);
    LoadedFileRelease(&m);
    EXPECT_EQ(&own, m.matrix_memory);  // the memory stays for the next read
  }
}

// A source of memory that never has any. It makes the request for the matrix fail without a limit
// on the whole process.
static void *refuse(void *, size_t) { return NULL; }
static void give_back(void *, void *block, size_t) { free(block); }

TEST(LoadedFile, AMatrixThatCannotBeHadIsAMemoryResult) {
  TempFolder dir;
  const DataFileMatrixMemory none = {refuse, give_back, NULL};
  LoadedFile m;
  LoadedFileInit(&m);
  m.matrix_memory = &none;
  LoadedFileRead(&m, dir.write("a.txt", "$BEGIN_HEADER\n$ROW\n$VAR a\n$END_HEADER\n1\n2\n").c_str());
  EXPECT_EQ(LOADED_NO_MEMORY, m.result);
  EXPECT_GT(m.needed, (size_t)0);
  // The file itself is sound, yet no record is handed out when its matrix cannot be had. The
  // result is the same one as for samples that do not fit.
  EXPECT_EQ(nullptr, m.file);
  LoadedFileRelease(&m);
}

TEST(LoadColumns, OneColumnPerNameWithItsLaterDeclaration) {
  DataFile *f = ReadDataText("$BEGIN_HEADER\n$ROW\n$N 2\n$VAR x\n$VAR X s\n$VAR x m 0 9\n$END_HEADER\n1 2 3\n4 5 6\n");
  ASSERT_NE(nullptr, f);
  LoadColumns c;
  ASSERT_EQ(0, LoadColumnsMake(f, &c));
  ASSERT_EQ(2, c.count);
  EXPECT_EQ(2, c.frames);
  // The name declared twice keeps the place of its first declaration, column 0, but takes units,
  // range and samples from the later one.
  EXPECT_STREQ("x", c.vars[0]->name);
  EXPECT_STREQ("m", c.vars[0]->units);
  EXPECT_EQ(9.0f, c.vars[0]->range_max);
  EXPECT_STREQ("X", c.vars[1]->name);
  for (int threads : {1, 4}) {
    double values[4] = {0, 0, 0, 0};
    LoadColumnsWiden(&c, values, threads);
    // Each row is x, X, x. Column 0 takes the third field of both rows, 3 and 6, and column 1 the
    // second, 2 and 5. The first field, 1 and 4, is dropped.
    EXPECT_EQ((std::vector<double>{3, 6, 2, 5}), std::vector<double>(values, values + 4));
  }
  LoadColumnsRelease(&c);
  DataFileDestroy(f);
}

TEST(LoadColumns, WidensLargeRecordingsOnSeveralThreadsAlike) {
  // Enough samples for the threads to share the work.
  int frames = LOAD_WIDEN_PARALLEL_ELEMENTS / 8 + 3, vars = 9;
  DataFile *f = DataFileCreate();
  f->frames_declared = f->frames_read = frames;
  for (int v = 0; v < vars; v++) {
    // The block is handed to the record with DataFileAddVariable and is not freed here.
    float *s = (float *)malloc((size_t)frames * sizeof(float));
    for (int k = 0; k < frames; k++) s[k] = (float)k * 0.5f + (float)v;
    DataFileAddVariable(f, ("v" + std::to_string(v)).c_str(), "", 0, 0, s);
  }
  LoadColumns c;
  ASSERT_EQ(0, LoadColumnsMake(f, &c));
  // Nine columns of an eighth of LOAD_WIDEN_PARALLEL_ELEMENTS, plus three frames each, come to
  // more than that number of samples. With fewer variables the total could fall below it.
  std::vector<double> one((size_t)frames * vars), many((size_t)frames * vars);
  LoadColumnsWiden(&c, one.data(), 1);
  LoadColumnsWiden(&c, many.data(), 8);
  EXPECT_EQ(one, many);
  // The last value is that of the last frame of v8. It guards against both runs leaving out the
  // same end of the work, which the comparison above would not show.
  EXPECT_EQ((double)(frames - 1) * 0.5 + 8, many.back());
  LoadColumnsRelease(&c);
  DataFileDestroy(f);
}

TEST(LoadColumns, LayoutNames) {
  struct Case {
    const char *keywords;
    const char *name;
  } cases[] = {{"$COLUMN\n", "ascii-columns"},
               {"", "ascii-rows"},
               {"$BINARY\n$COLUMN\n", "binary-columns"},
               {"$BINARY\n", "binary-rows"}};
  for (const Case &c : cases) {
    // A header without $VAR is enough, since the layout follows from $BINARY and $COLUMN alone.
    // With neither keyword it is ASCII rows.
    DataFile *f = ReadDataText(std::string("$BEGIN_HEADER\n") + c.keywords + "$END_HEADER\n");
    ASSERT_NE(nullptr, f);
    EXPECT_STREQ(c.name, LoadLayoutName(f));
    DataFileDestroy(f);
  }
}
