// The writer's number text and its pieces: every float reads back bit for
// bit through the reader in every layout, whatever the threads, the
// pieces or the form the caller hands the samples in.
#include <gtest/gtest.h>

#include <errno.h>
#include <float.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "datafile_write.h"
#include "dataset_text.h"
#include "text/float_text.h"

namespace {

struct FileDeleter {
  void operator()(DataFile *f) const { DataFileDestroy(f); }
};
using FilePtr = std::unique_ptr<DataFile, FileDeleter>;

std::string TextOf(float x) {
  char text[FLOAT_TEXT_SIZE];
  return std::string(text, FloatTextWrite(text, x));
}

float FromBits(uint32_t bits) {
  float x;
  memcpy(&x, &bits, 4);
  return x;
}

uint32_t BitsOf(float x) {
  uint32_t bits;
  memcpy(&bits, &x, 4);
  return bits;
}

// The text the writer gave before: the shortest of "%.6g" to "%.9g" that
// reads back as the float.
std::string EarlierText(float x) {
  char text[32];
  for (int digits = 6; digits <= 9; digits++) {
    snprintf(text, sizeof text, "%.*g", digits, (double)x);
    if (strtof(text, NULL) == x) break;
  }
  return text;
}

// A record of `vars` variables of the samples, column after column; with
// `own` the record holds them, else it holds none and the caller hands
// them over.
FilePtr Record(const std::vector<float> &samples, int vars, bool own) {
  FilePtr f(DataFileCreate());
  size_t frames = vars ? samples.size() / (size_t)vars : 0;
  f->frames_read = f->frames_declared = (int)frames;
  for (int v = 0; v < vars; v++) {
    float *buffer = NULL;
    if (own) {
      buffer = (float *)malloc((frames ? frames : 1) * sizeof(float));
      if (frames) memcpy(buffer, samples.data() + (size_t)v * frames, frames * sizeof(float));
    }
    DataFileAddVariable(f.get(), ("v" + std::to_string(v)).c_str(), "", 0, 0, buffer);
  }
  return f;
}

// The text written; *result and *error (when given) are the write's own
// result and errno, before the stream is closed.
std::string Written(const DataFile *file, const DataFileWriteOptions &options, int *result = NULL,
                    int *error = NULL) {
  char *text = NULL;
  size_t size = 0;
  FILE *out = open_memstream(&text, &size);
  errno = 0;
  int r = DataFileWrite(file, out, &options);
  int e = errno;
  fclose(out);
  std::string s(text, size);
  free(text);
  if (result) *result = r;
  if (error) *error = e;
  return s;
}

DataFileWriteOptions Options(int layout, int scrambled = 0, int threads = 1) {
  DataFileWriteOptions o = {};
  o.layout = layout;
  o.scrambled = scrambled;
  o.threads = threads;
  return o;
}

// Every sample of the file's text, read back, as bits.
std::vector<uint32_t> ReadBack(const std::string &text, int vars) {
  FilePtr back(ReadDataText(text));
  std::vector<uint32_t> bits;
  if (!back) return bits;
  EXPECT_EQ(vars, back->var_count);
  for (int v = 0; v < back->var_count; v++)
    for (int f = 0; f < back->frames_read; f++) bits.push_back(BitsOf(back->vars[v]->samples[f]));
  return bits;
}

std::vector<uint32_t> BitsOf(const std::vector<float> &samples) {
  std::vector<uint32_t> bits;
  for (float x : samples) bits.push_back(BitsOf(x));
  return bits;
}

}  // namespace

// The hard cases, the texts they take, and what the reader makes of them.
TEST(SampleText, IsTheShortestThatReadsBack) {
  struct Case {
    float x;
    const char *text;
  } cases[] = {
      {0.0f, "0"},
      {-0.0f, "-0"},
      {FLT_MAX, "3.4028235e+38"},
      {-FLT_MAX, "-3.4028235e+38"},
      {FLT_MIN, "1.1754944e-38"},
      {FromBits(0x00000001), "1e-45"},           // the least subnormal
      {FromBits(0x007fffff), "1.1754942e-38"},   // the greatest subnormal
      {FromBits(0x000d111d), "1.2e-39"},
      {0.1f, "0.1"},
      {0.3f, "0.3"},
      {1e-7f, "1e-07"},
      {1e-4f, "1e-04"},
      {1e-3f, "0.001"},
      {1e5f, "1e+05"},
      {1e10f, "1e+10"},
      {1e38f, "1e+38"},
      {1e-38f, "1e-38"},
      {123456.0f, "123456"},
      {16777216.0f, "16777216"},
      {4294967296.0f, "4294967296"},
      {0x1p64f, "1.8446744e+19"},
      {3.1415927f, "3.1415927"},
      {0.33333334f, "0.33333334"},  // nine digits
      {0.030000001f, "0.030000001"},
      {1.0000001f, "1.0000001"},
      {1234.5677f, "1234.5677"},
      {9.999999e-5f, "9.999999e-05"},
      // The texts of the reader's own number tests.
      {1.5f, "1.5"},
      {-2000.0f, "-2000"},
      {0.5f, "0.5"},
      {5.0f, "5"},
      {0.7f, "0.7"},
      {INFINITY, "inf"},
      {-INFINITY, "-inf"},
      {NAN, "NaN"},
  };
  std::string rows, columns = "$a\n";
  std::vector<float> finite;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.text, TextOf(c.x));
    if (isfinite(c.x)) {
      EXPECT_LE(TextOf(c.x).size(), EarlierText(c.x).size());
      finite.push_back(c.x);
      rows += TextOf(c.x) + "\n";
    }
    columns += TextOf(c.x) + "\n";
  }
  std::string n = std::to_string(finite.size());
  FilePtr r(ReadDataText("$BEGIN_HEADER\n$ASCII\n$ROW\n$N " + n + "\n$VAR a\n$END_HEADER\n" + rows));
  FilePtr c(ReadDataText("$BEGIN_HEADER\n$ASCII\n$COLUMN\n$N " + std::to_string(sizeof cases / sizeof cases[0]) +
                         "\n$VAR a\n$END_HEADER\n" + columns));
  ASSERT_TRUE(r && c);
  for (size_t i = 0; i < finite.size(); i++) EXPECT_EQ(BitsOf(finite[i]), BitsOf(r->vars[0]->samples[i])) << i;
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    float x = cases[i].x, y = c->vars[0]->samples[i];
    if (isnan(x))
      EXPECT_TRUE(isnan(y));
    else
      EXPECT_EQ(BitsOf(x), BitsOf(y)) << cases[i].text;
  }
}

// Floats from the whole range, some of every exponent: each reads back bit
// for bit in every layout, plain and scrambled, and no text is longer than
// the one the writer gave before.
TEST(SampleText, FloatsOfEveryExponentReadBackBitForBit) {
  std::vector<float> samples;
  for (uint64_t bits = 0; bits < (1ull << 32); bits += 65537) {
    float x = FromBits((uint32_t)bits);
    if (isfinite(x)) samples.push_back(x);
  }
  for (int e = -45; e <= 38; e++) {
    float p = strtof(("1e" + std::to_string(e)).c_str(), NULL);
    for (float x : {p, nextafterf(p, 0), nextafterf(p, INFINITY), -p}) samples.push_back(x);
  }
  while (samples.size() % 4) samples.push_back(0);
  size_t longer = 0;
  for (float x : samples) longer += TextOf(x).size() > EarlierText(x).size();
  EXPECT_EQ(0u, longer);
  FilePtr file = Record(samples, 4, true);
  for (int layout = DATAFILE_ASCII_COLUMNS; layout <= DATAFILE_BINARY_ROWS; layout++) {
    for (int scrambled = 0; scrambled <= 1; scrambled++) {
      SCOPED_TRACE("layout " + std::to_string(layout) + (scrambled ? ", scrambled" : ", plain"));
      EXPECT_EQ(BitsOf(samples), ReadBack(Written(file.get(), Options(layout, scrambled, 0)), 4));
    }
  }
}

// Rows of the samples, from the column-major matrix of a test; a source
// that fails at frame `fail_at`.
struct RowSource {
  const std::vector<float> *samples;
  size_t frames, vars;
  size_t fail_at;
};

int give_rows(void *user, size_t first, size_t count, float *out) {
  const RowSource *r = (const RowSource *)user;
  if (first + count > r->fail_at) return -1;
  for (size_t f = 0; f < count; f++)
    for (size_t i = 0; i < r->vars; i++) out[f * r->vars + i] = (*r->samples)[i * r->frames + first + f];
  return 0;
}

// However many threads and pieces make it, the file is the same; and the
// caller's doubles, or rows, write as their floats do.
TEST(WritePieces, ThreadsAndFormsGiveTheSameFile) {
  struct Shape {
    int frames, vars;
  } shapes[] = {{100003, 3}, {70000, 1}, {5, 40000}, {0, 3}, {12, 0}, {1, 1}};
  for (const Shape &s : shapes) {
    std::vector<float> samples((size_t)s.frames * (size_t)s.vars);
    for (size_t i = 0; i < samples.size(); i++) samples[i] = (float)((double)(i % 7919) / 7.0 - 500.0);
    std::vector<double> wide(samples.begin(), samples.end());
    std::vector<const float *> floats;
    std::vector<const double *> doubles;
    for (int v = 0; v < s.vars; v++) {
      floats.push_back(samples.data() + (size_t)v * (size_t)s.frames);
      doubles.push_back(wide.data() + (size_t)v * (size_t)s.frames);
    }
    FilePtr own = Record(samples, s.vars, true), none = Record(samples, s.vars, false);
    if (s.vars == 0) own->frames_read = none->frames_read = s.frames;
    for (int layout = DATAFILE_ASCII_COLUMNS; layout <= DATAFILE_BINARY_ROWS; layout++) {
      SCOPED_TRACE(std::to_string(s.frames) + " x " + std::to_string(s.vars) + ", layout " + std::to_string(layout));
      std::string one = Written(own.get(), Options(layout, 0, 1));
      ASSERT_FALSE(one.empty());
      EXPECT_EQ(one, Written(own.get(), Options(layout, 0, 7)));
      DataFileWriteOptions from_floats = Options(layout, 0, 4), from_doubles = Options(layout, 0, 3);
      from_floats.floats = floats.data();
      from_doubles.doubles = doubles.data();
      EXPECT_EQ(one, Written(none.get(), from_floats));
      EXPECT_EQ(one, Written(none.get(), from_doubles));
      RowSource rows = {&samples, (size_t)s.frames, (size_t)s.vars, (size_t)-1};
      DataFileWriteOptions from_rows = Options(layout, 0, 5);
      from_rows.rows = give_rows;
      from_rows.rows_user = &rows;
      int r = 0;
      std::string by_rows = Written(none.get(), from_rows, &r);
      if (layout == DATAFILE_ASCII_ROWS || layout == DATAFILE_BINARY_ROWS) {
        EXPECT_EQ(one, by_rows);
      } else {
        EXPECT_EQ(-1, r) << "rows make no columns";
      }
      if (s.vars > 0) {
        EXPECT_EQ(BitsOf(samples), ReadBack(one, s.vars));
      }
    }
  }
}

// Rows that cannot be had fail the write, whatever piece asks for them.
TEST(WritePieces, RowsThatCannotBeHadFailTheWrite) {
  std::vector<float> samples(100000 * 3, 2.5f);
  FilePtr file = Record(samples, 3, false);
  for (int layout : {DATAFILE_ASCII_ROWS, DATAFILE_BINARY_ROWS}) {
    for (int threads : {1, 6}) {
      SCOPED_TRACE("layout " + std::to_string(layout) + ", threads " + std::to_string(threads));
      RowSource rows = {&samples, 100000, 3, 70000};
      DataFileWriteOptions options = Options(layout, 0, threads);
      options.rows = give_rows;
      options.rows_user = &rows;
      int r = 0, error = 0;
      Written(file.get(), options, &r, &error);
      EXPECT_EQ(-1, r);
      EXPECT_EQ(EIO, error);
    }
  }
}

// A stream that takes `room` bytes and then refuses every write.
struct Refusing {
  size_t room;
};

ssize_t refusing_write(void *cookie, const char *, size_t size) {
  Refusing *r = (Refusing *)cookie;
  if (size > r->room) {
    errno = ENOSPC;
    return -1;
  }
  r->room -= size;
  return (ssize_t)size;
}

// A write the stream refuses ends the writing with the system's reason,
// on one thread or many.
TEST(WritePieces, ARefusedWriteFailsWithItsReason) {
  std::vector<float> samples(200000 * 4, 1.25f);
  FilePtr file = Record(samples, 4, true);
  for (int layout : {DATAFILE_ASCII_ROWS, DATAFILE_ASCII_COLUMNS, DATAFILE_BINARY_ROWS}) {
    for (int threads : {1, 6}) {
      SCOPED_TRACE("layout " + std::to_string(layout) + ", threads " + std::to_string(threads));
      Refusing refusing = {300000};
      cookie_io_functions_t io = {NULL, refusing_write, NULL, NULL};
      FILE *out = fopencookie(&refusing, "w", io);
      DataFileWriteOptions options = Options(layout, 0, threads);
      errno = 0;
      EXPECT_EQ(-1, DataFileWrite(file.get(), out, &options));
      int error = errno;
      EXPECT_EQ(ENOSPC, error);
      fclose(out);
    }
  }
}
