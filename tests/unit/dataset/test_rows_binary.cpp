// ASCII row data and the two binary layouts.
#include <gtest/gtest.h>

#include <malloc.h>
#include <string.h>

#include <memory>
#include <vector>

#include "dataset_text.h"

namespace {

// Frees a record through DataFileDestroy when its owner leaves scope, also when a failed ASSERT
// ends the test early. unique_ptr does not call it for a null pointer.
struct FileDeleter {
  void operator()(DataFile *f) const { DataFileDestroy(f); }
};
using FilePtr = std::unique_ptr<DataFile, FileDeleter>;

// `layout` must bring its own line ends, since nothing is put between it and "$N". Header("", 3,
// 2) gives the lines $BEGIN_HEADER, $N 3, $VAR v0, $VAR v1 and $END_HEADER, and the data can
// follow directly.
std::string Header(const char *layout, int n, int vars) {
  std::string h = std::string("$BEGIN_HEADER\n") + layout + "$N " + std::to_string(n) + "\n";
  for (int v = 0; v < vars; v++) h += "$VAR v" + std::to_string(v) + "\n";
  return h + "$END_HEADER\n";
}

std::vector<float> Samples(const DataFile *file, int v) {
  const float *s = file->vars[v]->samples;
  // Takes exactly frames_read samples, so comparing the result with an expected vector checks the
  // number of frames along with the values.
  return std::vector<float>(s, s + file->frames_read);
}

using V = std::vector<float>;

}  // namespace

// `a` and `b` are the samples expected for the two variables, each `frames` long. `end_reached` is
// 1 where the rows stop short of `declared` or at a word in place of a number, else 0.
struct RowsCase {
  const char *what;
  int declared;
  const char *data;
  int frames;
  int end_reached;
  V a, b;
};

void PrintTo(const RowsCase &c, std::ostream *os) { *os << c.what; }

class AsciiRows : public testing::TestWithParam<RowsCase> {};

TEST_P(AsciiRows, ReadsTheRowsThatAreThere) {
  const RowsCase &c = GetParam();
  FilePtr file(ReadDataText(Header("", c.declared, 2) + c.data));
  ASSERT_TRUE(file);
  EXPECT_EQ(0, file->is_binary);
  EXPECT_EQ(0, file->is_column);
  EXPECT_EQ(c.frames, file->frames_read);
  EXPECT_EQ(c.end_reached, file->end_reached);
  // Fatal, because the lines below index vars[0] and vars[1].
  ASSERT_EQ(2, file->var_count) << "every variable is kept";
  EXPECT_EQ(c.a, Samples(file.get(), 0));
  EXPECT_EQ(c.b, Samples(file.get(), 1));
  // Compares addresses, not values: both tables must lead to the same array.
  EXPECT_EQ(file->vars[0]->samples, file->var_data[0]);
  EXPECT_EQ(file->frames_read, file->out_mark);
}

// Rows up to $N and rows beyond it are two phases, so comments and words are tried in both. A row
// that meets a word is dropped whole and ends the reading: "1 2", "3 x", "5 6" leave one frame. A
// row that only lacks numbers goes on in the next line: "1", "2 skipped", "3 4" are the frames (1,
// 2) and (3, 4).
INSTANTIATE_TEST_SUITE_P(
    Cases, AsciiRows,
    testing::Values(
        RowsCase{"exact", 3, "1 2\n3 4\n5 6\n", 3, 0, {1, 3, 5}, {2, 4, 6}},
        RowsCase{"one more row than declared", 3, "1 2\n3 4\n5 6\n7 8\n", 4, 0, {1, 3, 5, 7}, {2, 4, 6, 8}},
        RowsCase{"fewer rows", 3, "1 2\n3 4\n", 2, 1, {1, 3}, {2, 4}},
        RowsCase{"comment lines in both phases", 2, "$c\n1 2\n$ x y\n3 4\n$d\n5 6\n$e\n", 3, 0, {1, 3, 5}, {2, 4, 6}},
        RowsCase{"two comment lines in a row, in both phases", 2, "$c\n$d\n1 2\n3 4\n$e\n$ f\n5 6\n", 3, 0, {1, 3, 5}, {2, 4, 6}},
        RowsCase{"a dollar later in a line is text", 2, "1 2 $x\n3 4\n", 2, 0, {1, 3}, {2, 4}},
        RowsCase{"text after the last number is ignored", 2, "1 2 junk\n3 4 5 6\n", 2, 0, {1, 3}, {2, 4}},
        RowsCase{"a row spread over two lines", 2, "1\n2 skipped\n3 4\n", 2, 0, {1, 3}, {2, 4}},
        RowsCase{"an extra row without leading blank", 1, "1 2\n30 40\n", 2, 0, {1, 30}, {2, 40}},
        RowsCase{"no final line end", 2, "1 2\n3 4", 2, 0, {1, 3}, {2, 4}},
        RowsCase{"a word among the declared rows", 3, "1 2\n3 x\n5 6\n", 1, 1, {1}, {2}},
        RowsCase{"a word among the extra rows", 1, "1 2\n3 4\n5 x\n7 8\n", 2, 1, {1, 3}, {2, 4}},
        RowsCase{"words are no numbers", 2, "1 2\ninf nan\n", 1, 1, {1}, {2}},
        RowsCase{"an exponent mark without digits", 2, "1 2\n3 4e\n", 1, 1, {1}, {2}},
        RowsCase{"exponents and signs", 1, "-1.5e2 +.25\n", 1, 0, {-150}, {0.25}},
        RowsCase{"nothing declared", 0, "1 2\n3 4\n", 2, 0, {1, 3}, {2, 4}},
        RowsCase{"nothing at all", 2, "", 0, 1, {}, {}}),
    [](const testing::TestParamInfo<RowsCase> &info) {
      std::string name = info.param.what;
      // GoogleTest takes only letters, digits and underscores in a test name, and names must
      // differ after this replacement too. The cast keeps a negative char out of isalnum, where it
      // is undefined.
      for (char &ch : name) ch = isalnum((unsigned char)ch) ? ch : '_';
      return name;
    });

TEST(AsciiRows, ManyExtraRowsGrowTheTableInSteps) {
  std::string data;
  // 240 of the 250 rows lie beyond the declared 10. Each value tells its row, so a sample lost or
  // moved while the table grows shows.
  for (int i = 0; i < 250; i++) data += std::to_string(i) + " " + std::to_string(-i) + "\n";
  FilePtr file(ReadDataText(Header("", 10, 2) + data));
  ASSERT_EQ(250, file->frames_read);
  V a = Samples(file.get(), 0), b = Samples(file.get(), 1);
  for (int i = 0; i < 250; i++) {
    ASSERT_EQ((float)i, a[i]);
    ASSERT_EQ((float)-i, b[i]);
  }
}

TEST(Binary, ThreeFourHundredsAreOneAndPiIsPi) {
  // The explicit length 4 is needed: without it the string would end at the first zero byte.
  std::string bytes = std::string("\x3F\x80\x00\x00", 4) + std::string("\x40\x49\x0F\xDB", 4);
  FilePtr file(ReadDataText(Header("$BINARY\n$COLUMN\n", 2, 1) + bytes));
  ASSERT_EQ(2, file->frames_read);
  EXPECT_EQ(1.0f, file->vars[0]->samples[0]);
  EXPECT_NEAR(3.14159f, file->vars[0]->samples[1], 1e-5);
}

struct BinaryCase {
  const char *layout;
  int declared, vars, samples_present;
  int frames, end_reached;
};

void PrintTo(const BinaryCase &c, std::ostream *os) {
  *os << c.declared << " frames of " << c.vars << " variables, " << c.samples_present << " samples";
}

class BinaryLayouts : public testing::TestWithParam<BinaryCase> {};

// Sample k of the stream is k + 1; columns hold variable after variable,
// rows frame after frame. A sample the file does not hold is 0.0: the
// variables after a short block are zeroed.
TEST_P(BinaryLayouts, ReadsTheCompleteFrames) {
  const BinaryCase &c = GetParam();
  // Memory from malloc comes filled, so that a sample left unwritten shows.
  mallopt(M_PERTURB, 0x5a);
  bool columns = strstr(c.layout, "$COLUMN") != NULL;
  std::string data;
  for (int k = 0; k < c.samples_present; k++) data += BigEndian((float)(k + 1));
  FilePtr file(ReadDataText(Header(c.layout, c.declared, c.vars) + data));
  ASSERT_TRUE(file);
  EXPECT_EQ(c.frames, file->frames_read);
  EXPECT_EQ(c.end_reached, file->end_reached);
  ASSERT_EQ(c.vars, file->var_count);
  for (int v = 0; v < c.vars; v++) {
    for (int f = 0; f < c.frames; f++) {
      // A column block is as long as the declared count, not as the frames read. With 4 declared
      // and 6 samples, frame 1 of variable 1 is k = 1 * 4 + 1 = 5, the last sample present.
      int k = columns ? v * c.declared + f : f * c.vars + v;
      float want = k < c.samples_present ? (float)(k + 1) : 0.0f;
      EXPECT_EQ(want, file->vars[v]->samples[f]) << "variable " << v << " frame " << f;
    }
  }
  // The fill byte holds for the whole process, so it is switched off again for the tests that
  // follow.
  mallopt(M_PERTURB, 0);
}

// Columns give as many frames as the shortest block that has samples: 5 samples for 3 variables of
// 4 fill the first block and put one in the second, so 1 frame is left and the third variable
// reads as zeros. Rows count whole frames, so 5 samples of 3 variables make 1. Unlike ASCII rows,
// samples beyond the declared count are not read, even when $N is 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, BinaryLayouts,
    testing::Values(BinaryCase{"$BINARY\n$ROW\n", 2, 3, 6, 2, 0},
                    BinaryCase{"$BINARY\n$ROW\n", 2, 3, 5, 1, 1},
                    BinaryCase{"$BINARY\n$ROW\n", 2, 3, 8, 2, 0},  // bytes after the last frame are not read
                    BinaryCase{"$BINARY\n$COLUMN\n", 4, 2, 8, 4, 0},
                    BinaryCase{"$BINARY\n$COLUMN\n", 4, 2, 6, 2, 1},
                    BinaryCase{"$BINARY\n$COLUMN\n", 4, 2, 3, 3, 1},
                    BinaryCase{"$BINARY\n$COLUMN\n", 4, 3, 5, 1, 1},
                    BinaryCase{"$BINARY\n$COLUMN\n", 0, 2, 4, 0, 0},
                    BinaryCase{"$BINARY\n$ROW\n", 0, 2, 4, 0, 0},
                    BinaryCase{"$BINARY\n$ROW\n", 5000, 3, 15000, 5000, 0},
                    BinaryCase{"$BINARY\n$ROW\n", 5000, 3, 14999, 4999, 1}));

TEST(Binary, WideFramesAreReadSampleBySample) {
  const int vars = 20000, frames = 2;
  std::string header = Header("$BINARY\n$ROW\n", frames, vars), data;
  // One sample short of two frames: 39,999 are written, so only the first frame is complete and
  // its last sample is 19,999.
  for (int k = 0; k < vars * frames - 1; k++) data += BigEndian((float)k);
  FilePtr file(ReadDataText(header + data));
  EXPECT_EQ(1, file->frames_read);
  EXPECT_EQ(1, file->end_reached);
  EXPECT_EQ((float)(vars - 1), file->vars[vars - 1]->samples[0]);
}
