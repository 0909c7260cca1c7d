// The text readers against a plain reading of the same numbers with strtof:
// a recording shaped like a real one (20 variables, numbers of six
// significant digits), with awkward numbers mixed in, must give every
// sample bit for bit. And a file whose lines end in a carriage return and a
// newline against its twin whose lines end in a newline.
#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "dataset_text.h"
#include "read_in_pieces.h"

namespace {

const int kVars = 20;
const int kFrames = 12000;  // a data section of several blocks

// Numbers that take the slow roads: many digits, exponents at the ends of
// the range and beyond, subnormals, signs, points at either end, zeros.
const char *const kAwkward[] = {
    "0.1",           "-0",          "+0.0e+00",        "0e999",          ".5",
    "5.",            "-.25e+3",     "+7",              "000123.4500",    "1e-45",
    "1.4e-45",       "7e-46",       "1e-50",           "-1e-50",         "1.17549435e-38",
    "1.1754942e-38", "3.4028235e38", "3.4028236e38",   "3.5e38",         "-1e39",
    "16777217",      "16777216.0",  "0.000000000001",  "1e10",           "1e11",
    "123456789012345678901234567890", "0.30000001192092895507812500000001",
    "2.7182818284590452353602874713527e-3", "9999999999e-10", "1.00000005960464477539062",
    "-8.388608e6",   "33554431",    "1E5",             "4.9e-324",       "1e+0000000000000000000000002",
    "18446744073709551617", "-18446744073709551616.0"};

std::string Number(std::mt19937 &rng, double scale) {
  std::uniform_int_distribution<int> pick(0, 99);
  std::normal_distribution<double> gauss(0.0, 1.0);
  char text[64];
  int p = pick(rng);
  if (p < 80) {
    snprintf(text, sizeof text, "%.6g", gauss(rng) * scale);
  } else if (p < 90) {
    return kAwkward[(size_t)pick(rng) % (sizeof kAwkward / sizeof *kAwkward)];
  } else if (p < 95) {
    snprintf(text, sizeof text, "%.17g", gauss(rng) * scale);
  } else {
    snprintf(text, sizeof text, "%+.9e", gauss(rng) * pow(10.0, pick(rng) - 50));
  }
  return text;
}

// One line end in eight is a carriage return and newline; numbers are
// parted by runs of blanks and tabs.
std::string Gap(std::mt19937 &rng) {
  static const char *const gaps[] = {" ", " ", " ", "  ", "\t", " \t  "};
  return gaps[rng() % 6];
}

std::string LineEnd(std::mt19937 &rng) { return rng() % 8 == 0 ? "\r\n" : "\n"; }

struct Recording {
  std::vector<std::vector<std::string>> rows;  // rows[f][v]
};

Recording Make(unsigned seed) {
  std::mt19937 rng(seed);
  Recording r;
  std::vector<double> scale;
  for (int v = 0; v < kVars; v++) scale.push_back(pow(10.0, (int)(rng() % 7) - 3));
  for (int f = 0; f < kFrames; f++) {
    std::vector<std::string> row;
    for (int v = 0; v < kVars; v++) row.push_back(Number(rng, scale[v]));
    r.rows.push_back(row);
  }
  // A number longer than the token buffer keeps its first 511 characters.
  r.rows[kFrames / 2][3] = "1." + std::string(600, '3');
  r.rows[kFrames / 3][4] = std::string(520, '0') + "42";
  return r;
}

std::string Header(const char *layout, int frames) {
  std::string h = std::string("$BEGIN_HEADER\n") + layout + "$N " + std::to_string(frames) + "\n";
  for (int v = 0; v < kVars; v++) h += "$VAR v" + std::to_string(v) + " m -1 1\n";
  return h + "$END_HEADER\n";
}

// The plain reading: strtof of the number's first 511 characters.
float Reference(const std::string &number) {
  std::string kept = number.substr(0, 511);
  return strtof(kept.c_str(), NULL);
}

uint32_t Bits(float x) {
  uint32_t w;
  memcpy(&w, &x, 4);
  return w;
}

struct FileDeleter {
  void operator()(DataFile *f) const { DataFileDestroy(f); }
};

// Every sample of the file against the expected value, bit for bit (any
// not-a-number matches any other).
void ExpectSamples(const DataFile *file, const std::vector<std::vector<float>> &expected) {
  ASSERT_EQ(kVars, file->var_count);
  ASSERT_EQ((int)expected.size(), file->frames_read);
  int wrong = 0;
  for (int f = 0; f < file->frames_read && wrong < 10; f++) {
    for (int v = 0; v < kVars; v++) {
      float got = file->vars[v]->samples[f], want = expected[(size_t)f][(size_t)v];
      if (isnan(want) && isnan(got)) continue;
      if (Bits(got) != Bits(want)) {
        ADD_FAILURE() << "frame " << f << " variable " << v << ": " << got << " instead of " << want;
        wrong++;
      }
    }
  }
}

}  // namespace

TEST(ReaderEquality, AsciiRowsGiveWhatStrtofGives) {
  Recording r = Make(11);
  std::mt19937 rng(5);
  std::vector<std::vector<float>> expected;
  std::string data;
  for (size_t f = 0; f < r.rows.size(); f++) {
    std::vector<float> values;
    for (int v = 0; v < kVars; v++) {
      if (v > 0) data += Gap(rng);
      data += r.rows[f][(size_t)v];
      values.push_back(Reference(r.rows[f][(size_t)v]));
    }
    if (f % 97 == 0) data += " trailing words " + std::string(2000, 'x');  // a long line
    if (f % 501 == 0) data += LineEnd(rng) + "$ a comment line";
    data += LineEnd(rng);
    expected.push_back(values);
  }
  // Shifting the data moves every block boundary to another place in the
  // numbers. The declared count is short of the rows, so the last rows
  // take the road of the rows beyond it.
  for (int shift = 0; shift < 3; shift++) {
    SCOPED_TRACE("shift " + std::to_string(shift));
    std::unique_ptr<DataFile, FileDeleter> file(
        ReadDataText(Header("", kFrames - 150) + std::string((size_t)shift, ' ') + data));
    ASSERT_TRUE(file);
    EXPECT_EQ(0, file->end_reached);
    ExpectSamples(file.get(), expected);
  }
}

TEST(ReaderEquality, AsciiColumnsGiveWhatStrtofGives) {
  Recording r = Make(12);
  std::mt19937 rng(6);
  // Words stand for infinities and not-a-number.
  const struct {
    const char *text;
    float value;
  } words[] = {{"inf", INFINITY}, {"-Inf", -INFINITY}, {"NaN", NAN}, {"+INFINITY", INFINITY}, {"1.5abc", 0.0f}};
  std::vector<std::vector<float>> expected((size_t)kFrames, std::vector<float>(kVars));
  std::string data;
  for (int v = 0; v < kVars; v++) {
    data += "$v" + std::to_string(v) + LineEnd(rng);
    for (int f = 0; f < kFrames; f++) {
      std::string number = r.rows[(size_t)f][(size_t)v];
      float value = Reference(number);
      if (number.size() > 511 || f % 1000 == 7) {  // long tokens would be reported; a word instead
        const auto &w = words[(size_t)(f + v) % 5];
        number = w.text;
        value = w.value;
      }
      expected[(size_t)f][(size_t)v] = value;
      data += number;
      data += f % 5 == 4 ? LineEnd(rng) : Gap(rng);
    }
    data += "\n";
  }
  for (int shift = 0; shift < 3; shift++) {
    SCOPED_TRACE("shift " + std::to_string(shift));
    std::string text = Header("$COLUMN\n", kFrames) + std::string((size_t)shift, '\n') + data;
    testing::internal::CaptureStderr();
    std::unique_ptr<DataFile, FileDeleter> file(ReadDataText(text));
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(file);
    EXPECT_EQ("", err);
    ExpectSamples(file.get(), expected);
  }
}

namespace {

// All that a read gives: what it wrote on both streams and the record.
std::string Outcome(const std::string &text) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  std::unique_ptr<DataFile, FileDeleter> file(ReadDataText(text));
  std::string err = testing::internal::GetCapturedStderr();
  std::ostringstream s;
  s << "stdout: " << testing::internal::GetCapturedStdout() << "\nstderr: " << err << "\n";
  if (!file) return s.str() + "refused\n";
  s << "frames " << file->frames_read << ", ended early " << file->end_reached << "\n";
  for (int v = 0; v < file->var_count; v++) {
    const FileVariable *var = file->vars[v];
    s << var->name << " [" << var->units << "]";
    for (int f = 0; f < file->frames_read; f++) s << " " << std::hex << Bits(var->samples[f]) << std::dec;
    s << "\n";
  }
  for (int c = 0; c < file->comment_count; c++) s << "comment " << file->comments[c] << "\n";
  return s.str();
}

std::string WithCrLf(const std::string &text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

}  // namespace

TEST(ReaderEquality, CrLfFilesReadAsTheirLfTwins) {
  const char *const files[] = {
      // Labels, undeclared and with further text; blanks before line ends;
      // keyword and comment lines among the data; a garbage label.
      "$BEGIN_HEADER\n$COLUMN\n$N 3\n$VAR a m\n$VAR b\n$END_HEADER\n$a\n1 2 \n3\n\n$new\n4 \n$b \n5\n"
      "$a extra\n6\n$COMMENT\n$VAR\n$DT\n$COMMENT a note\n$ 5x\n$zz more\n7\n$new \n8\n",
      // A final number and a final label without a line end.
      "$BEGIN_HEADER\n$COLUMN\n$N 2\n$VAR a\n$END_HEADER\n$a\n1\n$b\n2",
      "$BEGIN_HEADER\n$COLUMN\n$N 2\n$VAR a\n$END_HEADER\n$a\n1 2\n$b",
      // Rows: comment lines in both phases, two in a row; blanks before line
      // ends; a row over two lines; text after the last number.
      "$BEGIN_HEADER\n$N 2\n$VAR a\n$VAR b\n$END_HEADER\n$c\n$d\n1 2 \n3\n4 junk \n$e\n$f\n5 6\n \n7 8\n",
      "$BEGIN_HEADER\n$N 3\n$VAR a\n$VAR b\n$END_HEADER\n1 2\n3 x\n5 6\n",
      // A header ended early by $N.
      "$N 2 $BEGIN_HEADER\n$VAR a\n$a\n1 2\n",
  };
  for (const char *text : files) {
    SCOPED_TRACE(text);
    std::string lf = Outcome(text);
    EXPECT_EQ(std::string::npos, lf.find("refused"));
    EXPECT_EQ(lf, Outcome(WithCrLf(text)));
  }
}

// The reader in pieces against the reading in one pass: for files with
// every kind of awkward place, pieces that begin at each of them must
// give the same record, the same samples bit for bit and the same
// messages in the same order, in the record's form and as a matrix of
// doubles.
namespace {

// The start of every line of the data section.
std::vector<long long> LineStarts(const std::string &data) {
  std::vector<long long> starts;
  for (size_t i = 0; i < data.size(); i++)
    if (i == 0 || data[i - 1] == '\n') starts.push_back((long long)i);
  return starts;
}

struct PieceCase {
  const char *what;
  std::string header;
  std::string data;
};

std::vector<PieceCase> PieceCases() {
  std::string long_block;
  for (int i = 0; i < 300; i++) long_block += std::to_string(i * 0.37) + (i % 7 == 6 ? "\n" : " ");
  const std::string columns = "$BEGIN_HEADER\n$COLUMN\n$N 60\n$VAR a m\n$VAR b\n$VAR c\n$END_HEADER\n";
  const std::string rows = "$BEGIN_HEADER\n$N 4\n$VAR a\n$VAR b\n$VAR c\n$END_HEADER\n";
  return {
      // Columns: labels, a long block that runs past $N, a second block of
      // a variable, undeclared and garbage labels, keyword and comment
      // lines, values before any label, words, a long number and a long
      // `$` line, blank lines, and a last line without a line end.
      {"ascii columns", columns,
       "7 8\n$a\n1 2 3\n4 5\n\n$b\n" + long_block + "$ comment line\n$COMMENT\n$VAR x\n$DT 3\n$new\n9 inf\n"
       "-Inf NaN 1.5abc\n$ 5x\n$c more\n6\n$zz more\n7\n$a\n10 11\n" + std::string(600, '9') + " 12\n$" +
       std::string(700, 'q') + "\n13\n$new\n14 15"},
      {"ascii columns, a `$` line cut by the end", columns, "$a\n1 2\n3\n$" + std::string(600, 'w')},
      {"ascii columns, lines ended by CR LF", columns, WithCrLf("$a\n1 2 \n3\n$b \n4 5\n$new\n6\n$c\n7 8\n9")},
      // Rows: `$` comment lines in both phases, blank lines, rows beyond
      // $N, a row over two lines, text after the last number, CR LF, and
      // a last line without a line end.
      {"ascii rows", rows,
       "$ first\n1 2 3\n\n4 5 6 junk\n$ between\n$ and again\n7 8\n9\n10 11 12\r\n13 14 15\n16 17 18 x\n"
       "19 20 21\n22 23 24"},
      {"ascii rows, stopped by a word", rows, "1 2 3\n4 5 6\n7 x 9\n10 11 12\n13 14 15\n"},
      {"ascii rows, a short last row", rows, "1 2 3\n4 5 6\n7 8 9\n10 11 12\n13 14 15\n16 17"},
  };
}

}  // namespace

TEST(ReaderEquality, PiecesBeginningAtEveryLineGiveTheOnePassRead) {
  for (const PieceCase &c : PieceCases()) {
    SCOPED_TRACE(c.what);
    std::string text = c.header + c.data;
    Read want = OnePass(text);
    ASSERT_EQ(DATAFILE_READ_OK, want.result);
    std::vector<long long> lines = LineStarts(c.data);
    for (bool matrix : {false, true}) {
      // One pass as a matrix; one piece; then two pieces split at each
      // line start.
      ExpectSameRead(want, OnePass(text, matrix));
      ExpectSameRead(want, InPieces(text, {}, 1, matrix));
      for (long long at : lines) {
        SCOPED_TRACE("piece at " + std::to_string(at) + (matrix ? ", as a matrix" : ""));
        ExpectSameRead(want, InPieces(text, {0, at}, 2, matrix));
      }
      // Every line its own piece, on a few threads.
      ExpectSameRead(want, InPieces(text, lines, 3, matrix));
    }
  }
}

TEST(ReaderEquality, BinaryPiecesGiveTheOnePassRead) {
  std::string samples;
  for (int i = 0; i < 60; i++) samples += BigEndian(i % 7 == 3 ? -0.0f : i * 1.25f - 3.0f);
  samples += BigEndian(NAN) + BigEndian(INFINITY) + BigEndian(1e-45f);
  const std::string columns = "$BEGIN_HEADER\n$BINARY\n$COLUMN\n$N 9\n$VAR a\n$VAR b\n$VAR c\n$END_HEADER\n";
  const std::string rows = "$BEGIN_HEADER\n$BINARY\n$N 12\n$VAR a\n$VAR b\n$VAR c\n$VAR d\n$END_HEADER\n";
  const struct {
    const char *what;
    std::string text;
  } cases[] = {
      {"binary columns, whole", columns + samples.substr(0, 27 * 4)},
      {"binary columns, with bytes beyond", columns + samples},
      {"binary columns, the second block short", columns + samples.substr(0, 13 * 4 + 2)},
      {"binary columns, a block missing", columns + samples.substr(0, 18 * 4)},
      {"binary rows, whole", rows + samples.substr(0, 48 * 4)},
      {"binary rows, a frame cut", rows + samples.substr(0, 43 * 4 + 3)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    Read want = OnePass(c.text);
    ASSERT_EQ(DATAFILE_READ_OK, want.result);
    size_t data = c.text.size() - (c.text.find("$END_HEADER\n") + 12);
    for (bool matrix : {false, true}) {
      ExpectSameRead(want, InPieces(c.text, {}, 1, matrix));
      for (long long at = 0; at < (long long)data; at += 5) {
        SCOPED_TRACE("piece at " + std::to_string(at) + (matrix ? ", as a matrix" : ""));
        ExpectSameRead(want, InPieces(c.text, {0, at, at + 9}, 3, matrix));
      }
    }
  }
}

// A column file of a great many `$` lines would cost the pieces more to
// hold than the file itself: it is read in one pass from the regular file,
// as from a stream, and gives the same.
TEST(ReaderEquality, ColumnFileOfManyLinesReadsInOnePass) {
  std::string data = "$a\n1 2\n";
  for (int i = 0; i < 400000; i++) data += i % 1000 == 7 ? "$ 9\n" : "$b\n";
  data += "3\n";
  std::string text = "$BEGIN_HEADER\n$COLUMN\n$N 4\n$VAR a\n$VAR b\n$END_HEADER\n" + data;
  Read want = OnePass(text);
  ASSERT_EQ(DATAFILE_READ_OK, want.result);
  for (bool matrix : {false, true}) {
    SCOPED_TRACE(matrix ? "as a matrix" : "in the record");
    ExpectSameRead(want, InPieces(text, {0, (long long)data.size() / 3, (long long)data.size() / 2}, 3, matrix));
  }
}
