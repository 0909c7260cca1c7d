// What a data section promised and did not give: the texts a caller's
// reporter hears, the same in one pass and in pieces; a read without a
// reporter says nothing of it and gives the same record.
#include <gtest/gtest.h>

#include <ctype.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "dataset_text.h"
#include "read_in_pieces.h"

namespace {

// The texts of the shortfall channel alone, in order.
void CollectShortfalls(void *user, int channel, const char *text) {
  // `user` must point to a std::string. Texts are joined as they come, so the expected string
  // fixes their order and line ends too.
  if (channel == DATAFILE_SHORTFALL) *(std::string *)user += text;
}

// Leaves `stream` open for the caller to close. The options only point into `starts` and `texts`,
// which both outlive the read.
std::string ReadShortfalls(FILE *stream, int threads, const std::vector<long long> &starts) {
  std::string texts;
  DataFileReadOptions options = {{CollectShortfalls, &texts}, threads, starts.data(), (int)starts.size(), NULL};
  DataFile *file = NULL;
  // EXPECT and not ASSERT, because a fatal assertion can only stand in a function that returns
  // void.
  EXPECT_EQ(DATAFILE_READ_OK, DataFileRead(stream, &options, &file, NULL));
  DataFileDestroy(file);
  return texts;
}

// Six header lines: the data begin on line 7.
std::string Rows(int declared, const std::string &data) {
  return "$BEGIN_HEADER\n$ROW\n$N " + std::to_string(declared) + "\n$VAR a\n$VAR b\n$END_HEADER\n" + data;
}

// Samples k + 1, big-endian, for variables a, b and c; seven header lines.
std::string Binary(const char *layout, int declared, int samples, int cut) {
  std::string text = std::string("$BEGIN_HEADER\n$BINARY\n") + layout + "\n$N " + std::to_string(declared) +
                     "\n$VAR a\n$VAR b\n$VAR c\n$END_HEADER\n";
  for (int k = 0; k < samples; k++) text += BigEndian((float)(k + 1));
  // `cut` counts bytes, not samples, so a file can end inside a sample. Binary("$ROW", 4, 12, 6)
  // has a header of 65 bytes and 48 - 6 = 42 bytes of data: 107 in all, three frames of 12 bytes
  // and 6 bytes of the fourth.
  return text.substr(0, text.size() - cut);
}

// `texts` holds all messages of the file joined in order; an empty string means that nothing may
// be reported.
struct ShortfallCase {
  const char *what;
  std::string file;
  std::string texts;
};

void PrintTo(const ShortfallCase &c, std::ostream *os) { *os << c.what; }

class Shortfalls : public testing::TestWithParam<ShortfallCase> {};

TEST_P(Shortfalls, AreToldTheSameInOnePassAndInPieces) {
  const ShortfallCase &c = GetParam();
  // The cast only drops const for fmemopen's signature; a stream opened with "rb" does not write
  // to the buffer.
  FILE *memory = fmemopen((void *)c.file.data(), c.file.size(), "rb");
  EXPECT_EQ(c.texts, ReadShortfalls(memory, 0, {}));
  fclose(memory);
  // 12 is the length of "$END_HEADER\n". Piece starts count from the first byte of the data
  // section, not of the file.
  size_t header = c.file.find("$END_HEADER\n") + 12, data = c.file.size() - header;
  // Pieces that begin at every line and every 5 bytes, on 3 threads.
  std::vector<long long> starts{0};
  // Starts come out increasing and without duplicates, as each offset is looked at once and 0 is
  // already in the list. For "1 2\n3 4\n" they are 0, 4 (a line start) and 5 (within a line). An
  // empty data section keeps 0 alone.
  for (size_t i = 1; i < data; i++)
    if (c.file[header + i - 1] == '\n' || i % 5 == 0) starts.push_back((long long)i);
  // The empty list passes a count of 0, so the first round prescribes no piece starts.
  for (const std::vector<long long> &cut : {std::vector<long long>{}, starts}) {
    FILE *regular = tmpfile();
    fwrite(c.file.data(), 1, c.file.size(), regular);
    // The stream stands at its end after the write, and the read must begin at the header.
    rewind(regular);
    EXPECT_EQ(c.texts, ReadShortfalls(regular, 3, cut)) << cut.size() << " piece starts";
    fclose(regular);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Shortfalls,
    testing::Values(
        ShortfallCase{"whole rows", Rows(2, "1 2\n3 4\r\n$ comment\n5 6 \n\n"), ""},
        ShortfallCase{"rows beyond the declared ones", Rows(1, "1 2\n3 4"), ""},
        ShortfallCase{"no rows declared or given", Rows(0, ""), ""},
        ShortfallCase{"fewer rows", Rows(5, "1 2\n3 4\n5 6\n"),
                      "3 of the 5 frames that $N declares were read; the data end at line 9\n"},
        ShortfallCase{"fewer rows, then comment lines", Rows(5, "1 2\n$ x\n"),
                      "1 of the 5 frames that $N declares were read; the data end at line 8\n"},
        ShortfallCase{"no rows at all", Rows(2, ""),
                      "0 of the 2 frames that $N declares were read: the file ends with its header\n"},
        ShortfallCase{"the rows of the issue", Rows(4, "1 2\n3 4 5\n6\n7 8\n"),
                      "line 8 goes on after the 2 numbers of frame 2: the rest is skipped\n"
                      "frame 3 takes its 2 numbers from lines 9 to 10; the rest of line 10 is skipped\n"
                      "3 of the 4 frames that $N declares were read; the data end at line 10\n"},
        ShortfallCase{"many long lines and spread frames, spread first", Rows(0, "1\n\n2\n3 4 x\n5 6 7\n8\n9 10\n"),
                      "frame 1 takes its 2 numbers from lines 7 to 9 (so does 1 later frame)\n"
                      "line 10 goes on after the 2 numbers of frame 2 (so does 1 later line): the rest is skipped\n"},
        ShortfallCase{"spread frames counted", Rows(0, "1\n2\n3\n4 5\n6\n7\n"),
                      "frame 1 takes its 2 numbers from lines 7 to 8 (so do 2 later frames)\n"},
        ShortfallCase{"a word among the declared rows", Rows(5, "1 2\n3 abc\n5 6\n"),
                      "line 8: 'abc' is no number (frame 2, variable b): the rows end there, and the rest of the "
                      "file is unused\n"
                      "1 of the 5 frames that $N declares were read; the data end at line 8\n"},
        ShortfallCase{"a long word among the extra rows", Rows(1, "1 2\n\n  x123456789012345678901234 5\n"),
                      "line 9: 'x1234567890123456789...' is no number (frame 2, variable a): the rows end there, "
                      "and the rest of the file is unused\n"},
        ShortfallCase{"a word on the line a frame runs over to", Rows(2, "1 2\n3\n$c\n"),
                      "line 9: '$c' is no number (frame 2, variable b): the rows end there, and the rest of the "
                      "file is unused\n"
                      "1 of the 2 frames that $N declares were read; the data end at line 9\n"},
        ShortfallCase{"a frame cut short by the end of the file", Rows(2, "1 2\n3 4\n5\n\n"),
                      "the file ends within frame 3 (line 9), after 1 of its 2 numbers: the frame is left out\n"},
        ShortfallCase{"binary rows, whole", Binary("$ROW", 2, 6, 0), ""},
        ShortfallCase{"binary rows, cut within a frame", Binary("$ROW", 4, 12, 6),
                      "3 of the 4 frames that $N declares were read: the file ends after 107 bytes, 6 bytes into "
                      "frame 4\n"},
        ShortfallCase{"binary rows, cut after a frame", Binary("$ROW", 4, 12, 12),
                      "3 of the 4 frames that $N declares were read: the file ends after 101 bytes, after frame 3\n"},
        ShortfallCase{"binary rows, no frame", Binary("$ROW", 4, 0, 0),
                      "0 of the 4 frames that $N declares were read: the file ends after 65 bytes, before the first "
                      "frame\n"},
        ShortfallCase{"binary columns, whole", Binary("$COLUMN", 2, 6, 0), ""},
        ShortfallCase{"binary columns, cut in the last block", Binary("$COLUMN", 10, 30, 10),
                      "7 of the 10 frames that $N declares were read: the file ends after 179 bytes, 2 bytes into "
                      "sample 8 of variable c; samples 8 to 10 of variables a and b are left out\n"},
        ShortfallCase{"binary columns, cut in the middle block", Binary("$COLUMN", 10, 30, 44),
                      "9 of the 10 frames that $N declares were read: the file ends after 145 bytes, after sample 9 "
                      "of variable b; sample 10 of variable a is left out; variable c has no samples and reads as "
                      "zeros\n"},
        ShortfallCase{"binary columns, cut in the first block", Binary("$COLUMN", 10, 3, 0),
                      "3 of the 10 frames that $N declares were read: the file ends after 81 bytes, after sample 3 "
                      "of variable a; variables b and c have no samples and read as zeros\n"},
        ShortfallCase{"binary columns, no sample", Binary("$COLUMN", 10, 0, 0),
                      "0 of the 10 frames that $N declares were read: the file ends after 69 bytes, before the "
                      "first sample of variable a; variables b and c have no samples and read as zeros\n"}),
    [](const testing::TestParamInfo<ShortfallCase> &info) {
      // The names of the cases hold blanks and commas, which a test name may not.
      std::string name = info.param.what;
      for (char &ch : name) ch = isalnum((unsigned char)ch) ? ch : '_';
      return name;
    });

// Without a reporter nothing is said, and the record and samples are those
// of a read that tells.
TEST(Shortfalls, AReadWithoutAReporterSaysNothing) {
  // Each of these files has something to report when a reporter listens: ASCII rows that are
  // spread or overlong, a word, and both binary layouts cut within a sample or frame. Whole files
  // would prove nothing here.
  for (const std::string &text : {Rows(4, "1 2\n3 4 5\n6\n7 8\n"), Rows(5, "1 2\n3 abc\n"), Binary("$ROW", 4, 12, 6),
                                  Binary("$COLUMN", 10, 30, 10)}) {
    FILE *f = fmemopen((void *)text.data(), text.size(), "rb");
    // Both streams are captured, so a message that falls back to either of them is caught.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    DataFile *file = NULL;
    ASSERT_EQ(DATAFILE_READ_OK, DataFileRead(f, NULL, &file, NULL));
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    fclose(f);
    // The description must be taken before the record is destroyed. It is made after the stream is
    // closed, so the record has to stand without its file.
    std::string silent = Describe(file, NULL);
    DataFileDestroy(file);
    // Reads the same bytes again in one pass and compares the two descriptions as text.
    EXPECT_EQ(OnePass(text).record, silent);
  }
}

}  // namespace
