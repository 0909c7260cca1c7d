// The DataFile record: its growing lists, the look-ups by name and the two
// text helpers the reader relies on.
#include <gtest/gtest.h>

#include <malloc.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "datafile.h"
#include "read/header.h"
#include "text/words.h"

namespace {

// Owns one record for the length of a test. A test that destroys the record itself must set `f` to
// null, or it would be destroyed twice.
struct Record {
  DataFile *f = DataFileCreate();
  ~Record() { DataFileDestroy(f); }
};

std::string var_name(int i) { return "v" + std::to_string(i); }

}  // namespace

TEST(DataFileRecord, StartsWithTheDocumentedDefaults) {
  Record r;
  DataFile *f = r.f;
  EXPECT_EQ(nullptr, f->title);
  EXPECT_EQ(nullptr, f->model);
  EXPECT_EQ(0, f->is_binary);
  EXPECT_EQ(1, f->is_column);
  EXPECT_EQ(0, f->header_begun);
  EXPECT_EQ(0, f->end_reached);
  EXPECT_FLOAT_EQ(0.008f, f->dt);
  EXPECT_EQ(0, f->var_count);
  EXPECT_EQ(0, f->param_count);
  EXPECT_EQ(0, f->comment_count);
  // Look-ups must also work on a record with nothing added: the position is -1 and the pointers
  // are null.
  EXPECT_EQ(-1, DataFileFindVariable(f, "a"));
  EXPECT_EQ(nullptr, DataFileLookupVariable(f, "a"));
  EXPECT_EQ(nullptr, DataFileLookupParam(f, "a"));
}

TEST(DataFileRecord, AddVariableFillsTheParallelTables) {
  Record r;
  FileVariable *v = DataFileAddVariable(r.f, "hip.rx_2", "rad", -1.5, 2.5, nullptr);
  FileVariable *w = DataFileAddVariable(r.f, "Knee", "", 0.0, 0.0, nullptr);
  ASSERT_EQ(2, r.f->var_count);
  EXPECT_STREQ("hip.rx_2", v->name);
  // The key is the name in upper case; look-ups that ignore case depend on it.
  EXPECT_STREQ("HIP.RX_2", v->key);
  EXPECT_STREQ("rad", v->units);
  EXPECT_EQ(0, v->point_count);
  EXPECT_FLOAT_EQ(-1.5f, v->range_min);
  EXPECT_FLOAT_EQ(2.5f, v->range_max);
  EXPECT_EQ(v, r.f->vars[0]);
  EXPECT_EQ(w, r.f->vars[1]);
  // The tables end with a null entry directly after the last variable, so they can be walked
  // without the count.
  EXPECT_EQ(nullptr, r.f->vars[2]);
  // The key table points at the variable's own key and holds no second copy of the text.
  EXPECT_EQ(v->key, r.f->var_keys[0]);
  EXPECT_EQ(nullptr, r.f->var_keys[2]);
  EXPECT_EQ(1, DataFileFindVariable(r.f, "knee"));
  EXPECT_EQ(w, DataFileLookupVariable(r.f, "KNEE"));
  // Ignoring case does not loosen the match otherwise: a prefix such as "kne" or a longer word
  // such as "knees" finds nothing.
  EXPECT_EQ(-1, DataFileFindVariable(r.f, "kne"));
  EXPECT_EQ(nullptr, DataFileLookupVariable(r.f, "knees"));
  // The record owns a buffer from the moment it is attached.
  FileVariable *s = DataFileAddVariable(r.f, "s", "m", 0.0, 1.0, (float *)malloc(3 * sizeof(float)));
  EXPECT_EQ(s->samples, r.f->var_data[2]);
}

// The variable tables start at room for 100 (or the $NVAR hint rounded up
// to the next hundred) and grow by 100 when full; each terminated table
// always has room for its none entry.
TEST(DataFileRecord, VariableTablesGrowInStepsOfHundred) {
  struct Case {
    int hint;
    // An exact hundred moves on to the next one, so a hint of 99 gives 100 but 100 gives 200.
    // Negative hints fall back to 100.
    int first_capacity;
  } cases[] = {{0, 100}, {99, 100}, {100, 200}, {250, 300}, {-100, 100}, {-250, 100}};
  for (const Case &c : cases) {
    SCOPED_TRACE("hint " + std::to_string(c.hint));
    Record r;
    r.f->var_hint = c.hint;
    DataFileAddVariable(r.f, "v0", "", 0, 0, nullptr);
    // malloc_usable_size may report somewhat more than was asked for, so the capacity is checked
    // as a range. The added 1 is the terminating null entry; a table one step larger would need at
    // least first_capacity + 101 and fail the upper bound.
    size_t room = malloc_usable_size(r.f->vars) / sizeof(FileVariable *);
    EXPECT_GE(room, (size_t)c.first_capacity + 1);
    EXPECT_LT(room, (size_t)c.first_capacity + 100);
    // 305 variables pass the limits at 100, 200 and 300, so the tables must end with room for at
    // least 400 and the null entry, 401 in all.
    for (int i = 1; i < 305; i++) DataFileAddVariable(r.f, var_name(i).c_str(), "u", 0, 0, nullptr);
    ASSERT_EQ(305, r.f->var_count);
    EXPECT_GE(malloc_usable_size(r.f->vars) / sizeof(FileVariable *), 401u);
    EXPECT_EQ(nullptr, r.f->vars[305]);
    EXPECT_EQ(nullptr, r.f->var_keys[305]);
    // Positions on both sides of the growth steps, to show that neither the tables nor the
    // look-ups lose entries when storage moves.
    for (int i : {0, 99, 100, 101, 199, 200, 304}) {
      EXPECT_EQ(i, DataFileFindVariable(r.f, var_name(i).c_str()));
      EXPECT_EQ(r.f->vars[i], DataFileLookupVariable(r.f, var_name(i).c_str()));
    }
  }
}

TEST(DataFileRecord, HundredAndFirstVariableGrowsTheTablesTo200) {
  Record r;
  for (int i = 0; i < 100; i++) DataFileAddVariable(r.f, var_name(i).c_str(), "", 0, 0, nullptr);
  // The hundredth variable still fits the first tables; growth waits for the next one.
  EXPECT_LT(malloc_usable_size(r.f->vars) / sizeof(FileVariable *), 200u);
  DataFileAddVariable(r.f, "v100", "", 0, 0, nullptr);
  EXPECT_GE(malloc_usable_size(r.f->vars) / sizeof(FileVariable *), 201u);
  EXPECT_GE(malloc_usable_size(r.f->var_keys) / sizeof(char *), 201u);
  EXPECT_EQ(100, DataFileFindVariable(r.f, "V100"));
}

// A name means the variable of exactly that name, then one whose name
// differs from it only in case; of several it means alike, the later.
TEST(DataFileRecord, LookupsPreferTheExactNameThenTheLaterDeclaration) {
  Record r;
  // The first names that share a key come after others.
  const char *declared[] = {"a", "x", "dup", "X", "dup", "Ab", "AB"};
  for (const char *name : declared) DataFileAddVariable(r.f, name, "", 0, 0, nullptr);
  ASSERT_EQ(7, r.f->var_count);
  EXPECT_STREQ("x", r.f->vars[1]->name);
  EXPECT_STREQ("X", r.f->vars[3]->name);
  // "Ab" finds 5 because an exact name wins over the later AB, while "ab" matches neither exactly
  // and takes the later, 6. "dup" is declared at 2 and 4 and gives 4 in either case.
  struct Case {
    const char *name;
    int position;
  } cases[] = {{"a", 0},   {"A", 0},  {"x", 1},  {"X", 3},  {"dup", 4}, {"DUP", 4}, {"Ab", 5},
               {"AB", 6},  {"ab", 6}, {"aB", 6}, {"y", -1}, {"", -1},   {"xx", -1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.position, DataFileFindVariable(r.f, c.name));
    EXPECT_EQ(c.position < 0 ? nullptr : r.f->vars[c.position], DataFileLookupVariable(r.f, c.name));
  }
  // Both indexes are emptied quietly, the names declared twice included.
  testing::internal::CaptureStderr();
  DataFileDestroy(r.f);
  // Keeps the destructor of `r` from destroying the same record again.
  r.f = nullptr;
  EXPECT_EQ("", testing::internal::GetCapturedStderr());
}

// Parameters follow a stricter rule than variables: case matters. A repeated name does not replace
// the first entry; both stay in the list and the look-up returns the later.
TEST(DataFileRecord, LookupParamIsExactAndFindsTheLaterOfTwo) {
  Record r;
  FileParam *first = DataFileAddParam(r.f, "mass", 70.0, "kg");
  DataFileAddParam(r.f, "g", 9.81, "m/s2");
  FileParam *second = DataFileAddParam(r.f, "mass", 71.5, "kg");
  ASSERT_EQ(3, r.f->param_count);
  EXPECT_EQ(first, r.f->params[0]);
  EXPECT_STREQ("mass", r.f->param_keys[2]);
  EXPECT_EQ(nullptr, r.f->param_keys[3]);
  EXPECT_EQ(second, DataFileLookupParam(r.f, "mass"));
  EXPECT_FLOAT_EQ(71.5f, DataFileLookupParam(r.f, "mass")->value);
  EXPECT_EQ(nullptr, DataFileLookupParam(r.f, "MASS"));
  EXPECT_EQ(nullptr, DataFileLookupParam(r.f, "mas"));
  EXPECT_STREQ("m/s2", DataFileLookupParam(r.f, "g")->units);
}

TEST(DataFileRecord, ParamAndCommentListsGrowPastHundred) {
  Record r;
  for (int i = 0; i < 250; i++) {
    DataFileAddParam(r.f, var_name(i).c_str(), i, "u");
    DataFileAddComment(r.f, strdup(var_name(i).c_str()));
  }
  // It still takes an entry, so the comments number 251 against 250 parameters.
  DataFileAddComment(r.f, nullptr);  // a comment may be none
  ASSERT_EQ(250, r.f->param_count);
  ASSERT_EQ(251, r.f->comment_count);
  EXPECT_EQ(nullptr, r.f->param_keys[250]);
  EXPECT_FLOAT_EQ(199.0f, DataFileLookupParam(r.f, "v199")->value);
  EXPECT_STREQ("v249", r.f->comments[249]);
}

TEST(DataFileRecord, LongTextsAreCutToTheirFields) {
  Record r;
  std::string name(300, 'n'), units(200, 'u');
  FileVariable *v = DataFileAddVariable(r.f, name.c_str(), units.c_str(), 0, 0, nullptr);
  // Names and keys keep 127 characters and units 63. A look-up has to use the shortened name, as
  // the one below does.
  EXPECT_EQ(std::string(127, 'n'), v->name);
  EXPECT_EQ(std::string(127, 'N'), v->key);
  EXPECT_EQ(std::string(63, 'u'), v->units);
  EXPECT_EQ(v, DataFileLookupVariable(r.f, std::string(127, 'n').c_str()));

  FileParam *p = DataFileAddParam(r.f, std::string(130, 'p').c_str(), 1.0, std::string(70, 'k').c_str());
  EXPECT_EQ(std::string(127, 'p'), p->name);
  EXPECT_EQ(std::string(63, 'k'), p->units);
  EXPECT_EQ(p, DataFileLookupParam(r.f, std::string(127, 'p').c_str()));
}

TEST(DataFileRecord, FramesIsFramesRead) {
  Record r;
  r.f->frames_declared = 10;
  r.f->frames_read = 7;
  // The answer is the 7 frames read, not the 10 declared.
  EXPECT_EQ(7, DataFileFrames(r.f));
}

// The characters `, {, @ and [ sit directly beside the letter ranges in ASCII and would reveal a
// bound that is off by one. Bytes above ASCII must pass unchanged, so UTF-8 text stays valid.
TEST(UpperCopy, TurnsOnlyAsciiLettersToUpperCase) {
  struct Case {
    const char *in, *out;
  } cases[] = {{"hip.rx_2", "HIP.RX_2"},
               {"", ""},
               {"az AZ `{@[", "AZ AZ `{@["},
               {"caf\xc3\xa9", "CAF\xc3\xa9"}};
  for (const Case &c : cases) {
    char out[32];
    // Filled with a letter so that a missing end zero would show up as trailing z's.
    memset(out, 'z', sizeof out);
    EXPECT_EQ(out, UpperCopy(out, c.in));
    EXPECT_STREQ(c.out, out);
  }
  char same[] = "knee_r";
  // Source and destination may be the same buffer.
  EXPECT_STREQ("KNEE_R", UpperCopy(same, same));
}

TEST(TableIndex, MatchesWholeWordsExactlyAndTakesTheLast) {
  const char *const table[] = {"$N", "$NVAR", "$DT", "$N", nullptr};
  const char *const empty[] = {nullptr};
  // "$N" stands at 0 and 3, and the last match wins.
  EXPECT_EQ(3, TableIndex("$N", table));
  EXPECT_EQ(1, TableIndex("$NVAR", table));
  EXPECT_EQ(2, TableIndex("$DT", table));
  EXPECT_EQ(-1, TableIndex("$n", table));
  EXPECT_EQ(-1, TableIndex("$NV", table));
  EXPECT_EQ(-1, TableIndex("$DTX", table));
  EXPECT_EQ(-1, TableIndex("", table));
  EXPECT_EQ(-1, TableIndex("$N", empty));
  // The KW_ constants are positions in datafile_keywords, so the two must be kept in the same
  // order.
  EXPECT_EQ(KW_CONST, TableIndex("$CONST", datafile_keywords));
  EXPECT_EQ(KW_START, TableIndex("$START", datafile_keywords));
  // Keywords match in upper case only.
  EXPECT_EQ(-1, TableIndex("$begin_header", datafile_keywords));
}
