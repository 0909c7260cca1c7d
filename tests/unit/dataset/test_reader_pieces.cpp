// The reader in pieces against the reading in one pass, over damaged text
// files made at random: every kind of token, label, keyword and line end
// the readers know, and pieces that begin anywhere. Each file must give
// the same record, samples and messages, in the record's form and as a
// matrix, whatever the pieces and the threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "read_in_pieces.h"

namespace {

const char *const kColumnTokens[] = {
    "1", "-2.5", "3e2", "0.000123456", "-8.82558e-05", "1.17549435e-38", "123456789012", "+7", ".5", "5.",
    "inf", "-Inf", "NaN", "nan", "abc", "1.5abc", "+-3", "1e", "1e+", "12$a", "0x10", "\v7", "-",
};
const char *const kColumnLines[] = {
    "$a", "$A", "$b", "$c more", "$new", "$new2 x", "$ 5x", "$", "$COMMENT", "$COMMENT text", "$VAR x",
    "$DT", "$ comment $a", "$_x.1", "$b\r",
};
const std::string kSeparators[] = {" ", " ", " ", "\t", "\n", "\n", "\r\n", "\f", std::string(1, '\0'), "  "};

std::string Pick(std::mt19937 &rng, const char *const *table, size_t n) { return table[rng() % n]; }

std::string RandomColumns(std::mt19937 &rng) {
  std::string h = "$BEGIN_HEADER\n$COLUMN\n$N " + std::to_string(rng() % 40) + "\n$VAR a m\n$VAR b\n$VAR c\n$END_HEADER\n";
  std::string d;
  int tokens = (int)(rng() % 200);
  for (int i = 0; i < tokens; i++) {
    int kind = (int)(rng() % 20);
    if (kind < 2) {
      d += Pick(rng, kColumnLines, sizeof kColumnLines / sizeof *kColumnLines) + (rng() % 4 ? "\n" : "\r\n");
    } else if (kind == 2) {
      d += std::string(500 + rng() % 30, '7');  // about the token buffer's size
    } else if (kind == 3) {
      d += "$" + std::string(505 + rng() % 20, 'w') + "\n";
    } else if (kind == 4) {
      d += "\n\n";
    } else {
      d += Pick(rng, kColumnTokens, sizeof kColumnTokens / sizeof *kColumnTokens);
    }
    d += kSeparators[rng() % (sizeof kSeparators / sizeof *kSeparators)];
  }
  // The end: after a line end, inside a number, or inside a `$` line.
  int end = (int)(rng() % 3);
  if (end == 1) d += "42";
  if (end == 2) d += "$a";
  return h + d;
}

std::string RandomRows(std::mt19937 &rng) {
  std::string h = "$BEGIN_HEADER\n$N " + std::to_string(rng() % 30) + "\n$VAR a\n$VAR b\n$VAR c\n$END_HEADER\n";
  std::string d;
  int lines = (int)(rng() % 60);
  for (int i = 0; i < lines; i++) {
    int kind = (int)(rng() % 30);
    if (kind == 0) {
      d += "$ comment";
    } else if (kind == 1) {
      d += "";  // a blank line
    } else if (kind == 2) {
      d += "   ";
    } else if (kind == 3) {
      d += std::to_string(i) + " x " + std::to_string(i);  // a word where a number must be
    } else if (kind == 4) {
      d += std::to_string(i) + " " + std::to_string(i + 1);  // a short row, continued on the next line
    } else if (kind == 5) {
      d += std::to_string(i);
    } else {
      for (int v = 0; v < 3; v++) d += (v ? " " : "") + std::to_string(i * 3 + v) + (kind == 6 ? ".25e1" : ".5");
      if (kind == 7) d += " trailing words";
    }
    d += rng() % 5 ? "\n" : "\r\n";
  }
  if (rng() % 2) d += "1 2 3";  // a last line without a line end
  return h + d;
}

// Piece starts anywhere in the data section, in increasing order.
std::vector<long long> RandomStarts(std::mt19937 &rng, size_t data) {
  std::vector<long long> starts{0};
  int n = (int)(rng() % 7);
  for (int i = 0; i < n && data > 0; i++) starts.push_back((long long)(rng() % data));
  std::sort(starts.begin(), starts.end());
  return starts;
}

void CompareAtRandom(std::string (*make)(std::mt19937 &), unsigned seed, int files) {
  std::mt19937 rng(seed);
  for (int i = 0; i < files; i++) {
    std::string text = make(rng);
    size_t header = text.find("$END_HEADER\n") + 12;
    Read want = OnePass(text);
    ASSERT_EQ(DATAFILE_READ_OK, want.result);
    for (bool matrix : {false, true}) {
      std::vector<long long> starts = RandomStarts(rng, text.size() - header);
      int threads = 1 + (int)(rng() % 4);
      SCOPED_TRACE("file " + std::to_string(i) + ", " + std::to_string(starts.size()) + " pieces on " +
                   std::to_string(threads) + " threads" + (matrix ? ", as a matrix" : ""));
      Read got = InPieces(text, starts, threads, matrix);
      ExpectSameRead(want, got);
      if (::testing::Test::HasFailure()) {
        ADD_FAILURE() << "the file:\n" << text;
        return;
      }
    }
  }
}

}  // namespace

TEST(ReaderPieces, DamagedColumnFilesAtRandomGiveTheOnePassRead) { CompareAtRandom(RandomColumns, 21, 300); }

TEST(ReaderPieces, DamagedRowFilesAtRandomGiveTheOnePassRead) { CompareAtRandom(RandomRows, 22, 400); }
