// ASCII column data: label lines select a variable, the numbers after them
// are its samples; every repair of damaged input is reported on stderr.
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <stdio.h>
#include <string.h>
#include <sys/types.h>

#include <algorithm>
#include <string>
#include <vector>

#include "datafile.h"
#include "layouts/layouts.h"
#include "text/column_tokens.h"

namespace {

// A column file: a header declaring `vars` with `frames` frames (no $N line
// when frames is negative), then `data`. Keeps what the read wrote.
struct Columns {
  DataFile *f = nullptr;
  std::string err, out;
  // Builds the whole file in memory, reads it with no options, and keeps what was printed. The
  // read happens in the constructor, so a test can look at the record and messages straight away.
  Columns(const std::vector<std::string> &vars, int frames, const std::string &data) {
    std::string text = "$BEGIN_HEADER\n$COLUMN\n";
    if (frames >= 0) text += "$N " + std::to_string(frames) + "\n";
    // An entry may carry more than a name: "x mm" declares variable x with units mm.
    for (const std::string &v : vars) text += "$VAR " + v + "\n";
    text += "$END_HEADER\n" + data;
    // The stream reads from `text` itself, so it has to be closed before the constructor returns.
    // The size is passed explicitly because the data may contain zero bytes.
    FILE *stream = fmemopen(&text[0], text.size(), "r");
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    f = NULL;
    DataFileRead(stream, NULL, &f, NULL);
    out = testing::internal::GetCapturedStdout();
    err = testing::internal::GetCapturedStderr();
    fclose(stream);
  }
  ~Columns() { DataFileDestroy(f); }
  FileVariable *var(const char *name) { return DataFileLookupVariable(f, name); }
  // Copies frames_read samples, so values filled in by a repair are included. An unknown name
  // gives an empty vector.
  std::vector<float> samples(const char *name) {
    FileVariable *v = var(name);
    if (!v) return {};
    return std::vector<float>(v->samples, v->samples + f->frames_read);
  }
};

typedef std::vector<float> Floats;

const char kNotEnoughB[] =
    "Read Ascii Column Data:  Not enough points found in variable ``b''.\n"
    "       .  Extending final value.\n";

// Expected text for a variable that received no number. The tests compare messages whole, so
// wording, blanks and line ends all count.
std::string no_points(const char *name) {
  return std::string("Read Ascii Column Data:  No points found in variable ``") + name +
         "''.\n       Initializing all points to to 0.0\n";
}

std::string unrecognized(const std::string &line) {
  return "Read Ascii Col Data: Unrecognized variable not created. \n"
         "Variable ignored -->" + line + "\n"
         "    ignored because there was further info data on line.\n"
         "    that could not be part of the variable name.\n";
}

// Expected once for each number dropped, not once per variable.
const char kExtraA[] =
    "Read Ascii Column Data: Warning.. extra points \n"
    "   in variable a are being dropped!.\n";

const char kUnlabelled[] =
    "Read Ascii Column Data: Found data without a variable label.\n"
    "   warning:  Ignoring data!\n";

const char kNoData[] = "Read Ascii Column Data: warning! no data found\n";

}  // namespace

TEST(AsciiColumns, ShortVariableIsExtendedWithItsLastValue) {
  Columns c({"a", "b"}, 3, "$a\n1 2 3\n$b\n4 5\n");
  ASSERT_NE(nullptr, c.f);
  EXPECT_EQ(3, c.f->frames_read);
  EXPECT_EQ(Floats({1, 2, 3}), c.samples("a"));
  EXPECT_EQ(Floats({4, 5, 5}), c.samples("b"));
  // The count includes the filled-in sample: b got two numbers, 4 and 5, and ends with three
  // points.
  EXPECT_EQ(3, c.var("b")->point_count);
  EXPECT_EQ(kNotEnoughB, c.err);
  EXPECT_EQ(3, c.f->out_mark);
}

TEST(AsciiColumns, SeparatorsAndBlocksThatContinue) {
  // Tabs, form feeds, blanks and zero bytes separate; a `$` ends a number;
  // a second block of a variable continues it.
  std::string data = "$a\n1\t2\f$b\n7 8  9\n$a\n3\n";
  // The explicit length is needed because a string built from the literal alone would stop at the
  // zero byte and be empty.
  data += std::string("\0", 1) + "4$b\n";
  // Five frames are declared, but the longest variable decides: a collects 1 2, then 3, then 4, so
  // four frames are read. b has 7 8 9 and repeats 9 to reach four.
  Columns c({"a", "b"}, 5, data);
  EXPECT_EQ(4, c.f->frames_read);
  EXPECT_EQ(Floats({1, 2, 3, 4}), c.samples("a"));
  EXPECT_EQ(Floats({7, 8, 9, 9}), c.samples("b"));
  EXPECT_EQ(kNotEnoughB, c.err);
}

TEST(AsciiColumns, UndeclaredLabelCreatesAVariable) {
  Columns c({"a"}, 3, "$knee_r\n7 8\n");
  ASSERT_EQ(2, c.f->var_count);
  FileVariable *v = c.f->vars[1];
  EXPECT_STREQ("knee_r", v->name);
  EXPECT_STREQ("nounits", v->units);
  // A variable created from a label has no declaration to take units or range from, so it gets
  // "nounits" and -1 to 1.
  EXPECT_FLOAT_EQ(-1.0f, v->range_min);
  EXPECT_FLOAT_EQ(1.0f, v->range_max);
  EXPECT_EQ(v->samples, c.f->var_data[1]);
  EXPECT_EQ(2, c.f->frames_read);
  EXPECT_EQ(Floats({7, 8}), c.samples("knee_r"));
  // The declared variable without data is filled with zeros up to the two frames that knee_r
  // supplied.
  EXPECT_EQ(Floats({0, 0}), c.samples("a"));
  // The message about a comes last because missing points can be judged only when the data have
  // ended.
  EXPECT_EQ(
      "Read Ascii Col Data: found variable not in header.\n"
      "Creating new variable: knee_r\n" + no_points("a"),
      c.err);
}

TEST(AsciiColumns, LabelsWithFurtherText) {
  // "$a extra" selects a, since a declared name may be followed by other text. "$zz more text" is
  // undeclared and has further text, so nothing is created and a stays selected for the 2. The
  // last label shows that blanks and tabs around the name are skipped.
  Columns c({"a"}, 4, "$a extra\n1\n$zz more text\n2\n$  \tA\t\n3\n");
  EXPECT_EQ(1, c.f->var_count);
  EXPECT_EQ(Floats({1, 2, 3}), c.samples("a"));
  EXPECT_EQ(unrecognized("$zz more text"), c.err);

  // With no variable selected yet, the data after an unrecognised label
  // have no variable.
  Columns d({}, 2, "$zz 1\n5\n");
  EXPECT_EQ(unrecognized("$zz 1") + kUnlabelled + kNoData, d.err);
  EXPECT_EQ(0, d.f->frames_read);
}

TEST(AsciiColumns, LabelsAreCaseInsensitive) {
  Columns c({"a", "Hip.Rx_2"}, 2, "$A\n1 2\n$hip.rx_2\n3 4\n");
  EXPECT_EQ(2, c.f->var_count);
  EXPECT_EQ(Floats({1, 2}), c.samples("a"));
  EXPECT_EQ(Floats({3, 4}), c.samples("HIP.RX_2"));
  EXPECT_EQ("", c.err);
}

TEST(AsciiColumns, ExtraPointsAreDroppedOneByOne) {
  // 1 2 3 fill the declared frames; 4 and 5 are dropped with a warning each, hence two copies of
  // the message.
  Columns c({"a"}, 3, "$a\n1 2 3 4 5\n");
  EXPECT_EQ(Floats({1, 2, 3}), c.samples("a"));
  EXPECT_EQ(3, c.f->frames_read);
  EXPECT_EQ(std::string(kExtraA) + kExtraA, c.err);
}

TEST(AsciiColumns, DataBeforeTheFirstLabelAreDropped) {
  Columns c({"a"}, 3, "5 6\n$a\n1\n");
  // The dropped 5 and 6 take up no frames: a starts with 1, and one frame is read. a is itself the
  // longest variable, so nothing is extended.
  EXPECT_EQ(Floats({1}), c.samples("a"));
  EXPECT_EQ(std::string(kUnlabelled) + kUnlabelled, c.err);
}

TEST(AsciiColumns, WordsAndSpecialValuesAreSamples) {
  // Ten tokens give ten samples, because a token that is no number still takes its place as 0 and
  // so keeps later samples in their frames. "1.5abc" gives 0 and not 1.5, and lower-case "nan"
  // counts as a word, unlike "NaN". None of this is reported.
  Columns c({"a"}, 10, "$a\n1.5abc NaN inf -inf word nan INFINITY -- 3,5 +-3\n");
  ASSERT_EQ(10, c.f->frames_read);
  const float *s = c.var("a")->samples;
  EXPECT_EQ(0.0f, s[0]);
  EXPECT_TRUE(isnan(s[1]));
  EXPECT_EQ(INFINITY, s[2]);
  EXPECT_EQ(-INFINITY, s[3]);
  EXPECT_EQ(0.0f, s[4]);
  EXPECT_EQ(0.0f, s[5]);
  EXPECT_EQ(INFINITY, s[6]);
  EXPECT_EQ(0.0f, s[7]);
  EXPECT_EQ(0.0f, s[8]);
  EXPECT_EQ(0.0f, s[9]);
  EXPECT_EQ("", c.err);
}

TEST(AsciiColumns, NumberAtTheEndOfTheFileIsKept) {
  // The 5 has no separator after it; the end of the file must finish the number, or b would be
  // extended from 4.
  Columns c({"a", "b"}, 3, "$a\n1 2 3\n$b\n4 5");
  EXPECT_EQ(Floats({4, 5, 5}), c.samples("b"));
  EXPECT_EQ(kNotEnoughB, c.err);

  // A label line cut off by the end of the file selects nothing.
  Columns d({"a"}, 3, "$a\n1 2\n$c");
  // Had the line of "$c" been complete, it would have created a second variable.
  EXPECT_EQ(1, d.f->var_count);
  EXPECT_EQ(Floats({1, 2}), d.samples("a"));
  EXPECT_EQ("", d.err);
}

TEST(AsciiColumns, LabelsOfNamesThatDifferOnlyInCase) {
  // Each label selects the variable of exactly its name; a name declared
  // twice is one variable to the labels, the later declaration.
  Columns c({"x mm", "X cm", "d", "d"}, 2, "$x\n1 2\n$X\n3 4\n$d\n5 6\n$D\n7\n");
  // $d and $D both lead to the second d: the first has the exact name, and the other finds the
  // later match by case. That variable takes 5 and 6 and has no room for 7, which gives the
  // extra-points warning.
  ASSERT_EQ(4, c.f->var_count);
  EXPECT_EQ(Floats({1, 2}), c.samples("x"));
  EXPECT_EQ(Floats({3, 4}), c.samples("X"));
  EXPECT_STREQ("cm", c.var("X")->units);
  EXPECT_EQ(c.f->vars[3], c.var("d"));
  // The earlier d is reached by position because a look-up by name returns the later one. It got
  // no data, so it holds zeros.
  EXPECT_EQ(Floats({0, 0}), Floats(c.f->vars[2]->samples, c.f->vars[2]->samples + 2));
  EXPECT_EQ(Floats({5, 6}), c.samples("d"));
  EXPECT_EQ("Read Ascii Column Data: Warning.. extra points \n"
            "   in variable d are being dropped!.\n" + no_points("d"),
            c.err);
}

TEST(AsciiColumns, NoFramesDeclaredReadsNothing) {
  // -1 leaves the $N line out and 0 declares no frames; both must behave alike. The data are not
  // even scanned for labels, so "$new" creates no variable and nothing is reported.
  for (int frames : {0, -1}) {
    SCOPED_TRACE(frames);
    Columns c({"a"}, frames, "$a\n1 2 3\n$new\n4\n");
    EXPECT_EQ(0, c.f->frames_read);
    EXPECT_EQ(1, c.f->var_count);
    EXPECT_EQ(0, c.var("a")->point_count);
    EXPECT_EQ("", c.err);
  }
}

TEST(AsciiColumns, KeywordLinesInTheData) {
  // A keyword counts only when it stands alone on its line and in upper case. "$COMMENT a note"
  // and "$VAR x" are therefore handled as undeclared labels with further text. None of the lines
  // between the numbers changes the selection, so 1, 2 and 3 all go to a.
  Columns c({"a"}, 3,
            "$a\n1\n$COMMENT\n$VAR\n$DT\n$COMMENT a note\n2\n$VAR x\n3\n$comment\n");
  EXPECT_EQ(Floats({1, 2, 3}), c.samples("a"));
  ASSERT_EQ(1, c.f->comment_count);
  EXPECT_STREQ("$COMMENT", c.f->comments[0]);
  // "$comment" alone is a label for an undeclared variable.
  EXPECT_EQ(2, c.f->var_count);
  EXPECT_EQ(
      "Read Ascii Col Data: Ignoring the following line: \n"
      "   -->$VAR\n"
      "This is not implemented yet.. still to come.. sorry.\n"
      "Read Ascii Col Data: Bad keyword outside of header\n"
      "    I'm ignoring the command \"$DT\".\n" +
          unrecognized("$COMMENT a note") + unrecognized("$VAR x") +
          "Read Ascii Col Data: found variable not in header.\n"
          "Creating new variable: comment\n" + no_points("comment"),
      c.err);
}

TEST(AsciiColumns, GarbageLabelsLeaveTheCurrentVariable) {
  // A name cannot begin with a digit, and a bare `$` has no name at all. Both lines are reported
  // and skipped, and a stays selected for the numbers that follow.
  Columns c({"a"}, 3, "$a\n1\n$ 5x\n2\n$\n3\n");
  EXPECT_EQ(Floats({1, 2, 3}), c.samples("a"));
  EXPECT_EQ(
      "Read Ascii Col Data: Ignoring garbage in line starting with ``$''\n"
      "Line ignored -->$ 5x\n"
      "Read Ascii Col Data: Ignoring garbage in line starting with ``$''\n"
      "Line ignored -->$\n",
      c.err);
}

TEST(AsciiColumns, NoLabelAndNoData) {
  Columns c({"a"}, 3, "");
  EXPECT_EQ(0, c.f->frames_read);
  EXPECT_EQ(kNoData, c.err);
  // Blank lines count as no data, just like an empty section. The single message stands alone,
  // with no further one for a having no points.
  Columns d({"a"}, 3, "\n \n");
  EXPECT_EQ(kNoData, d.err);
}

TEST(AsciiColumns, OverlongTokensAreCut) {
  // 511 characters are kept; each further one is reported.
  std::string number = "0.5" + std::string(512, '0');
  // The token is 3 + 512 = 515 characters long, so four are cut and four pairs of messages follow.
  // Only trailing zeros are lost, and the value stays 0.5.
  Columns c({"a"}, 3, "$a\n" + number + " 2\n");
  EXPECT_EQ(Floats({0.5f, 2}), c.samples("a"));
  std::string pair =
      "Read Ascii Col Data: number too big for buffer, truncating.\n"
      "      This probably signifies an error, I'll know in a sec.\n";
  EXPECT_EQ(pair + pair + pair + pair, c.err);

  Columns d({"a"}, 3, "$a" + std::string(520, ' ') + "\n1\n");
  EXPECT_EQ(Floats({1}), d.samples("a"));
  std::string lines;
  // The line is 2 + 520 = 522 characters, 11 more than the 511 kept. The name stands at the front,
  // so the label still selects a.
  for (int i = 0; i < 11; i++) lines += "Read Ascii Col Data: Comment too long, truncating.\n";
  EXPECT_EQ(lines, d.err);
}

namespace {

// A stream that gives its text and then fails.
struct FailingSource {
  std::string text;
  size_t pos = 0;
};

// Returning -1 makes the stream report an error; 0 would be an ordinary end of file, and the
// messages under test would not appear.
ssize_t failing_read(void *cookie, char *buf, size_t size) {
  FailingSource *s = (FailingSource *)cookie;
  if (s->pos == s->text.size()) return -1;
  size_t n = std::min(size, s->text.size() - s->pos);
  memcpy(buf, s->text.data() + s->pos, n);
  s->pos += n;
  return (ssize_t)n;
}

// Sets up the record by hand, without a header, and calls the column reader directly. Two samples
// must survive the failure, including the 2 that was still being read when it came.
std::string read_until_failure(const std::string &data) {
  DataFile *f = DataFileCreate();
  f->frames_declared = 3;
  // Three floats, to match frames_declared. The record owns the buffer once it is attached, so it
  // is not freed here.
  float *buffer = (float *)calloc(3, sizeof(float));
  DataFileAddVariable(f, "a", "", 0, 0, buffer);
  FailingSource source{data};
  cookie_io_functions_t io = {failing_read, nullptr, nullptr, nullptr};
  FILE *stream = fopencookie(&source, "r", io);
  testing::internal::CaptureStderr();
  DataFileReadAsciiColumns(f, stream);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(2, f->frames_read);
  EXPECT_EQ(2.0f, buffer[1]);
  // The stream uses `source`, a local, so it is closed before the function returns. The buffer
  // goes with the record, which is why its contents are checked before this point.
  fclose(stream);
  DataFileDestroy(f);
  return err;
}

}  // namespace

TEST(AsciiColumns, ReadErrorEndsThePassWithItsMessage) {
  // The wording tells where the failure struck: the first text belongs to reading a number, the
  // second, with "Col", to reading a label line.
  EXPECT_EQ("Read Ascii Data: A read error has occured.\n", read_until_failure("$a\n1 2"));
  EXPECT_EQ("Read Ascii Col Data: A read error has occured.\n", read_until_failure("$a\n1 2\n$b"));
}

TEST(ParseAsciiNumber, ClassesAndValues) {
  struct Case {
    const char *token;
    // The class returned: 1 for a finite number, 3 for an infinity, -1 for NaN, and -2 for text
    // that is no number, whose value is 0.
    int cls;
    float value;  // ignored for not-a-number
  } cases[] = {
      {"1.5", 1, 1.5f},      {"-2e3", 1, -2000},     {"+.5", 1, 0.5f},    {"5.", 1, 5},
      {"1.5\r", 1, 1.5f},    {"7E-1", 1, 0.7f},      {"1.5abc", -2, 0},   {"3,5", -2, 0},
      {"\r", -2, 0},         {"", -2, 0},            {"word", -2, 0},     {".", -2, 0},
      {"-", -2, 0},          {"e5", -2, 0},          {"in", -2, 0},       {"nan", -2, 0},
      {"Nan", -2, 0},        {"inf", 3, INFINITY},   {"-inf", 3, -INFINITY},
      {"+Inf", 3, INFINITY}, {"INFINITY", 3, INFINITY}, {"- inf", 3, -INFINITY},
      {"NaN", -1, 0},        {"nAN", -1, 0},         {"-NaN", -1, 0},
      // Doubled signs make no number.
      {"--", -2, 0},         {"+-", -2, 0},          {"+-3", -2, 0},      {"--1.5", -2, 0},
      {"-+inf", -2, 0},      {"- -1", -2, 0},        {"++NaN", -2, 0},
      // Twenty digits overflow a 64-bit integer: they are no exact small
      // significand, whatever the wrapped value would be.
      {"18446744073709551617", 1, 0x1p64f}, {"18446744073709551616.0", 1, 0x1p64f},
      {"-1844674407370955161600e-2", 1, -0x1p64f},
  };
  // In the overflow cases 18446744073709551617 is 2^64 + 1, which would wrap to 1 in 64 bits; the
  // nearest float, 2^64, is expected instead.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.token);
    // A value that no case expects, so a parse that fails to set the result is noticed.
    float out = 123.0f;
    EXPECT_EQ(c.cls, ParseAsciiNumber(c.token, &out));
    // NaN compares unequal even to itself, so it needs its own check.
    if (c.cls == -1)
      EXPECT_TRUE(isnan(out));
    else
      EXPECT_EQ(c.value, out);
  }
}

// A name starts with a letter, an underscore or a dot; digits count only after that, so "5a" gives
// 0. Counting stops at the first other byte, bytes of non-ASCII letters included. The limit of 127
// equals the length at which the record cuts names.
TEST(IdentifierLength, CountsNameCharactersUpTo127) {
  struct Case {
    std::string text;
    int length;
  } cases[] = {
      {"hip.rx_2 x", 8}, {"_a1", 3},       {".5", 2},  {"5a", 0},
      {"", 0},           {" a", 0},        {"a-b", 1}, {"\xc3\xa9t\xc3\xa9", 0},
      {"a\xc3", 1},      {"a\r", 1},       {std::string(200, 'a'), 127},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.length, IdentifierLength(c.text.c_str()));
  }
}

// A caller that takes the reader's messages gets every text, in order and
// on the stream it was meant for, and nothing reaches the standard streams.
TEST(AsciiColumnsReporter, TakesEveryMessageInOrder) {
  const std::string text =
      "$BEGIN_HEADER\n$COLUMN\n$N 3\n$VAR a\n$VAR b\n$VAR c\n$oops\n$END_HEADER\n"
      "7\n$a\n1 2 3 4\n$b\n5\n$new\n9\n$ 1\n$VAR x\n";
  struct Taken {
    std::string out, err;
  } taken;
  DataFileReadOptions options = {};
  // The lambda captures nothing, so it can serve as a plain function pointer; the destination
  // comes in through `user`.
  options.reporter.report = [](void *user, int channel, const char *piece) {
    Taken *t = (Taken *)user;
    (channel == DATAFILE_STDOUT ? t->out : t->err) += piece;
  };
  options.reporter.user = &taken;
  std::string copy = text;
  FILE *stream = fmemopen(&copy[0], copy.size(), "r");
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  DataFile *file = NULL;
  EXPECT_EQ(DATAFILE_READ_OK, DataFileRead(stream, &options, &file, NULL));
  EXPECT_EQ("", testing::internal::GetCapturedStdout());
  EXPECT_EQ("", testing::internal::GetCapturedStderr());
  fclose(stream);
  DataFileDestroy(file);

  // "$END_HEADER" and its line end are 12 characters, so the cut falls exactly where the data
  // section begins.
  std::string header(text, 0, text.find("$END_HEADER") + 12);
  // Reads the same data behind an equivalent header without "$oops", letting the messages go to
  // stderr. Equal texts then show that the reporter got the same messages in the same order, and
  // that the header's complaint went to the other channel.
  Columns plain({"a", "b", "c"}, 3, text.substr(header.size()));
  EXPECT_EQ(plain.err, taken.err);
  EXPECT_NE(std::string::npos, taken.out.find("Unknown keyword '$oops'"));
  EXPECT_NE(std::string::npos, taken.err.find("Creating new variable: new"));
  EXPECT_NE(std::string::npos, taken.err.find("extra points"));
}
