// The in-memory dataset and its data streams.
#include <gtest/gtest.h>

#include <stdio.h>

#include <regex>
#include <string>
#include <vector>

#include "dataset.h"
#include "memory_room.h"

namespace {

// A dataset released with the object; the streams go with it.
struct OwnedDataset {
  // Stays null only if creation failed, and then the destructor has nothing to release.
  Dataset *d;
  // The default request of 0 frames is not an empty dataset: it takes the fallback capacity of
  // 5000.
  explicit OwnedDataset(int frames = 0, int mode = 0) : d(DatasetCreate(frames, mode)) {}
  ~OwnedDataset() {
    // The 1 releases the streams along with the dataset. With 0 they would survive it without an
    // owner, so a test that uses this holder must not release a joined stream a second time.
    if (d) DatasetDestroy(d, 1);
  }
};

// A stream released with the object.
struct OwnedStream {
  // Meant for streams that no dataset has taken in. If a dataset that frees its streams also held
  // this one, it would be released twice.
  DataStream *s;
  OwnedStream(const char *name, void *cell, int type) : s(StreamCreate(name, cell, type)) {}
  ~OwnedStream() { StreamDestroy(s); }
};

// Copies the samples into a vector, so that one comparison checks both the count and the values. A
// stream without samples gives an empty vector.
std::vector<float> Samples(const DataStream *s) {
  return std::vector<float>(s->samples, s->samples + s->sample_count);
}

// Adds the names in order, so a name's index in the list is also its position in the dataset. The
// NULL cell makes each stream allocate its own value cell.
void AddStreams(Dataset *d, const std::vector<std::string> &names) {
  for (const std::string &name : names) DatasetAddNamedStream(d, name.c_str(), NULL, STREAM_VALUE_FLOAT);
}

// Collects the kinds in table order. The result has one entry per stream, so comparing it with an
// expected list checks the stream count too.
std::vector<int> Kinds(const Dataset *d) {
  std::vector<int> kinds;
  for (int i = 0; i < d->stream_count; i++) kinds.push_back(DatasetStreamAt(d, i)->angle_kind);
  return kinds;
}

}  // namespace

// ---- creation ----

TEST(DatasetCreate, FrameCapacityFallsBackTo5000WhenNotPositive) {
  const struct {
    // Both 0 and a negative request take the fallback, and 1 is the smallest request kept as
    // given.
    int requested, expected;
  } cases[] = {{0, 5000}, {-3, 5000}, {1, 1}, {120, 120}};
  for (const auto &c : cases) {
    OwnedDataset ds(c.requested, 7);
    EXPECT_EQ(c.expected, ds.d->frame_capacity) << "requested " << c.requested;
    // The mode is stored unchanged and does not depend on whether the frame capacity fell back.
    EXPECT_EQ(7, ds.d->mode);
  }
}

TEST(DatasetCreate, NewDatasetHasTheDefaults) {
  OwnedDataset ds;
  Dataset *d = ds.d;
  EXPECT_STREQ("UNKNOWN", d->model);
  EXPECT_STREQ("ANONYMOUS", d->individual);
  EXPECT_STREQ("NEW", d->source);
  EXPECT_STREQ("", d->name);
  EXPECT_EQ(0.033f, d->dt);
  EXPECT_EQ(1, d->is_binary);
  EXPECT_EQ(1, d->is_column);
  EXPECT_EQ(1, d->ring_mode);
  EXPECT_EQ(0, d->ring_origin);
  EXPECT_EQ(0, d->frame_count);
  EXPECT_EQ(0, d->stream_count);
  EXPECT_EQ(20, d->stream_capacity);
  // Unused slots hold null, not leftover memory, from the moment the table is created.
  for (int i = 0; i < d->stream_capacity; i++) EXPECT_EQ(nullptr, d->streams[i]);
  EXPECT_EQ(nullptr, d->pipe);
  EXPECT_EQ(nullptr, d->out_names);
  EXPECT_EQ(nullptr, d->out_values);
  EXPECT_EQ(nullptr, d->param_names);
  EXPECT_EQ(nullptr, d->param_values);
  // Looking in an empty dataset, by name or by position, yields null.
  EXPECT_EQ(nullptr, DatasetFindStream(d, "anything"));
  EXPECT_EQ(nullptr, DatasetStreamAt(d, 0));
}

// ---- adding and finding streams ----

TEST(DatasetAddStream, TwentyFirstStreamEnlargesTheTableBy20) {
  OwnedDataset ds;
  std::vector<std::string> names;
  for (int i = 0; i < 21; i++) names.push_back("s" + std::to_string(i));
  // Twenty streams fill the first table exactly, and its capacity must still be 20. Growth happens
  // when a stream finds no free slot, not when the last slot is taken.
  AddStreams(ds.d, std::vector<std::string>(names.begin(), names.begin() + 20));
  EXPECT_EQ(20, ds.d->stream_capacity);
  AddStreams(ds.d, {names[20]});

  // Fatal on a mismatch, because the loop below relies on 21 positions being filled.
  ASSERT_EQ(21, ds.d->stream_count);
  EXPECT_EQ(40, ds.d->stream_capacity);
  // Enlarging the table must keep every earlier stream at its position, findable by name and still
  // owned by this dataset.
  for (int i = 0; i < 21; i++) {
    DataStream *at = DatasetStreamAt(ds.d, i);
    ASSERT_NE(nullptr, at);
    EXPECT_EQ(names[i], at->name);
    EXPECT_EQ(at, DatasetFindStream(ds.d, names[i].c_str()));
    EXPECT_EQ(ds.d, at->owner);
  }
  // The part of the enlarged table behind the last stream is null as well, just as in a new table.
  for (int i = 21; i < 40; i++) EXPECT_EQ(nullptr, ds.d->streams[i]) << "slot " << i;
}

TEST(DatasetAddStream, KeepsTheFirstStreamOfANameAndNamesAreCaseSensitive) {
  OwnedDataset ds;
  // Three separate cells let the tests below tell by address which stream was kept under a name.
  double first = 1.5, second = 2.5, upper = 3.5;
  DatasetAddNamedStream(ds.d, "x", &first, STREAM_VALUE_DOUBLE);
  DatasetAddNamedStream(ds.d, "x", &second, STREAM_VALUE_DOUBLE);
  // The second "x" is dropped without replacing the first. The assertion also guards the lookup
  // below, whose result is dereferenced directly.
  ASSERT_EQ(1, ds.d->stream_count);
  EXPECT_EQ(&first, DatasetFindStream(ds.d, "x")->value_cell);

  // "X" is a different name from "x", so it joins as a second stream and the first keeps its own
  // cell.
  DatasetAddNamedStream(ds.d, "X", &upper, STREAM_VALUE_DOUBLE);
  ASSERT_EQ(2, ds.d->stream_count);
  EXPECT_EQ(&first, DatasetFindStream(ds.d, "x")->value_cell);
  EXPECT_EQ(&upper, DatasetFindStream(ds.d, "X")->value_cell);
  EXPECT_EQ(2.5, second) << "the refused stream must leave its cell alone";
}

TEST(DatasetAddStream, RefusedStreamStaysTheCallers) {
  OwnedDataset ds;
  DatasetAddNamedStream(ds.d, "x", NULL, STREAM_VALUE_FLOAT);
  // Has the name of a stream already present, so the dataset must refuse it. The holder then
  // releases it; had the dataset kept it, both would release the same stream.
  OwnedStream twin("x", NULL, STREAM_VALUE_FLOAT);
  DatasetAddStream(ds.d, twin.s);
  // Adding no stream is tolerated and leaves the count at 1.
  DatasetAddStream(ds.d, NULL);
  EXPECT_EQ(1, ds.d->stream_count);
  EXPECT_NE(twin.s, DatasetFindStream(ds.d, "x"));
  // A refusal must not mark the stream as owned, since the owner field records which dataset
  // claimed it.
  EXPECT_EQ(nullptr, twin.s->owner);
}

TEST(DatasetAddStream, OwnerIsTheFirstDatasetAStreamJoins) {
  // Plain pointers are used here because the two datasets need different release flags: the second
  // passes 0 and the first passes 1, so the shared stream is released exactly once.
  Dataset *first = DatasetCreate(0, 0);
  Dataset *second = DatasetCreate(0, 0);
  DataStream *shared = StreamCreate("shared", NULL, STREAM_VALUE_FLOAT);
  DatasetAddStream(first, shared);
  // Joining a second dataset makes the stream findable there, but the claim stays with the first.
  DatasetAddStream(second, shared);
  EXPECT_EQ(first, shared->owner);
  EXPECT_EQ(shared, DatasetFindStream(second, "shared"));

  // Releasing the second one leaves the first one's claim alone.
  DatasetDestroy(second, 0);
  EXPECT_EQ(first, shared->owner);
  DatasetDestroy(first, 1);
}

// ---- texts ----

TEST(DatasetTexts, LongTextsAreCut) {
  const std::string long_name(200, 'n');
  OwnedStream stream(long_name.c_str(), NULL, STREAM_VALUE_FLOAT);
  // Of the 200 characters, the first 127 are kept and the rest is dropped without an error.
  EXPECT_EQ(long_name.substr(0, 127), stream.s->name);
  EXPECT_STREQ("unknown", stream.s->units);

  const std::string long_units(70, 'u');
  StreamSetUnits(stream.s, long_units.c_str());
  EXPECT_EQ(long_units.substr(0, 63), stream.s->units);
  // A shorter text replaces the longer one completely; no trailing 'u' from the earlier units may
  // show.
  StreamSetUnits(stream.s, "rad");
  EXPECT_STREQ("rad", stream.s->units);

  // Exactly 127 characters is the longest name that is stored whole, so this checks the edge of
  // the cut.
  const std::string exact_name(127, 'e');
  OwnedStream exact(exact_name.c_str(), NULL, STREAM_VALUE_FLOAT);
  EXPECT_EQ(exact_name, exact.s->name);
}

TEST(DatasetTexts, ModelAndIndividualHoldAtMost63CharactersAndNoneChangesNothing) {
  OwnedDataset ds;
  const std::string long_text(70, 'm');
  // From 70 characters, 63 are kept in both fields.
  DatasetSetModel(ds.d, long_text.c_str());
  DatasetSetIndividual(ds.d, long_text.c_str());
  EXPECT_EQ(long_text.substr(0, 63), ds.d->model);
  EXPECT_EQ(long_text.substr(0, 63), ds.d->individual);

  DatasetSetModel(ds.d, "walker");
  DatasetSetIndividual(ds.d, "s01");
  // NULL means no change. The fields were set to known texts first, so clearing them or going back
  // to the defaults would show up here.
  DatasetSetModel(ds.d, NULL);
  DatasetSetIndividual(ds.d, NULL);
  EXPECT_STREQ("walker", ds.d->model);
  EXPECT_STREQ("s01", ds.d->individual);
}

TEST(DatasetTexts, StreamFoundByItsCutName) {
  OwnedDataset ds;
  const std::string long_name(200, 'n');
  DatasetAddNamedStream(ds.d, long_name.c_str(), NULL, STREAM_VALUE_FLOAT);
  // The stored name is the cut one, so a lookup with its first 127 characters finds the stream.
  EXPECT_NE(nullptr, DatasetFindStream(ds.d, long_name.substr(0, 127).c_str()));
  // A second long name that differs only past the cut is the same stream.
  DatasetAddNamedStream(ds.d, (long_name + "tail").c_str(), NULL, STREAM_VALUE_FLOAT);
  EXPECT_EQ(1, ds.d->stream_count);
}

// ---- value cells ----

TEST(StreamValue, OwnedCellsStoreAndReadTheirType) {
  // Values go in as float and come back as double. An int cell cuts toward zero, so 2.9 gives 2
  // and -2.9 gives -2. The double rows expect (double)0.1f rather than 0.1, because the precision
  // lost in the float argument cannot return.
  const struct {
    int type;
    float set;
    double expected;
  } cases[] = {
      {STREAM_VALUE_INT, 2.9f, 2.0},
      {STREAM_VALUE_INT, -2.9f, -2.0},
      {STREAM_VALUE_INT, 70000.7f, 70000.0},
      {STREAM_VALUE_DOUBLE, 0.1f, (double)0.1f},
      {STREAM_VALUE_DOUBLE, -1.0e30f, (double)-1.0e30f},
      {STREAM_VALUE_FLOAT, 0.1f, (double)0.1f},
      {0, 2.9f, (double)2.9f},  // types other than double and int read as float
      {9, -4.25f, -4.25},
  };
  for (const auto &c : cases) {
    OwnedStream stream("v", NULL, c.type);
    // Passing NULL as the cell makes the stream allocate one and remember that it has to release
    // it.
    EXPECT_EQ(1, stream.s->owns_value_cell);
    // The type is kept as given even when it is unknown: 9 stays 9 although the cell is treated as
    // a float.
    EXPECT_EQ(c.type, stream.s->value_type);
    EXPECT_EQ(0.0, StreamGetValue(stream.s)) << "a new cell is zero";
    StreamSetValue(stream.s, c.set);
    EXPECT_EQ(c.expected, StreamGetValue(stream.s)) << "type " << c.type << " set " << c.set;
  }
}

TEST(StreamValue, IntAndDoubleCellsHoldTheirOwnRepresentation) {
  OwnedStream i("i", NULL, STREAM_VALUE_INT);
  StreamSetValue(i.s, -2.9f);
  // Reads the cell through its real type, bypassing StreamGetValue. A cell that stored float bits
  // under an int type could still pass a set and get round trip, but not this check.
  EXPECT_EQ(-2, *(int *)i.s->value_cell);

  OwnedStream d("d", NULL, STREAM_VALUE_DOUBLE);
  StreamSetValue(d.s, 0.1f);
  EXPECT_EQ((double)0.1f, *(double *)d.s->value_cell);
}

TEST(StreamValue, ExternalCellIsTheCallersStorage) {
  // The stream is given the second element, so the first one shows whether a write strayed outside
  // the cell.
  double values[2] = {4.5, 7.0};
  {
    OwnedStream stream("ext", &values[1], STREAM_VALUE_DOUBLE);
    EXPECT_EQ(0, stream.s->owns_value_cell);
    EXPECT_EQ(&values[1], stream.s->value_cell);
    EXPECT_EQ(7.0, StreamGetValue(stream.s)) << "creation leaves the cell's contents";
    StreamSetValue(stream.s, -1.25f);
    EXPECT_EQ(-1.25, values[1]);
    // A change made directly by the caller is seen on the next read, so the stream must read
    // through the pointer and not keep a copy of the value.
    values[1] = 3.0;
    EXPECT_EQ(3.0, StreamGetValue(stream.s));
  }
  // Destroying the stream must not release storage it does not own.
  EXPECT_EQ(4.5, values[0]);
  EXPECT_EQ(3.0, values[1]);

  // An external int cell follows the same rules: its 41 survives creation, and setting 12.99
  // stores 12.
  int counter = 41;
  OwnedStream as_int("n", &counter, STREAM_VALUE_INT);
  EXPECT_EQ(41.0, StreamGetValue(as_int.s));
  StreamSetValue(as_int.s, 12.99f);
  EXPECT_EQ(12, counter);
}

TEST(StreamCreate, NewStreamHasTheDefaults) {
  OwnedStream stream("hip", NULL, STREAM_VALUE_FLOAT);
  DataStream *s = stream.s;
  EXPECT_STREQ("hip", s->name);
  EXPECT_STREQ("unknown", s->units);
  EXPECT_EQ(0, s->angle_kind);
  EXPECT_EQ(-1.0f, s->range_min);
  EXPECT_EQ(1.0f, s->range_max);
  EXPECT_EQ(nullptr, s->samples);
  EXPECT_EQ(0, s->sample_count);
  EXPECT_EQ(0, StreamHasSamples(s));
  EXPECT_EQ(0, s->is_output);
  EXPECT_EQ(0, s->is_param);
  EXPECT_EQ(nullptr, s->owner);
  // Destroying no stream has to be accepted and do nothing.
  StreamDestroy(NULL);
}

// ---- samples ----

TEST(StreamResize, GrowsShrinksAndReleases) {
  OwnedStream stream("s", NULL, STREAM_VALUE_FLOAT);
  DataStream *s = stream.s;
  // Growing from no samples at all allocates the buffer and fills it with zeros.
  StreamResize(s, 3);
  EXPECT_EQ(1, StreamHasSamples(s));
  EXPECT_EQ(std::vector<float>({0, 0, 0}), Samples(s));

  const float abc[] = {1, 2, 3};
  StreamCopySamples(s, abc, 3);
  // Growth keeps the three old samples in front and zeroes only the two new ones.
  StreamResize(s, 5);
  EXPECT_EQ(std::vector<float>({1, 2, 3, 0, 0}), Samples(s));

  // Samples dropped by a shrink do not come back on the next growth.
  const float five[] = {9, 9, 9, 9, 9};
  StreamCopySamples(s, five, 5);
  StreamResize(s, 2);
  EXPECT_EQ(std::vector<float>({9, 9}), Samples(s));
  // The buffer held nines at indices 2 and 3 before the shrink. They must read as 0 now, so growth
  // has to clear the regained part even if the memory was never given back.
  StreamResize(s, 4);
  EXPECT_EQ(std::vector<float>({9, 9, 0, 0}), Samples(s));

  // Size 0 releases the buffer and leaves a null pointer, the same state as a new stream.
  StreamResize(s, 0);
  EXPECT_EQ(0, StreamHasSamples(s));
  EXPECT_EQ(nullptr, s->samples);
  EXPECT_EQ(0, s->sample_count);
  // Repeating the release on a stream that is already empty changes nothing.
  StreamResize(s, 0);
  EXPECT_EQ(0, StreamHasSamples(s));
}

TEST(StreamCopySamples, GrowsToFitAndKeepsTheTail) {
  OwnedStream stream("s", NULL, STREAM_VALUE_FLOAT);
  const float three[] = {1, 2, 3};
  StreamCopySamples(stream.s, three, 3);
  EXPECT_EQ(std::vector<float>({1, 2, 3}), Samples(stream.s));

  const float two[] = {7, 8};
  // Copying fewer samples than the stream holds overwrites the front only: {1, 2, 3} becomes {7,
  // 8, 3} and the count stays 3.
  StreamCopySamples(stream.s, two, 2);
  EXPECT_EQ(std::vector<float>({7, 8, 3}), Samples(stream.s));

  const float four[] = {4, 5, 6, 7};
  // Four samples do not fit in three, so the copy enlarges the stream first.
  StreamCopySamples(stream.s, four, 4);
  EXPECT_EQ(std::vector<float>({4, 5, 6, 7}), Samples(stream.s));
}

TEST(StreamRotate, OldIndexKBecomesIndexZero) {
  // Samples move left by k, and those pushed off the front reappear at the end: k = 1 turns {1, 2,
  // 3, 4} into {2, 3, 4, 1}. A k equal to the sample count is a full turn and gives the original
  // order.
  const struct {
    int k;
    std::vector<float> expected;
  } cases[] = {
      {0, {1, 2, 3, 4}}, {1, {2, 3, 4, 1}}, {2, {3, 4, 1, 2}}, {3, {4, 1, 2, 3}}, {4, {1, 2, 3, 4}},
  };
  const float abcd[] = {1, 2, 3, 4};
  for (const auto &c : cases) {
    OwnedStream stream("s", NULL, STREAM_VALUE_FLOAT);
    StreamCopySamples(stream.s, abcd, 4);
    StreamRotate(stream.s, c.k);
    EXPECT_EQ(c.expected, Samples(stream.s)) << "k " << c.k;
  }
  // Rotating a stream without samples must leave it without samples.
  OwnedStream empty("e", NULL, STREAM_VALUE_FLOAT);
  StreamRotate(empty.s, 0);
  EXPECT_EQ(0, StreamHasSamples(empty.s));
}

// ---- angle classification ----

TEST(StreamClassifyAngle, FirstMatchingRuleDecides) {
  // The rows fix the order of the rules: yaw words, then roll, then pitch, with units considered
  // only when no name rule applies. Words match in all lower or all upper case, so "TWIST" counts
  // while "Yaw" and "Rad" do not. Short suffixes such as rz or qx need a '_' or '.' before them.
  const struct {
    const char *name, *units;
    int kind;
  } cases[] = {
      {"hip_rx", "unknown", ANGLE_ROLL},
      {"left.QW", "unknown", ANGLE_QUAT_W},
      {"yaw_roll", "unknown", ANGLE_YAW},  // the yaw words are tried first
      {"Yaw", "unknown", ANGLE_NONE},
      {"knee", "rad", ANGLE_RADIANS},
      {"knee", "Rad", ANGLE_NONE},
      {"knee", "RADIANS", ANGLE_RADIANS},
      {"knee", "radians", ANGLE_RADIANS},
      {"knee", "rads", ANGLE_NONE},  // units must match whole
      {"trunk_qx", "rad", ANGLE_QUAT_X},  // a name rule beats the units
      {"TWIST", "unknown", ANGLE_YAW},
      {"a.rz", "unknown", ANGLE_YAW},
      {"body_TILT", "unknown", ANGLE_ROLL},
      {"sault", "unknown", ANGLE_PITCH},
      {"foot.RY", "unknown", ANGLE_PITCH},
      {"pitch_roll", "unknown", ANGLE_ROLL},  // roll is tried before pitch
      {"q_QY", "unknown", ANGLE_QUAT_Y},
      {"head.qz", "unknown", ANGLE_QUAT_Z},
      {"qx", "unknown", ANGLE_NONE},  // the quaternion words need their separator
      {"arz", "unknown", ANGLE_NONE},
  };
  for (const auto &c : cases) {
    OwnedStream stream(c.name, NULL, STREAM_VALUE_FLOAT);
    StreamSetUnits(stream.s, c.units);
    stream.s->angle_kind = 99;  // a stale kind must not survive
    StreamClassifyAngle(stream.s);
    EXPECT_EQ(c.kind, stream.s->angle_kind) << c.name << " [" << c.units << "]";
  }
}

TEST(DatasetClassifyAngles, AdjacentYawRollPitchFormATriple) {
  // Alone, yaw, roll and pitch are 2, 3 and 4; as neighbours in exactly that order they become 5,
  // 6 and 7. In {"yaw", "yaw2", "roll", "pitch"} the first yaw is not followed by a roll, so it
  // stays 2 and the triple starts at the second. Another stream in between, or a different order,
  // prevents a triple.
  const struct {
    std::vector<std::string> names;
    std::vector<int> kinds;
  } cases[] = {
      {{"a_rz", "a_rx", "a_ry"}, {5, 6, 7}},
      {{"a_rx", "a_rz", "a_ry"}, {3, 2, 4}},
      {{"yaw", "roll", "pitch", "pitch2"}, {5, 6, 7, 4}},
      {{"yaw", "yaw2", "roll", "pitch"}, {2, 5, 6, 7}},
      {{"a_rz", "a_rx", "a_ry", "b_rz", "b_rx", "b_ry"}, {5, 6, 7, 5, 6, 7}},
      {{"x", "a_rz", "a_rx"}, {0, 2, 3}},
      {{"a_rz", "b", "a_rx", "a_ry"}, {2, 0, 3, 4}},
      {{}, {}},
  };
  for (const auto &c : cases) {
    OwnedDataset ds;
    AddStreams(ds.d, c.names);
    DatasetClassifyAngles(ds.d);
    EXPECT_EQ(c.kinds, Kinds(ds.d)) << "first name " << (c.names.empty() ? "-" : c.names[0]);
    // Classifying again starts from the names, so the triples come out the same.
    DatasetClassifyAngles(ds.d);
    EXPECT_EQ(c.kinds, Kinds(ds.d));
  }
}

// ---- positions and names ----

TEST(DatasetStreamAt, OutOfRangeGivesNone) {
  OwnedDataset ds;
  AddStreams(ds.d, {"a", "b", "c"});
  EXPECT_EQ(nullptr, DatasetStreamAt(ds.d, -1));
  // With three streams, 3 is the first position past the end, even though the table has room for
  // 20.
  EXPECT_EQ(nullptr, DatasetStreamAt(ds.d, 3));
  EXPECT_STREQ("a", DatasetStreamAt(ds.d, 0)->name);
  EXPECT_STREQ("c", DatasetStreamAt(ds.d, 2)->name);
}

TEST(DatasetStreamNames, WritesAtMostTheSmallerCount) {
  OwnedDataset ds;
  AddStreams(ds.d, {"a", "b", "c"});
  // The count written is the smaller of n and the number of streams, and a negative n counts as 0.
  const struct {
    int n, written;
  } cases[] = {{5, 3}, {3, 3}, {2, 2}, {0, 0}, {-1, 0}};
  for (const auto &c : cases) {
    const char *sentinel = "untouched";
    // Six slots, one more than the largest n tried, so a write past the requested count would land
    // on a sentinel and be noticed.
    const char *names[6] = {sentinel, sentinel, sentinel, sentinel, sentinel, sentinel};
    EXPECT_EQ(c.written, DatasetStreamNames(ds.d, names, c.n)) << "n " << c.n;
    // Compares addresses, not text: the array receives pointers to the names inside the streams,
    // so they are usable only as long as those streams exist.
    for (int i = 0; i < c.written; i++) EXPECT_EQ(DatasetStreamAt(ds.d, i)->name, names[i]);
    for (int i = c.written; i < 6; i++) EXPECT_EQ(sentinel, names[i]) << "n " << c.n << " slot " << i;
  }
}

// ---- destruction ----

TEST(DatasetDestroy, WithoutFreeingLeavesStreamsUsableAndUnowned) {
  Dataset *d = DatasetCreate(0, 0);
  double cell = 0.0;
  // One stream owns its cell and the other uses the caller's, so both kinds are shown to survive
  // the dataset.
  DatasetAddNamedStream(d, "a", NULL, STREAM_VALUE_FLOAT);
  DatasetAddNamedStream(d, "b", &cell, STREAM_VALUE_DOUBLE);
  // Fetched before the release, because afterwards the dataset can no longer be searched.
  DataStream *a = DatasetFindStream(d, "a");
  DataStream *b = DatasetFindStream(d, "b");
  const float samples[] = {1, 2};
  StreamCopySamples(a, samples, 2);
  DatasetDestroy(d, 0);

  // Clearing the owner is what lets another dataset claim the streams later; a stale pointer would
  // refer to a released dataset.
  EXPECT_EQ(nullptr, a->owner);
  EXPECT_EQ(nullptr, b->owner);
  EXPECT_STREQ("a", a->name);
  EXPECT_EQ(std::vector<float>({1, 2}), Samples(a));
  StreamSetValue(b, 1.5f);
  EXPECT_EQ(1.5, cell);

  // The survivors can join another dataset and be owned by it.
  OwnedDataset other;
  DatasetAddStream(other.d, a);
  DatasetAddStream(other.d, b);
  EXPECT_EQ(other.d, a->owner);
  EXPECT_EQ(b, DatasetFindStream(other.d, "b"));
}

namespace {

// The -1 marks a hook that never ran, since 0 would be a valid stream count.
struct DetachRecord {
  int calls = 0;
  int streams_seen = -1;
  Dataset *dataset = nullptr;
};
// Shared at namespace level because the hook is a plain function that receives only the dataset
// and has no other place to leave its findings.
DetachRecord detach_record;

// Notes the stream count at the moment of the call, which shows whether the streams were still in
// place, and then leaves the dataset without a pipe.
int RecordDetach(Dataset *dataset) {
  detach_record.calls++;
  detach_record.dataset = dataset;
  detach_record.streams_seen = dataset->stream_count;
  dataset->pipe = NULL;
  return 0;
}

// Installs the recording detach function for one test and removes it after.
class DatasetPipeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Starts each test from an empty record, so calls counted in an earlier test do not add up.
    detach_record = DetachRecord();
    DatasetSetPipeDetach(RecordDetach);
  }
  // The hook is global state, so it must be removed or datasets destroyed in later tests would
  // reach the recorder too.
  void TearDown() override { DatasetSetPipeDetach(NULL); }
};

}  // namespace

TEST_F(DatasetPipeTest, DestroyDetachesAnAttachedPipeFirst) {
  Dataset *d = DatasetCreate(1, 1);
  AddStreams(d, {"a", "b"});
  int token = 0;
  // Only a non-null address is needed to make the dataset count as attached; the recorder never
  // reads through it.
  d->pipe = reinterpret_cast<Pipe *>(&token);
  DatasetDestroy(d, 1);
  EXPECT_EQ(1, detach_record.calls);
  // Compares addresses only, because the dataset itself is gone by now.
  EXPECT_EQ(d, detach_record.dataset);
  EXPECT_EQ(2, detach_record.streams_seen) << "the pipe goes before the streams";
}

TEST_F(DatasetPipeTest, DestroyWithoutAPipeDetachesNothing) {
  Dataset *d = DatasetCreate(0, 0);
  AddStreams(d, {"a"});
  DatasetDestroy(d, 1);
  // The hook is installed, but a new dataset has a null pipe, so the hook must not be called.
  EXPECT_EQ(0, detach_record.calls);
}

// ---- allocation failure ----

namespace {

// Makes every request above `bytes` fail, as if the system had no more.
struct CommitLimit {
  explicit CommitLimit(size_t bytes) { MemoryRoomSetCommitLimit(bytes); }
  // A limit of 0 means no limit, so leaving the scope restores normal allocation even when an
  // assertion ends the test early.
  ~CommitLimit() { MemoryRoomSetCommitLimit(0); }
};

}  // namespace

// A request the system cannot meet is reported with the dataset's line and
// handed up as -1; the stream keeps what it had, and the process goes on.
TEST(DatasetAlloc, FailedSampleAllocationIsAResult) {
  struct Case {
    const char *what;
    int (*grow)(DataStream *s);
  } cases[] = {
      {"resize", [](DataStream *s) { return StreamResize(s, 1 << 20); }},
      {"copy", [](DataStream *s) {
         static std::vector<float> source(1 << 20, 2.0f);
         return StreamCopySamples(s, source.data(), 1 << 20);
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    DataStream *s = StreamCreate("big", NULL, STREAM_VALUE_FLOAT);
    ASSERT_EQ(0, StreamResize(s, 3));
    // Marks the last old sample, so a failed growth that lost or cleared the buffer would be
    // noticed.
    s->samples[2] = 7.0f;
    std::string err;
    {
      // The limit covers only the failing call; it is lifted at the end of the block, before the
      // same request is tried again.
      CommitLimit limit(1 << 20);
      testing::internal::CaptureStderr();
      EXPECT_EQ(-1, c.grow(s));
      err = testing::internal::GetCapturedStderr();
    }
    // The whole output has to match, so a second message would fail the test. Only the source line
    // number is left open, which lets the code above it move.
    EXPECT_TRUE(std::regex_match(err, std::regex("datastream [0-9]+: malloc failed for 'big', 4194304 bytes\\.\n")))
        << err;
    EXPECT_EQ(3, s->sample_count);
    EXPECT_EQ(7.0f, s->samples[2]);
    EXPECT_EQ(0, StreamResize(s, 1 << 20)) << "the same request succeeds once memory is there";
    StreamDestroy(s);
  }
}

// A stream table that cannot grow leaves the dataset as it was.
TEST(DatasetAlloc, StreamThatCannotBeAddedLeavesTheDatasetAsItWas) {
  Dataset *d = DatasetCreate(0, 0);
  // Created before the limit is set, so that it is ready to be added once memory is available
  // again.
  DataStream *s = StreamCreate("x", NULL, STREAM_VALUE_FLOAT);
  {
    // A limit of one byte refuses practically every allocation that adding a stream needs.
    CommitLimit limit(1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(-1, DatasetAddNamedStream(d, "y", NULL, STREAM_VALUE_FLOAT));
    // Ends the capture and drops the text; only the result and the state of the dataset matter
    // here.
    testing::internal::GetCapturedStderr();
  }
  EXPECT_EQ(0, d->stream_count);
  EXPECT_EQ(nullptr, DatasetFindStream(d, "y"));
  // A later add must work normally, which shows that the failed one left no half-filled slot
  // behind. The dataset then owns the stream and releases it below.
  EXPECT_EQ(0, DatasetAddStream(d, s));
  EXPECT_EQ(s, DatasetFindStream(d, "x"));
  DatasetDestroy(d, 1);
}
