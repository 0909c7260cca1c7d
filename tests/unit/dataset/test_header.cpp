// The dataset file header: keyword lines, scrambled headers and the entry
// DataFileRead that prepares the variables' buffers.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "datafile.h"
#include "read/header.h"

namespace {

// A FILE* over an in-memory text; the text lives as long as the stream.
class MemFile {
 public:
  // The stream reads text_'s own buffer without copying it, so text_ has to stay unchanged while
  // the stream is open. Some C libraries refuse an fmemopen of zero bytes, so an empty text
  // becomes an empty temporary file, which also gives EOF at the first read.
  explicit MemFile(const std::string &text) : text_(text) {
    stream_ = text_.empty() ? tmpfile() : fmemopen(&text_[0], text_.size(), "r");
  }
  ~MemFile() { fclose(stream_); }
  FILE *get() const { return stream_; }
  // What is left of the stream after the reader has stopped.
  std::string rest() const {
    // Reading moves the stream to its end although the method is const, so a second call returns
    // an empty string.
    std::string out;
    int c;
    while ((c = getc(stream_)) != EOF) out += (char)c;
    return out;
  }

 private:
  std::string text_;
  FILE *stream_;
};

// The parse of a header text, with what it wrote on stdout.
struct Parsed {
  DataFile *f = DataFileCreate();
  int result;
  std::string out;
  std::string rest;
  explicit Parsed(const std::string &text) {
    MemFile m(text);
    testing::internal::CaptureStdout();
    result = DataFileParseHeader(f, m.get());
    out = testing::internal::GetCapturedStdout();
    // Taken here because m closes its stream when the constructor returns.
    rest = m.rest();
  }
  ~Parsed() { DataFileDestroy(f); }
};

// The whole read, with stdout and stderr.
struct Read {
  DataFile *f;
  std::string out, err;
  explicit Read(const std::string &text) {
    MemFile m(text);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // Set before the call so that a refused read, which hands back no record, is seen as NULL by
    // the test.
    f = NULL;
    DataFileRead(m.get(), NULL, &f, NULL);
    err = testing::internal::GetCapturedStderr();
    out = testing::internal::GetCapturedStdout();
  }
  ~Read() { DataFileDestroy(f); }
};

std::string scrambled(std::string line) {
  // The line is changed in place, which is why the parameter is a copy. For an empty line &line[0]
  // is the terminating zero, so the call still gets a valid C string.
  DataFileScrambleLine(&line[0]);
  return line;
}

// Scrambles every line of a text, keeping its newlines.
std::string scramble_lines(const std::string &text) {
  // Each line is scrambled apart from its newline, because the reader still has to find the line
  // ends in the scrambled text. A last line without a newline ends at text.size(); start then
  // passes the size and the loop stops.
  std::string out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    out += scrambled(text.substr(start, end - start));
    if (end < text.size()) out += '\n';
    start = end + 1;
  }
  return out;
}

// Neither $COLUMN nor $BINARY appears, so data appended to this header is read as ASCII rows of
// two values, one for a and one for b.
const char kSixLines[] = "$BEGIN_HEADER\n$DT 0.01\n$N 3\n$VAR a\n$VAR b\n$END_HEADER\n";

}  // namespace

TEST(Header, SixLineHeaderDescribesAsciiRows) {
  Read r(std::string(kSixLines) + "1 2\n3 4\n5 6\n");
  ASSERT_NE(nullptr, r.f);
  EXPECT_EQ(1, r.f->header_begun);
  EXPECT_EQ(0, r.f->is_binary);
  EXPECT_EQ(0, r.f->is_column);
  EXPECT_EQ(0, r.f->scrambled);
  EXPECT_FLOAT_EQ(0.01f, r.f->dt);
  EXPECT_EQ(3, r.f->frames_declared);
  ASSERT_EQ(2, r.f->var_count);
  for (int i = 0; i < 2; i++) {
    FileVariable *v = r.f->vars[i];
    EXPECT_STREQ(i ? "b" : "a", v->name);
    EXPECT_STREQ("", v->units);
    ASSERT_NE(nullptr, v->samples);
    // The variable and the var_data table refer to one buffer, so a sample written through either
    // is seen through both.
    EXPECT_EQ(v->samples, r.f->var_data[i]);
  }
  // There is no $OUT line, so the out mark follows the number of frames read.
  EXPECT_EQ(r.f->frames_read, r.f->out_mark);
  EXPECT_EQ("", r.out);
}

TEST(Header, DataSectionStartsAfterTheEndLine) {
  Parsed p(std::string(kSixLines) + "1 2\n3 4\n");
  EXPECT_EQ(1, p.result);
  EXPECT_EQ(0, p.f->end_reached);
  // The parser consumes the newline of $END_HEADER and nothing more. A byte taken too many or too
  // few here would shift the start of the data, which matters most for binary files.
  EXPECT_EQ("1 2\n3 4\n", p.rest);
}

// Binary and column are two independent flags. $BINARY and $ASCII set and clear the first, $COLUMN
// and $ROW the second, so "$BINARY $COLUMN" gives 1, 1 while "$BINARY $ASCII $COLUMN" gives 0, 1.
// A repeated $BEGIN_HEADER puts both back to 0, as the last case shows.
TEST(Header, LastLayoutKeywordWins) {
  struct Case {
    const char *lines;
    int is_binary, is_column;
  } cases[] = {
      {"", 0, 0},
      {"$COLUMN\n", 0, 1},
      {"$BINARY\n$COLUMN\n", 1, 1},
      {"$BINARY\n", 1, 0},
      {"$COLUMN\n$ROW\n", 0, 0},
      {"$BINARY\n$ASCII\n$COLUMN\n", 0, 1},
      {"$COLUMN\n$BINARY\n$BEGIN_HEADER\n", 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.lines);
    Parsed p(std::string("$BEGIN_HEADER\n") + c.lines + "$N 3\n$VAR a\n$END_HEADER\n");
    EXPECT_EQ(1, p.result);
    EXPECT_EQ(c.is_binary, p.f->is_binary);
    EXPECT_EQ(c.is_column, p.f->is_column);
  }
}

// Why the reader refused a header, as a caller's reporter takes it; the
// standard streams see nothing of it.
static std::string RefusalOf(const std::string &text) {
  std::string reason;
  DataFileReadOptions options = {};
  // A lambda without captures converts to a plain function pointer, so the string to fill travels
  // through user. The message may come in several pieces and is therefore appended; pieces on
  // other channels are ignored.
  options.reporter.report = [](void *user, int channel, const char *piece) {
    if (channel == DATAFILE_REFUSAL) *(std::string *)user += piece;
  };
  options.reporter.user = &reason;
  MemFile m(text);
  DataFile *file = NULL;
  // A fatal ASSERT cannot be used in a function that returns a value, so a failed expectation is
  // recorded and the reason is still returned.
  EXPECT_EQ(DATAFILE_READ_REFUSED, DataFileRead(m.get(), &options, &file, NULL));
  EXPECT_EQ(nullptr, file);
  return reason;
}

// The first line must contain $BEGIN_HEADER in capitals: a blank line or another keyword before it
// is enough for a refusal. Each text goes through the bare parser, through a read without options,
// which must stay silent, and through a read whose reporter collects the reason.
TEST(Header, FileWithoutBeginHeaderIsRefused) {
  struct Case {
    const char *text;
    const char *reason;
  } cases[] = {
      {"", "the file is empty"},
      {"$DT 0.01\n$BEGIN_HEADER\n$END_HEADER\n", "no $BEGIN_HEADER on its first line"},
      {"\n$BEGIN_HEADER\n$END_HEADER\n", "no $BEGIN_HEADER on its first line"},
      {"$begin_header\n$END_HEADER\n", "no $BEGIN_HEADER on its first line"},
      {"$BEGIN_HEADER\n$DT 0.01\n", "the header does not end: no $END_HEADER before the end of the file"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    Parsed p(c.text);
    EXPECT_EQ(0, p.result);
    // A refusal sets end_reached even when unread text is left, as in the cases that fail on their
    // first line.
    EXPECT_EQ(1, p.f->end_reached);
    Read r(c.text);
    EXPECT_EQ(nullptr, r.f);
    EXPECT_EQ("", r.out + r.err);
    EXPECT_EQ(c.reason, RefusalOf(c.text));
  }
}

// The first line is accepted because it contains $BEGIN_HEADER somewhere, but it is then handled
// by its first word, '#'. The keyword itself is thus not executed and header_begun stays 0. In
// that state $N stores its count, prints "case N" and ends the header, so $DT has been applied
// while $VAR is left in the stream.
TEST(Header, BeginHeaderInsideAnotherLineIsAcceptedAndNEndsEarly) {
  Parsed p("# $BEGIN_HEADER\n$DT 0.02\n$N 4\n$VAR a\n$END_HEADER\n");
  EXPECT_EQ(1, p.result);
  EXPECT_EQ(": Unknown keyword '#' in data file\ncase N\n", p.out);
  EXPECT_EQ(0, p.f->header_begun);
  EXPECT_FLOAT_EQ(0.02f, p.f->dt);
  EXPECT_EQ(4, p.f->frames_declared);
  EXPECT_EQ(0, p.f->var_count);
  EXPECT_EQ("$VAR a\n$END_HEADER\n", p.rest);
}

// The first word is $N, so the header is over after this single line. The layout becomes ASCII
// columns without a $COLUMN line, and variable a comes from its label in the data, not from a
// $VAR.
TEST(Header, NWithBeginHeaderOnOneLineReadsColumns) {
  Read r("$N 100 $BEGIN_HEADER\n$a\n1 2\n");
  ASSERT_NE(nullptr, r.f);
  EXPECT_EQ("case N\n", r.out);
  EXPECT_EQ(100, r.f->frames_declared);
  EXPECT_EQ(0, r.f->header_begun);
  EXPECT_EQ(1, r.f->is_column);
  EXPECT_EQ(0, r.f->is_binary);
  // The column reader found the label and its two values.
  ASSERT_EQ(1, r.f->var_count);
  EXPECT_STREQ("a", r.f->vars[0]->name);
  EXPECT_EQ(2, r.f->frames_read);
  EXPECT_EQ(2.0f, r.f->vars[0]->samples[1]);
}

// With $BEGIN_HEADER executed first, $N no longer ends the header: the later count replaces the
// earlier one, "case N" is not printed and the $VAR after it is still read.
TEST(Header, NAfterBeginHeaderOnlySetsTheCount) {
  Parsed p("$BEGIN_HEADER\n$N 5\n$N 7\n$VAR a\n$END_HEADER\n");
  EXPECT_EQ(1, p.result);
  EXPECT_EQ("", p.out);
  EXPECT_EQ(7, p.f->frames_declared);
  EXPECT_EQ(1, p.f->var_count);
}

// Keywords match as whole words and with their case, so $n is not $N and $NV is not $NVAR. The
// prefix of a report is the source known at that moment: empty before the $SOURCE line, "rig 7"
// after it. Blank lines are passed over silently.
TEST(Header, UnknownKeywordsAreReportedWithTheSource) {
  Parsed p(
      "$BEGIN_HEADER\n$n 5\n   \n\t\n$NV 3\n$SOURCE rig 7\n$BEGIN\n$START_\n$VAR a\n$END_HEADER\n");
  EXPECT_EQ(1, p.result);
  EXPECT_EQ(
      ": Unknown keyword '$n' in data file\n"
      ": Unknown keyword '$NV' in data file\n"
      "rig 7: Unknown keyword '$BEGIN' in data file\n"
      "rig 7: Unknown keyword '$START_' in data file\n",
      p.out);
  EXPECT_EQ(0, p.f->frames_declared);
  EXPECT_EQ(0, p.f->var_hint);
  EXPECT_EQ(1, p.f->var_count);
}

TEST(Header, NumbersAndTexts) {
  Parsed p(
      "$BEGIN_HEADER\n$DT abc\n$NVAR 12\n$IN 3\n$OUT 9 frames\n$IN x\n"
      "$MODEL big walker\n$MODEL   big  \t walker 2\n$INDIVIDUAL s01\n$TITLE gait  trial\n"
      "$WHEN 2021-03-04 10:00\n$SOURCE lab\n$SUN_DATA\n$END_HEADER\n");
  EXPECT_EQ(1, p.result);
  // Text that is not a number gives 0 here, not the default of 0.008 that a header without $DT
  // keeps.
  EXPECT_EQ(0.0f, p.f->dt);
  EXPECT_EQ(12, p.f->var_hint);
  // The later "$IN x" holds no number and leaves the 3 in place, unlike $DT, where a word
  // overwrites the value with 0.
  EXPECT_EQ(3, p.f->in_mark);
  EXPECT_EQ(9, p.f->out_mark);
  // The second $MODEL replaces the first. Blanks before the text are dropped, those inside it are
  // kept as written.
  EXPECT_STREQ("big  \t walker 2", p.f->model);
  EXPECT_STREQ("s01", p.f->individual);
  EXPECT_STREQ("gait  trial", p.f->title);
  EXPECT_STREQ("2021-03-04 10:00", p.f->when);
  EXPECT_STREQ("lab", p.f->source);
  // $SUN_DATA is a keyword without effect, so no line was reported.
  EXPECT_EQ("", p.out);

  Parsed q("$BEGIN_HEADER\n$DT 1e-3s\n$MODEL big walker\n$END_HEADER\n");
  EXPECT_FLOAT_EQ(0.001f, q.f->dt);
  EXPECT_STREQ("big walker", q.f->model);
  Parsed d("$BEGIN_HEADER\n$END_HEADER\n");
  EXPECT_FLOAT_EQ(0.008f, d.f->dt);
  // A text that was not given is NULL, not an empty string, so users of the record have to check
  // before reading it.
  EXPECT_EQ(nullptr, d.f->model);
}

TEST(Header, CommentsKeepTheirTextAndLongLinesAreCut) {
  std::string long_text(1200, 'c');
  for (size_t i = 0; i < long_text.size(); i += 10) long_text[i] = ' ';
  // Blanks before a comment's text are dropped, so the text must start with another character for
  // the count of 990 below to hold.
  long_text[0] = 'x';
  Parsed p("$BEGIN_HEADER\n$COMMENT first  one\n$COMMENT\n$COMMENT " + long_text +
           "\n$DT 0.5\n$END_HEADER\n");
  EXPECT_EQ(1, p.result);
  // A bare $COMMENT counts too and adds an empty text.
  ASSERT_EQ(3, p.f->comment_count);
  EXPECT_STREQ("first  one", p.f->comments[0]);
  EXPECT_STREQ("", p.f->comments[1]);
  // 999 characters of the line are kept: "$COMMENT " and 990 of the text.
  std::string kept = long_text.substr(0, 990);
  while (!kept.empty() && kept.back() == ' ') kept.pop_back();
  EXPECT_EQ(kept, p.f->comments[2]);
  EXPECT_FLOAT_EQ(0.5f, p.f->dt);
  // The line has 9 + 1200 = 1209 characters, so 210 are cut off. Were they read as a line of their
  // own, their first word would be reported here as an unknown keyword.
  EXPECT_EQ("", p.out);
}

TEST(Header, LineOfExactly999CharactersIsKeptWhole) {
  // 9 + 990 = 999 characters, the longest line kept whole. The newline behind it must still be
  // consumed without touching the next line, which the $DT check shows.
  std::string text = "$COMMENT " + std::string(990, 'k');
  Parsed p("$BEGIN_HEADER\n" + text + "\n$DT 0.5\n$END_HEADER\n");
  ASSERT_EQ(1, p.f->comment_count);
  EXPECT_EQ(std::string(990, 'k'), p.f->comments[0]);
  EXPECT_FLOAT_EQ(0.5f, p.f->dt);
}

// $START is reported as unknown, yet it makes the parser demand $BEGIN_HEADER somewhere in the
// next line. That line is then handled by its first word, hence the second report for '#'. As
// header_begun is already set, $N 4 does not end the header.
TEST(Header, StartLineMustBeFollowedByBeginHeader) {
  Parsed ok("$BEGIN_HEADER\n$DT 0.5\n$START\n# $BEGIN_HEADER again\n$N 4\n$END_HEADER\n");
  EXPECT_EQ(1, ok.result);
  EXPECT_EQ(
      ": Unknown keyword '$START' in data file\n"
      ": Unknown keyword '#' in data file\n",
      ok.out);
  EXPECT_EQ(4, ok.f->frames_declared);

  Parsed bad("$BEGIN_HEADER\n$START\n$DT 0.5\n$END_HEADER\n");
  EXPECT_EQ(0, bad.result);
  EXPECT_EQ(1, bad.f->end_reached);
  // The line after $START is consumed by the check but not executed, so dt keeps its default and
  // the rest begins at $END_HEADER.
  EXPECT_FLOAT_EQ(0.008f, bad.f->dt);
  EXPECT_EQ("$END_HEADER\n", bad.rest);
  EXPECT_EQ("no $BEGIN_HEADER on the line after $START", RefusalOf("$BEGIN_HEADER\n$START\n$DT 0.5\n$END_HEADER\n"));
}

TEST(Header, CarriageReturnLineEndsReadLikeNewlines) {
  const char *lf =
      "$BEGIN_HEADER\n$COLUMN\n$DT 0.01\n$MODEL big walker\n$N 2\n$VAR a rad\n"
      "$VAR b m 0 1 2\n$PARAM mass 70 kg\n$COMMENT two words\n$END_HEADER\n";
  std::string crlf;
  // A carriage return left on a line would stick to its last word: $COLUMN would be reported as
  // unknown and units would read "rad\r".
  for (const char *c = lf; *c; c++) crlf += *c == '\n' ? std::string("\r\n") : std::string(1, *c);
  Parsed a(lf), b(crlf);
  for (Parsed *p : {&a, &b}) {
    EXPECT_EQ(1, p->result);
    EXPECT_EQ("", p->out);
    EXPECT_EQ(1, p->f->is_column);
    EXPECT_FLOAT_EQ(0.01f, p->f->dt);
    EXPECT_STREQ("big walker", p->f->model);
    EXPECT_EQ(2, p->f->frames_declared);
    ASSERT_EQ(2, p->f->var_count);
    EXPECT_STREQ("rad", p->f->vars[0]->units);
    EXPECT_STREQ("m", p->f->vars[1]->units);
    EXPECT_FLOAT_EQ(2.0f, p->f->vars[1]->range_max);
    ASSERT_EQ(1, p->f->param_count);
    EXPECT_STREQ("kg", p->f->params[0]->units);
    EXPECT_STREQ("two words", p->f->comments[0]);
  }
}

TEST(Header, OutMarkDefaultsToFramesRead) {
  Read absent("$BEGIN_HEADER\n$COLUMN\n$N 4\n$VAR a\n$END_HEADER\n$a\n1 2 3\n");
  ASSERT_NE(nullptr, absent.f);
  EXPECT_EQ(3, absent.f->frames_read);
  // Three values against a declared count of 4: the default comes from what was read, not from $N.
  EXPECT_EQ(3, absent.f->out_mark);
  Read given("$BEGIN_HEADER\n$COLUMN\n$N 4\n$OUT 2\n$VAR a\n$END_HEADER\n$a\n1 2 3\n");
  EXPECT_EQ(2, given.f->out_mark);
}

// The number of words after $VAR chooses the form. One is a name and two add units. Three are
// name, minimum and maximum with units "nounits", even when the words are not numbers. Four are
// name, units and range, and with five the third is skipped. If the fifth is no number, as in "hip
// rad x -1 y", the four-word form applies: x reads as 0 and -1 becomes the maximum.
TEST(Header, VarForms) {
  struct Case {
    const char *line;
    const char *name, *units;
    float min, max;
  } cases[] = {
      {"$VAR hip", "hip", "", 0, 0},
      {"$VAR hip rad", "hip", "rad", 0, 0},
      {"$VAR knee 0 3.2", "knee", "nounits", 0, 3.2f},
      {"$VAR hip rad left", "hip", "nounits", 0, 0},
      {"$VAR hip rad -1 2.5", "hip", "rad", -1, 2.5f},
      {"$VAR hip rad x -1 2.5", "hip", "rad", -1, 2.5f},
      {"$VAR hip rad x -1 2.5 more", "hip", "rad", -1, 2.5f},
      {"$VAR hip rad x -1 y", "hip", "rad", 0, -1},
      {"$VAR \t hip \t  rad", "hip", "rad", 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    Parsed p(std::string("$BEGIN_HEADER\n") + c.line + "\n$END_HEADER\n");
    ASSERT_EQ(1, p.f->var_count);
    FileVariable *v = p.f->vars[0];
    EXPECT_STREQ(c.name, v->name);
    EXPECT_STREQ(c.units, v->units);
    EXPECT_FLOAT_EQ(c.min, v->range_min);
    EXPECT_FLOAT_EQ(c.max, v->range_max);
    // Parsing the header allocates no sample buffers; they appear in the whole read.
    EXPECT_EQ(nullptr, v->samples);
  }
}

TEST(Header, VarParamAndConstWithoutANameDeclareNothing) {
  Parsed p("$BEGIN_HEADER\n$VAR\n$VAR   \n$PARAM\n$CONST \t\n$END_HEADER\n");
  EXPECT_EQ(1, p.result);
  EXPECT_EQ(0, p.f->var_count);
  EXPECT_EQ(0, p.f->param_count);
  EXPECT_EQ("", p.out);
}

// Both keywords fill one list in file order, told apart by is_const. The second word is taken as
// the value whatever it holds, so "arm kg" gives value 0 and empty units. Words after the units
// are ignored.
TEST(Header, ParamAndConstForms) {
  Parsed p(
      "$BEGIN_HEADER\n$PARAM mass 70.5 kg\n$CONST g 9.81\n$PARAM leg\n$PARAM arm kg\n"
      "$CONST k 2 N/m extra\n$END_HEADER\n");
  ASSERT_EQ(5, p.f->param_count);
  struct Expect {
    const char *name;
    float value;
    const char *units;
    int is_const;
  } expect[] = {{"mass", 70.5f, "kg", 0}, {"g", 9.81f, "", 1}, {"leg", 0, "", 0}, {"arm", 0, "", 0}, {"k", 2, "N/m", 1}};
  for (int i = 0; i < 5; i++) {
    EXPECT_STREQ(expect[i].name, p.f->params[i]->name);
    EXPECT_FLOAT_EQ(expect[i].value, p.f->params[i]->value);
    EXPECT_STREQ(expect[i].units, p.f->params[i]->units);
    EXPECT_EQ(expect[i].is_const, p.f->params[i]->is_const) << expect[i].name;
  }
}

TEST(Header, LongFieldsAreCutToTheirSize) {
  // The first $VAR line has 5 + 300 + 1 + 200 + 1 + 300 + 4 = 811 characters, below the line limit
  // of 999, so each cut seen here comes from a field's own size. An overlong word must be skipped
  // whole, or its tail would be taken for the next word and shift the range.
  std::string name(300, 'n'), units(200, 'u'), third(300, '7');
  Parsed p("$BEGIN_HEADER\n$VAR " + name + " " + units + " " + third + " 1 2\n$VAR " + name +
           "\n$PARAM " + name + " 3 " + units + "\n$CONST " + name + "\n$END_HEADER\n");
  EXPECT_EQ(1, p.result);
  ASSERT_EQ(2, p.f->var_count);
  EXPECT_EQ(std::string(127, 'n'), p.f->vars[0]->name);
  EXPECT_EQ(std::string(63, 'u'), p.f->vars[0]->units);
  EXPECT_FLOAT_EQ(1.0f, p.f->vars[0]->range_min);
  EXPECT_FLOAT_EQ(2.0f, p.f->vars[0]->range_max);
  EXPECT_EQ(std::string(127, 'n'), p.f->vars[1]->name);
  ASSERT_EQ(2, p.f->param_count);
  EXPECT_EQ(std::string(127, 'n'), p.f->params[0]->name);
  EXPECT_FLOAT_EQ(3.0f, p.f->params[0]->value);
  EXPECT_EQ(std::string(63, 'u'), p.f->params[0]->units);
}

TEST(Header, NegativeFrameCountReadsNothing) {
  Read r("$BEGIN_HEADER\n$COLUMN\n$N -5\n$VAR a\n$END_HEADER\n$a\n1 2\n");
  ASSERT_NE(nullptr, r.f);
  // A negative count is stored as 0, so the two values in the data lie beyond it and are dropped
  // without a message.
  EXPECT_EQ(0, r.f->frames_declared);
  EXPECT_EQ(0, r.f->frames_read);
  EXPECT_EQ(0, r.f->out_mark);
  EXPECT_EQ(0, r.f->vars[0]->point_count);
  EXPECT_EQ("", r.err);
}

TEST(Header, NegativeVariableHintStillHoldsVariables) {
  Parsed p("$BEGIN_HEADER\n$NVAR -200\n$VAR a\n$VAR b\n$END_HEADER\n");
  // The hint is kept as written, so storage for the variables must not depend on it being
  // positive.
  EXPECT_EQ(-200, p.f->var_hint);
  ASSERT_EQ(2, p.f->var_count);
  // The search ignores case and returns a zero-based index: b is the second variable.
  EXPECT_EQ(1, DataFileFindVariable(p.f, "B"));
}

TEST(ScrambledHeader, ScramblingTwiceGivesTheLineBack) {
  std::string line = "$VAR hip rad \t x";
  line += "\xa5\xaf";  // would become the zero byte and a newline: kept
  std::string once = scrambled(line);
  EXPECT_NE(line, once);
  EXPECT_EQ(line.size(), once.size());
  EXPECT_EQ(nullptr, strchr(once.c_str(), '\n'));
  // The cast matters: '$' is 0x24, and with the key 0xa5 it becomes 0x81, which is negative where
  // char is signed.
  EXPECT_EQ('$' ^ DATAFILE_SCRAMBLE_KEY, (unsigned char)once[0]);
  EXPECT_EQ("\xa5\xaf", once.substr(once.size() - 2));
  // Scrambling is an exclusive or with one key, so a second pass undoes the first. Bytes left
  // alone in the first pass are left alone again in the second.
  EXPECT_EQ(line, scrambled(once));
}

TEST(ScrambledHeader, WholeScrambledHeaderReadsLikeThePlainOne) {
  const std::string header =
      "$BEGIN_HEADER\n$COLUMN\n$DT 0.01\n$MODEL big walker\n$INDIVIDUAL s01\n$N 3\n"
      "$VAR a rad\n$VAR b m -1 1\n$PARAM mass 70 kg\n$COMMENT  two words \n$BOGUS 1\n"
      "$END_HEADER\n";
  const std::string data = "$a\n1 2 3\n$b\n4 5 6\n";
  // The writer scrambles the carriage return of a CRLF line as well.
  std::string crlf_header;
  // The carriage return is scrambled along with its line, so the reader can recognise it only
  // after unscrambling.
  for (char c : header) crlf_header += c == '\n' ? std::string("\r\n") : std::string(1, c);
  for (const std::string &text : {scramble_lines(header), scramble_lines(crlf_header)}) {
    // Guards the test itself: a header left plain would pass the checks on values without
    // exercising the scrambled path.
    ASSERT_EQ(std::string::npos, text.find("$BEGIN_HEADER"));
    Read r(text + data);
    ASSERT_NE(nullptr, r.f);
    EXPECT_EQ(": Unknown keyword '$BOGUS' in data file\n", r.out);
    EXPECT_EQ(1, r.f->scrambled);
    EXPECT_EQ(1, r.f->is_column);
    EXPECT_FLOAT_EQ(0.01f, r.f->dt);
    EXPECT_STREQ("big walker", r.f->model);
    EXPECT_STREQ("s01", r.f->individual);
    ASSERT_EQ(2, r.f->var_count);
    EXPECT_STREQ("rad", r.f->vars[0]->units);
    EXPECT_FLOAT_EQ(-1.0f, r.f->vars[1]->range_min);
    EXPECT_STREQ("kg", r.f->params[0]->units);
    // The blanks around the comment's text are gone, as in a plain header.
    EXPECT_STREQ("two words", r.f->comments[0]);
    // The data section is never scrambled.
    EXPECT_EQ(3, r.f->frames_read);
    EXPECT_EQ(6.0f, r.f->vars[1]->samples[2]);
    EXPECT_EQ("", r.err);
  }
}

TEST(ScrambledHeader, LineAfterStartMayBePlainBeginHeader) {
  // Scrambled mode stays on: the plain line is scrambled back before it is
  // looked at again, and the lines after it are still unscrambled.
  std::string text = scramble_lines("$BEGIN_HEADER\n$DT 0.5\n$START\n") + "$BEGIN_HEADER\n" +
                     scramble_lines("$N 6\n$END_HEADER\n");
  Parsed p(text);
  EXPECT_EQ(1, p.result);
  EXPECT_EQ(": Unknown keyword '$START' in data file\n", p.out);
  EXPECT_FLOAT_EQ(0.5f, p.f->dt);
  EXPECT_EQ(6, p.f->frames_declared);
  EXPECT_EQ(1, p.f->header_begun);

  // The plain line after $START holds no $BEGIN_HEADER either as it stands or scrambled, so the
  // header is refused and its $DT is not applied.
  Parsed bad(scramble_lines("$BEGIN_HEADER\n$START\n") + "$DT 0.5\n" + scramble_lines("$END_HEADER\n"));
  EXPECT_EQ(0, bad.result);
  EXPECT_EQ(1, bad.f->end_reached);
  EXPECT_FLOAT_EQ(0.008f, bad.f->dt);
}

TEST(ScrambledHeader, PlainLinesInScrambledModeAreNotKeywords) {
  // The first line switches scrambled mode on for the whole header. A plain line is not detected
  // line by line but unscrambled like the others, which garbles it.
  Parsed p(scramble_lines("$BEGIN_HEADER\n") + "$DT 0.5\n" + scramble_lines("$END_HEADER\n"));
  EXPECT_EQ(1, p.result);
  EXPECT_FLOAT_EQ(0.008f, p.f->dt);
  // Unscrambled, the plain line is one word: its blank became another byte.
  EXPECT_EQ(": Unknown keyword '" + scrambled("$DT 0.5") + "' in data file\n", p.out);
}
