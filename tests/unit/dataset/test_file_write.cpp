// Writing a DataFile and reading it back, in every layout, plain and
// scrambled.
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>

#include "datafile_write.h"
#include "dataset_text.h"

namespace {

// Lets FilePtr release a record through DataFileDestroy on every way out of a test, including a
// fatal assertion. A unique_ptr skips the deleter when it holds null.
struct FileDeleter {
  void operator()(DataFile *f) const { DataFileDestroy(f); }
};
using FilePtr = std::unique_ptr<DataFile, FileDeleter>;

// Makes a heap copy because the record takes over its texts; nothing in these tests frees them
// separately.
char *Dup(const char *text) { return strdup(text); }

// Returns a malloc'ed array that is handed on to the record with the variable. Its length is not
// stored, so it must match the record's frame count.
float *Buffer(std::initializer_list<float> values) {
  float *b = (float *)malloc(values.size() * sizeof(float));
  size_t i = 0;
  for (float v : values) b[i++] = v;
  return b;
}

// A record with every kind of content the header carries.
FilePtr Record(bool finite_only) {
  FilePtr f(DataFileCreate());
  f->title = Dup("Trial 3, left side");
  f->when = Dup("2026-12-22 10:00");
  f->source = Dup("lab");
  // A last byte that scrambles to white space must survive the trim.
  f->model = Dup("Jos\xc3\xa9");
  f->individual = Dup("s01");
  f->dt = 0.0125f;
  // Each buffer below holds three values to match this count; the writer has no other way to know
  // how long they are.
  f->frames_read = f->frames_declared = 3;
  f->in_mark = 1;
  f->out_mark = 2;
  // Text rows refuse NaN and infinity, so for that layout 2.5 and 7 take their places. The other
  // layouts must carry the real ones.
  float odd = finite_only ? 2.5f : NAN;
  // A tiny value, the largest finite float and 0.1 show whether the decimal text keeps enough
  // digits to give back the same float.
  DataFileAddVariable(f.get(), "hip_rz", "rad", -3.25, 3.25, Buffer({0.1f, -1e-7f, 3.4028235e38f}));
  DataFileAddVariable(f.get(), "N", "", 0, 0, Buffer({1, 2, 3}));
  DataFileAddVariable(f.get(), "force", "N", 0, 1000, Buffer({finite_only ? 7.0f : INFINITY, odd, -0.0f}));
  DataFileAddParam(f.get(), "mass", 72.5, "kg");
  DataFileAddParam(f.get(), "gain", 0.1, "");
  // Only this parameter is constant, so the read back flags must differ between parameters instead
  // of all being equal.
  DataFileAddParam(f.get(), "g", 9.81, "m/s2")->is_const = 1;
  DataFileAddComment(f.get(), Dup("first comment"));
  // An empty comment still counts as a comment and must not vanish on the way.
  DataFileAddComment(f.get(), Dup(""));
  return f;
}

// Returns the file as a string, or an empty string when the writer refuses the record, so callers
// have to check for emptiness.
std::string Written(const DataFile *file, int layout, int scrambled) {
  char *text = NULL;
  size_t size = 0;
  FILE *out = open_memstream(&text, &size);
  DataFileWriteOptions options = {};
  options.layout = layout;
  options.scrambled = scrambled;
  int r = DataFileWrite(file, out, &options);
  // The stream must be closed before text and size are used, since open_memstream only guarantees
  // them after a flush or close.
  fclose(out);
  // Built with the explicit size because binary samples contain zero bytes, which would otherwise
  // end the string early.
  std::string s(text, size);
  free(text);
  return r == 0 ? s : std::string();
}

void ExpectSameText(const char *a, const char *b) {
  // A missing text must stay missing and not turn into an empty one. On a mismatch the assertion
  // leaves this helper before a null pointer is compared as text.
  ASSERT_EQ(a == NULL, b == NULL);
  if (a) {
    EXPECT_STREQ(a, b);
  }
}

void ExpectSameSample(float a, float b, bool bitwise) {
  if (bitwise || isnan(a)) {
    EXPECT_EQ(isnan(a), isnan(b));
    if (bitwise) {
      EXPECT_EQ(0, memcmp(&a, &b, 4));
    }
  } else {
    EXPECT_EQ(a, b);
    EXPECT_EQ(signbit(a), signbit(b));
  }
}

}  // namespace

struct WriteCase {
  int layout;
  int scrambled;
};

// googletest finds this overload by its name and argument type and uses it to describe the case in
// failure messages.
void PrintTo(const WriteCase &c, std::ostream *os) {
  *os << "layout " << c.layout << (c.scrambled ? ", scrambled" : ", plain");
}

class RoundTrip : public testing::TestWithParam<WriteCase> {};

TEST_P(RoundTrip, ReadsBackTheSameRecord) {
  const WriteCase &c = GetParam();
  // Relies on the order of the layout constants: the binary ones come after the text ones.
  bool binary = c.layout >= DATAFILE_BINARY_COLUMNS;
  FilePtr in = Record(c.layout == DATAFILE_ASCII_ROWS);
  std::string text = Written(in.get(), c.layout, c.scrambled);
  ASSERT_FALSE(text.empty());
  if (c.scrambled) {
    // The word that ends the header must not be readable in a scrambled file.
    EXPECT_EQ(std::string::npos, text.find("$END_HEADER"));
  }

  // Reading a correct file must print nothing, so both output streams are captured around the
  // read.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  FilePtr out(ReadDataText(text));
  EXPECT_EQ("", testing::internal::GetCapturedStdout());
  EXPECT_EQ("", testing::internal::GetCapturedStderr());
  ASSERT_TRUE(out);

  EXPECT_EQ(binary, out->is_binary != 0);
  EXPECT_EQ(c.layout == DATAFILE_ASCII_COLUMNS || c.layout == DATAFILE_BINARY_COLUMNS, out->is_column != 0);
  ExpectSameText(in->title, out->title);
  ExpectSameText(in->when, out->when);
  ExpectSameText(in->source, out->source);
  ExpectSameText(in->model, out->model);
  ExpectSameText(in->individual, out->individual);
  EXPECT_EQ(in->dt, out->dt);
  EXPECT_EQ(3, out->frames_read);
  EXPECT_EQ(0, out->end_reached);
  EXPECT_EQ(1, out->in_mark);
  EXPECT_EQ(2, out->out_mark);
  // Fatal, because the loop indexes both records with the same count.
  ASSERT_EQ(in->var_count, out->var_count);
  for (int v = 0; v < in->var_count; v++) {
    SCOPED_TRACE(in->vars[v]->name);
    EXPECT_STREQ(in->vars[v]->name, out->vars[v]->name);
    EXPECT_STREQ(in->vars[v]->units, out->vars[v]->units);
    EXPECT_EQ(in->vars[v]->range_min, out->vars[v]->range_min);
    EXPECT_EQ(in->vars[v]->range_max, out->vars[v]->range_max);
    for (int k = 0; k < 3; k++) ExpectSameSample(in->vars[v]->samples[k], out->vars[v]->samples[k], binary);
  }
  ASSERT_EQ(3, out->param_count);
  for (int i = 0; i < 3; i++) {
    EXPECT_STREQ(in->params[i]->name, out->params[i]->name);
    EXPECT_EQ(in->params[i]->value, out->params[i]->value);
    EXPECT_STREQ(in->params[i]->units, out->params[i]->units);
    EXPECT_EQ(in->params[i]->is_const, out->params[i]->is_const) << in->params[i]->name;
  }
  // The reader has to recognise by itself whether the file was scrambled; it is given only the
  // text.
  EXPECT_EQ(c.scrambled, out->scrambled);
  ASSERT_EQ(2, out->comment_count);
  EXPECT_STREQ("first comment", out->comments[0]);
  EXPECT_STREQ("", out->comments[1]);
}

// Runs each of the four layouts both plain and scrambled, eight cases in all.
INSTANTIATE_TEST_SUITE_P(Layouts, RoundTrip,
                         testing::Values(WriteCase{DATAFILE_ASCII_COLUMNS, 0}, WriteCase{DATAFILE_ASCII_COLUMNS, 1},
                                         WriteCase{DATAFILE_ASCII_ROWS, 0}, WriteCase{DATAFILE_ASCII_ROWS, 1},
                                         WriteCase{DATAFILE_BINARY_COLUMNS, 0},
                                         WriteCase{DATAFILE_BINARY_COLUMNS, 1}, WriteCase{DATAFILE_BINARY_ROWS, 0},
                                         WriteCase{DATAFILE_BINARY_ROWS, 1}));

TEST(DataFileWrite, BinarySamplesAreBigEndian) {
  FilePtr f(DataFileCreate());
  f->frames_read = 2;
  DataFileAddVariable(f.get(), "a", "m", 0, 1, Buffer({1.0f, -2.5f}));
  DataFileAddVariable(f.get(), "b", "m", 0, 1, Buffer({3.14159274f, 0.0f}));
  std::string cols = Written(f.get(), DATAFILE_BINARY_COLUMNS, 0);
  std::string rows = Written(f.get(), DATAFILE_BINARY_ROWS, 0);
  // The last 16 bytes are two variables of two 4-byte samples. Columns store all of a, then all of
  // b: 1, -2.5, pi, 0. Rows store frame by frame: 1, pi, -2.5, 0. The length is passed explicitly
  // because the data contains zero bytes.
  EXPECT_EQ(std::string("\x3F\x80\x00\x00\xC0\x20\x00\x00\x40\x49\x0F\xDB\x00\x00\x00\x00", 16),
            cols.substr(cols.size() - 16));
  EXPECT_EQ(std::string("\x3F\x80\x00\x00\x40\x49\x0F\xDB\xC0\x20\x00\x00\x00\x00\x00\x00", 16),
            rows.substr(rows.size() - 16));
}

TEST(DataFileWrite, RefusesWhatALayoutCannotCarry) {
  struct Case {
    const char *name;
    float sample;
    int layout;
    int problem;
  } cases[] = {
      {"hip-angle", 1, DATAFILE_ASCII_COLUMNS, DATAFILE_WRITE_NOT_A_LABEL},  // no label reads the whole name
      {"hip-angle", 1, DATAFILE_ASCII_ROWS, DATAFILE_WRITE_OK},
      {"2nd", 1, DATAFILE_ASCII_COLUMNS, DATAFILE_WRITE_NOT_A_LABEL},
      {"hip angle", 1, DATAFILE_BINARY_ROWS, DATAFILE_WRITE_NOT_A_WORD},
      {"", 1, DATAFILE_BINARY_COLUMNS, DATAFILE_WRITE_NOT_A_WORD},
      {"a", INFINITY, DATAFILE_ASCII_ROWS, DATAFILE_WRITE_NOT_FINITE},  // rows hold decimal numbers only
      {"a", NAN, DATAFILE_ASCII_ROWS, DATAFILE_WRITE_NOT_FINITE},
      {"a", INFINITY, DATAFILE_ASCII_COLUMNS, DATAFILE_WRITE_OK},
      {"a", NAN, DATAFILE_BINARY_ROWS, DATAFILE_WRITE_OK},
      {"a", 1, 7, DATAFILE_WRITE_BAD_LAYOUT},
  };
  for (const Case &c : cases) {
    FilePtr f(DataFileCreate());
    f->frames_read = 2;
    DataFileAddVariable(f.get(), "ok", "m", 0, 1, Buffer({1, 2}));
    // The problem sits in the second variable and second frame, so the reported index 1 differs
    // both from the initial -1 and from a default 0.
    DataFileAddVariable(f.get(), c.name, "m", 0, 1, Buffer({0, c.sample}));
    int variable = -1, frame = -1;
    DataFileWriteOptions options = {};
    options.layout = c.layout;
    EXPECT_EQ(c.problem, DataFileWriteCheck(f.get(), &options, &variable, &frame)) << c.name << " layout " << c.layout;
    // A bad layout concerns the whole file, so no variable is expected for it.
    if (c.problem != DATAFILE_WRITE_OK && c.problem != DATAFILE_WRITE_BAD_LAYOUT) {
      EXPECT_EQ(1, variable) << "the variable concerned";
    }
    if (c.problem == DATAFILE_WRITE_NOT_FINITE) {
      EXPECT_EQ(1, frame);
    }
    char *text = NULL;
    size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    // The writer applies the same rules as the check and must refuse before its first byte, which
    // the size test below confirms.
    EXPECT_EQ(c.problem == DATAFILE_WRITE_OK ? 0 : -1, DataFileWrite(f.get(), out, &options));
    fclose(out);
    if (c.problem != DATAFILE_WRITE_OK) {
      EXPECT_EQ(0u, size) << "nothing is written";
    }
    free(text);
  }
}

TEST(DataFileWrite, ColumnLabelsMustDifferBeyondCase) {
  // Only text columns refuse names that differ just in case; the other two layouts accept the same
  // record.
  for (int layout : {DATAFILE_ASCII_COLUMNS, DATAFILE_ASCII_ROWS, DATAFILE_BINARY_COLUMNS}) {
    FilePtr f(DataFileCreate());
    f->frames_read = 1;
    DataFileAddVariable(f.get(), "knee", "rad", 0, 1, Buffer({1}));
    DataFileAddVariable(f.get(), "KNEE", "rad", 0, 1, Buffer({2}));
    char *text = NULL;
    size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    DataFileWriteOptions options = {};
    options.layout = layout;
    EXPECT_EQ(layout == DATAFILE_ASCII_COLUMNS ? -1 : 0, DataFileWrite(f.get(), out, &options)) << layout;
    int variable = -1, frame = -1;
    if (layout == DATAFILE_ASCII_COLUMNS) {
      EXPECT_EQ(DATAFILE_WRITE_CASE_TWIN, DataFileWriteCheck(f.get(), &options, &variable, &frame));
      EXPECT_EQ(0, variable) << "the earlier of the two";
    }
    fclose(out);
    free(text);
  }
}

TEST(DataFileWrite, KeywordNamesStayLabels) {
  FilePtr f(DataFileCreate());
  f->frames_read = 1;
  DataFileAddVariable(f.get(), "DT", "s", 0, 1, Buffer({4}));
  std::string text = Written(f.get(), DATAFILE_ASCII_COLUMNS, 0);
  // The pattern includes the line breaks, so DT has to stand on a label line of its own with its
  // sample 4 directly below it.
  EXPECT_NE(std::string::npos, text.find("\n$ DT\n4\n"));
}
