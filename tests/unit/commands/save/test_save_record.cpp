// A recording to save: checked against what a file can hold, made into the
// record the writer writes, and written so that a file already there is
// replaced whole or not at all.
#include <float.h>
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "datafile_write.h"
#include "dataset_text.h"
#include "memory_room.h"
#include "save_file.h"
#include "save_record.h"
#include "temp_folder.h"

namespace {

// Two variables of three frames with every kind of content.
struct Input {
  const char *names[2] = {"hip_rz", "force"};
  const char *units[2] = {"rad", "N"};
  // Both lower bounds come first, then both upper ones: hip_rz runs from -1 to 1 and force from 0
  // to 1000.
  double ranges[4] = {-1, 0, 1, 1000};
  // One variable after the other, three frames each. Force holds 7, a number too small for a
  // normal float, and a negative zero, which a careless conversion would turn into plain zeros.
  double values[6] = {0.1, 0.2, 0.3, 7, 1e-40, -0.0};
  // The last field marks a constant. The second parameter has no units, which reads back as an
  // empty text.
  SaveParam params[2] = {{"mass", 72.5, "kg", 0}, {"g", 9.81, NULL, 1}};
  const char *comments[2] = {"first", ""};
  SaveInput in;
  // SaveInputInit comes first, and what is not set here, such as source, keeps its default. The
  // pointers lead into this object's own arrays, so a copy of an Input would still read those of
  // the one it was copied from.
  Input() {
    SaveInputInit(&in);
    in.title = "Trial 3";
    in.model = "walker";
    in.dt = 0.01;
    in.in_mark = 1;
    in.var_count = 2;
    in.names = names;
    in.units = units;
    in.ranges = ranges;
    in.frames = 3;
    in.values = values;
    in.param_count = 2;
    in.params = params;
    in.comment_count = 2;
    in.comments = comments;
  }
};

// The record, and the writer's view of the input's samples.
struct Made {
  // The columns refer to the caller's values, so the input and its arrays must outlive this
  // object.
  DataFile *file = NULL;
  SaveColumns columns = {};
  int result;
  char why[SAVE_MESSAGE_SIZE];
  explicit Made(const SaveInput &in) {
    result = SaveRecordMake(&in, &file, why, sizeof why);
    // The columns are made only for a record that was accepted. Otherwise they stay zeroed and
    // file stays NULL, and the destructor runs on both as they are. The check is an EXPECT because
    // ASSERT returns from the function, which a constructor does not allow.
    if (result == SAVE_OK) {
      EXPECT_EQ(0, SaveColumnsMake(&in, &columns));
    }
  }
  ~Made() {
    SaveColumnsRelease(&columns);
    DataFileDestroy(file);
  }
  DataFileWriteOptions options(int layout, int scrambled = 0) const {
    // Starts from the options that SaveColumnsMake filled, since they tell the writer where the
    // samples are. Options built from nothing would lose them, as the record has no samples of its
    // own.
    DataFileWriteOptions o = columns.options;
    o.layout = layout;
    o.scrambled = scrambled;
    return o;
  }
};

std::string Written(const Made &m, int layout) {
  char *text = NULL;
  size_t size = 0;
  FILE *out = open_memstream(&text, &size);
  DataFileWriteOptions options = m.options(layout);
  DataFileWrite(m.file, out, &options);
  // The buffer and its size are settled only once the stream is closed, so both are read after
  // this. The size is needed because binary layouts may hold zero bytes, and the buffer is the
  // caller's to free.
  fclose(out);
  std::string s(text, size);
  free(text);
  return s;
}

}  // namespace

TEST(SaveRecord, MakesTheRecordThatReadsBackAsGiven) {
  Input input;
  input.in.layout = DATAFILE_BINARY_ROWS;
  Made m(input.in);
  ASSERT_EQ(SAVE_OK, m.result) << m.why;
  DataFile *back = ReadDataText(Written(m, DATAFILE_BINARY_ROWS));
  ASSERT_NE(nullptr, back);
  EXPECT_STREQ("Trial 3", back->title);
  EXPECT_STREQ("walker", back->model);
  // A text that was not given is absent from the file and reads back as NULL, not as an empty
  // string.
  EXPECT_EQ(nullptr, back->source);
  EXPECT_EQ(0.01f, back->dt);
  EXPECT_EQ(1, back->in_mark);
  EXPECT_EQ(3, back->frames_read);
  ASSERT_EQ(2, back->var_count);
  EXPECT_STREQ("force", back->vars[1]->name);
  EXPECT_STREQ("N", back->vars[1]->units);
  EXPECT_EQ(1000.0f, back->vars[1]->range_max);
  EXPECT_EQ(0.1f, back->vars[0]->samples[0]);
  EXPECT_EQ(1e-40f, back->vars[1]->samples[1]);
  // Tests the sign bit, because -0.0 == 0.0 would pass with the sign lost.
  EXPECT_TRUE(signbit(back->vars[1]->samples[2]));
  ASSERT_EQ(2, back->param_count);
  EXPECT_EQ(0, back->params[0]->is_const);
  EXPECT_EQ(1, back->params[1]->is_const);
  EXPECT_STREQ("", back->params[1]->units);
  ASSERT_EQ(2, back->comment_count);
  EXPECT_STREQ("", back->comments[1]);
  DataFileDestroy(back);
}

TEST(SaveRecord, RefusesWhatAFileCannotHold) {
  const char *spaced[] = {"hip rz", "force"}, *twins[] = {"knee", "KNEE"}, *same[] = {"a", "a"},
             *unlabelled[] = {"2nd", "force"}, *empty[] = {"", "force"}, *wide_units[] = {"r a d", "N"},
             *no_units[] = {"", "N"}, *broken[] = {"two\nlines"};
  // One character more than the 127 that a name may have.
  static std::string long_name(128, 'n');
  static const char *long_names[] = {long_name.c_str(), "force"};
  static SaveParam spaced_param[] = {{"body mass", 1, "kg", 0}};
  static SaveParam huge_param[] = {{"mass", 1e39, "kg", 0}};
  // The largest float is about 3.4e38. The value is at index 2, so the message names hip_rz at
  // frame 3: frames count from 1 there. The NaN below, at index 1, is at frame 2.
  static double too_big[6] = {0, 0, 4e38, 0, 0, 0};
  static double not_finite[6] = {0, NAN, 0, 0, 0, 0};
  // Each case spoils one thing in an input that is otherwise accepted, so the message can come
  // only from that change. Three cases also set the layout to which their rule belongs.
  struct Case {
    const char *what;
    std::function<void(SaveInput &)> change;
    const char *message;
  } cases[] = {
      {"white space", [&](SaveInput &i) { i.names = spaced; }, "names{1} ('hip rz') holds white space"},
      {"an empty name", [&](SaveInput &i) { i.names = empty; }, "names{1} is empty"},
      {"a long name", [&](SaveInput &i) { i.names = long_names; }, "names{1} is longer than 127 characters"},
      {"a name twice", [&](SaveInput &i) { i.names = same; }, "names{1} and names{2} are both 'a'"},
      {"case twins in columns",
       [&](SaveInput &i) {
         i.names = twins;
         i.layout = DATAFILE_ASCII_COLUMNS;
       },
       "names{1} ('knee') and names{2} ('KNEE') differ only in case"},
      {"no label in columns",
       [&](SaveInput &i) {
         i.names = unlabelled;
         i.layout = DATAFILE_ASCII_COLUMNS;
       },
       "names{1} ('2nd') is no label"},
      {"units of two words", [&](SaveInput &i) { i.units = wide_units; },
       "the units of 'hip_rz' ('r a d') hold white space"},
      {"a range without units", [&](SaveInput &i) { i.units = no_units; }, "'hip_rz' has a range but no units"},
      {"a value beyond a float", [&](SaveInput &i) { i.values = too_big; }, "the value 4e+38 of 'hip_rz' at frame 3"},
      {"NaN in rows",
       [&](SaveInput &i) {
         i.values = not_finite;
         i.layout = DATAFILE_ASCII_ROWS;
       },
       "ascii-rows holds finite numbers only: 'hip_rz' is NaN at frame 2"},
      {"a title of two lines", [&](SaveInput &i) { i.title = "two\nlines"; }, "the title holds a line break"},
      {"a comment of two lines",
       [&](SaveInput &i) {
         i.comments = broken;
         i.comment_count = 1;
       },
       "comments{1} holds a line break"},
      {"a parameter of two words", [&](SaveInput &i) { i.params = spaced_param, i.param_count = 1; },
       "params(1).name ('body mass') holds white space"},
      {"a parameter beyond a float", [&](SaveInput &i) { i.params = huge_param, i.param_count = 1; },
       "params(1).value 1e+39 does not fit"},
      {"dt beyond a float", [&](SaveInput &i) { i.dt = 1e300; }, "dt 1e+300 does not fit a 32-bit float"},
      {"a mark that is no whole number", [&](SaveInput &i) { i.out_mark = 2.5; }, "out_mark must be a whole number"},
      {"no such layout", [&](SaveInput &i) { i.layout = 9; }, "no such layout"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A new input each time, so that one case does not carry its change into the next.
    Input input;
    c.change(input.in);
    Made m(input.in);
    EXPECT_EQ(SAVE_INVALID, m.result);
    EXPECT_EQ(nullptr, m.file);
    // The expected text need only be part of the message, so the words around it may change.
    // Failing shows the whole message.
    EXPECT_NE(nullptr, strstr(m.why, c.message)) << m.why;
  }
}

TEST(SaveRecord, ValuesRoundToTheNearestFloat) {
  Input input;
  // Within rounding of the largest float, and the infinities: all floats.
  double edge[6] = {FLT_MAX * (1 + 1e-9), -INFINITY, NAN, INFINITY, 0.1, 1};
  // The first value exceeds FLT_MAX by one part in 1e9, far less than half a step between floats,
  // so it rounds to FLT_MAX and is accepted. 4e38 in the test above is too far away for that.
  input.in.values = edge;
  Made m(input.in);
  ASSERT_EQ(SAVE_OK, m.result) << m.why;
  DataFile *back = ReadDataText(Written(m, DATAFILE_BINARY_COLUMNS));
  ASSERT_NE(nullptr, back);
  EXPECT_EQ(FLT_MAX, back->vars[0]->samples[0]);
  EXPECT_TRUE(isinf(back->vars[0]->samples[1]));
  EXPECT_TRUE(isnan(back->vars[0]->samples[2]));
  // Index 4 of the input: the second variable starts at 3, so this is its second frame.
  EXPECT_EQ(0.1f, back->vars[1]->samples[1]);
  DataFileDestroy(back);
}

// The record holds no copy of the samples: the writer reads them where
// the caller has them, so a recording larger than the memory the process
// may still commit is saved.
TEST(SaveRecord, TakesNoCopyOfTheSamples) {
  std::vector<double> values(2 * 200000, 1.0);
  Input input;
  input.in.frames = 200000;
  input.in.values = values.data();
  // Set only after the caller's values are allocated. A copy as floats would take 2 * 200000 * 4 =
  // 1600000 bytes, sixteen times the limit, so making the record would fail if it took one.
  MemoryRoomSetCommitLimit(100000);
  Made m(input.in);
  // Lifted before the file is written and read back, since the reader does need room for all the
  // samples.
  MemoryRoomSetCommitLimit(0);
  ASSERT_EQ(SAVE_OK, m.result) << m.why;
  EXPECT_EQ(nullptr, m.file->vars[0]->samples);
  DataFile *back = ReadDataText(Written(m, DATAFILE_BINARY_ROWS));
  ASSERT_NE(nullptr, back);
  EXPECT_EQ(200000, back->frames_read);
  EXPECT_EQ(1.0f, back->vars[1]->samples[199999]);
  DataFileDestroy(back);
}

TEST(SaveFile, ReplacesAFileWholeAndKeepsItsMode) {
  TempFolder dir;
  std::string path = dir.write("x.dat", "old");
  // A mode set on purpose, which the new file must take over from the old one and not get from the
  // process's defaults.
  chmod(path.c_str(), 0640);
  Input input;
  Made m(input.in);
  char why[SAVE_MESSAGE_SIZE] = "";
  DataFileWriteOptions options = m.options(DATAFILE_ASCII_COLUMNS, 1);
  ASSERT_EQ(SAVE_OK, SaveFileWrite(path.c_str(), m.file, &options, SAVE_FOLLOW_LINKS, why, sizeof why)) << why;
  struct stat st;
  ASSERT_EQ(0, stat(path.c_str(), &st));
  // The mask leaves the permission bits and drops the type of the file, which st_mode holds as
  // well.
  EXPECT_EQ(0640u, st.st_mode & 07777);
  FILE *f = fopen(path.c_str(), "rb");
  DataFile *back = NULL;
  DataFileRead(f, NULL, &back, NULL);
  fclose(f);
  ASSERT_NE(nullptr, back);
  EXPECT_EQ(1, back->scrambled);
  EXPECT_EQ(2, back->var_count);
  DataFileDestroy(back);
  // Nothing else is left in the folder.
  EXPECT_EQ(0, system(("test \"$(ls -A '" + dir.path() + "')\" = x.dat").c_str()));
}

TEST(SaveFile, AFailedWriteLeavesNothingBehind) {
  TempFolder dir;
  Input input;
  Made m(input.in);
  struct Case {
    std::string path;
    const char *reason;
  } cases[] = {{dir.folder("sub"), "Is a directory"}, {dir.at("none/x.dat"), "No such file or directory"}};
  for (const Case &c : cases) {
    char why[SAVE_MESSAGE_SIZE] = "";
    DataFileWriteOptions options = m.options(DATAFILE_BINARY_ROWS);
    EXPECT_EQ(SAVE_WRITE_FAILED, SaveFileWrite(c.path.c_str(), m.file, &options, SAVE_FOLLOW_LINKS, why, sizeof why));
    EXPECT_STREQ(c.reason, why);
  }
  // The folder made for the first case is all that may be there: no partial file, and no folder
  // "none" made on the way.
  EXPECT_EQ(0, system(("test \"$(ls -A '" + dir.path() + "')\" = sub").c_str()));
}

// What is no regular file is refused before anything is written, as
// qon_load refuses to read it; a link is followed to the file it points
// to, which is replaced whole while the link stays, or, when links are
// not followed, replaced itself.
TEST(SaveFile, WritesRegularFilesAndFollowsLinksOnlyWhenAsked) {
  TempFolder dir;
  Input input;
  Made m(input.in);
  DataFileWriteOptions options = m.options(DATAFILE_BINARY_COLUMNS);
  char why[SAVE_MESSAGE_SIZE] = "";
  std::string fifo = dir.at("fifo");
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0644));
  for (const std::string &node : {fifo, std::string("/dev/null")}) {
    // The refusal does not depend on the flag, as neither node is a link.
    for (int flags : {0, (int)SAVE_FOLLOW_LINKS}) {
      EXPECT_EQ(SAVE_WRITE_FAILED, SaveFileWrite(node.c_str(), m.file, &options, flags, why, sizeof why)) << node;
      EXPECT_STREQ("not a regular file", why);
    }
  }
  struct stat st;
  ASSERT_EQ(0, stat(fifo.c_str(), &st));
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the node stays";

  std::string target = dir.write("target.dat", "old"), link = dir.at("link.dat");
  // The link is relative, so it is resolved from the folder it lies in and not from the working
  // directory of the test.
  ASSERT_EQ(0, symlink("target.dat", link.c_str()));
  ASSERT_EQ(SAVE_OK, SaveFileWrite(link.c_str(), m.file, &options, SAVE_FOLLOW_LINKS, why, sizeof why)) << why;
  // lstat looks at the link itself. stat would follow it and report a regular file whether or not
  // the link had survived.
  ASSERT_EQ(0, lstat(link.c_str(), &st));
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays";
  // Opened by the target's own name, so this shows that the new contents arrived there and not
  // merely somewhere the link now leads.
  FILE *f = fopen(target.c_str(), "rb");
  DataFile *back = NULL;
  DataFileRead(f, NULL, &back, NULL);
  fclose(f);
  ASSERT_NE(nullptr, back) << "the file it points to is the new one";
  EXPECT_EQ(2, back->var_count);
  DataFileDestroy(back);

  std::string other = dir.write("other.dat", "keep"), link2 = dir.at("link2.dat");
  ASSERT_EQ(0, symlink("other.dat", link2.c_str()));
  // Without the flag the name itself is replaced: link2.dat becomes a regular file, and other.dat,
  // to which it pointed, keeps its old contents.
  ASSERT_EQ(SAVE_OK, SaveFileWrite(link2.c_str(), m.file, &options, 0, why, sizeof why)) << why;
  ASSERT_EQ(0, lstat(link2.c_str(), &st));
  EXPECT_TRUE(S_ISREG(st.st_mode)) << "the link is replaced by the file";
  EXPECT_EQ("keep", dir.read("other.dat")) << "nothing is written through the link";
}

