// The reader's memory is bounded by the file, not by its header; a result
// that cannot be had comes back as the out-of-memory result with the size
// it needed, and the process goes on.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>

#include "address_space.h"
#include "dataset_text.h"
#include "memory_room.h"

namespace {

// Makes every request above `bytes` fail, as if the system had no more.
struct CommitLimit {
  explicit CommitLimit(size_t bytes) { MemoryRoomSetCommitLimit(bytes); }
  ~CommitLimit() { MemoryRoomSetCommitLimit(0); }
};

// How a file reaches the reader: a regular file, whose size the reader
// knows, or a stream without one.
enum Source { REGULAR, STREAM };

struct ReadOutcome {
  int result;
  size_t needed;
  DataFile *file;
};

ReadOutcome Read(const std::string &text, Source source) {
  FILE *f = source == STREAM ? fmemopen((void *)text.data(), text.size(), "rb") : tmpfile();
  if (source == REGULAR) {
    fwrite(text.data(), 1, text.size(), f);
    rewind(f);
  }
  ReadOutcome out;
  out.result = DataFileRead(f, NULL, &out.file, &out.needed);
  fclose(f);
  return out;
}

std::string Header(const std::string &layout, int vars, long long frames) {
  std::string h = "$BEGIN_HEADER\n" + layout + "$N " + std::to_string(frames) + "\n";
  for (int v = 0; v < vars; v++) h += "$VAR v" + std::to_string(v) + "\n";
  return h + "$END_HEADER\n";
}

std::string Repeat(const std::string &piece, int n) {
  std::string s;
  for (int i = 0; i < n; i++) s += piece;
  return s;
}

std::string BigEndianOnes(int n) { return Repeat(BigEndian(1.0f), n); }

const size_t LIMIT = 1 << 20;

struct Case {
  const char *what;
  std::string text;
  size_t needed_at_least, needed_at_most;  // what the out-of-memory result names
  int frames;                              // what the file holds, read without the limit
};

std::vector<Case> Cases() {
  return {
      // The repairs fill 300 variables to the 1,000 points of one: 1.2 MB.
      {"ascii columns filled to the longest variable",
       Header("$COLUMN\n", 300, 1000) + "$v0\n" + Repeat("1 ", 1000) + "\n", 1200000, 1200000, 1000},
      // The first variable's block is short: 150,000 samples, and as many
      // zeros for the second.
      {"binary columns zeroed after a short block",
       Header("$BINARY\n$COLUMN\n", 2, 1000000000) + BigEndianOnes(150000), 1200000, 1200000, 150000},
      {"binary rows beyond the limit", Header("$BINARY\n", 1, 1000000000) + BigEndianOnes(500000), LIMIT + 1,
       4 * 500000 * 2, 500000},
      {"ascii rows beyond the limit", Header("", 1, 1000000000) + Repeat("1\n", 300000), LIMIT + 1,
       4 * 300000 * 2, 300000},
      // 200,000 variables need more than the limit for their tables alone.
      {"a header of many variables", Header("", 200000, 0), LIMIT + 1, 200000 * 8 * 2, 0},
  };
}

}  // namespace

TEST(ReaderMemory, ResultBeyondMemoryIsTheOutOfMemoryResultWithItsSize) {
  for (const Case &c : Cases()) {
    for (Source source : {REGULAR, STREAM}) {
      SCOPED_TRACE(std::string(c.what) + (source == REGULAR ? ", regular file" : ", stream"));
      ReadOutcome r;
      {
        CommitLimit limit(LIMIT);
        testing::internal::CaptureStderr();
        r = Read(c.text, source);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(std::string::npos, err.find("malloc failed for 'dataset file'")) << err;
      }
      EXPECT_EQ(DATAFILE_READ_NO_MEMORY, r.result);
      EXPECT_EQ(nullptr, r.file);
      EXPECT_GE(r.needed, c.needed_at_least);
      EXPECT_LE(r.needed, c.needed_at_most);
      // With the memory there, the same file reads in full.
      testing::internal::CaptureStderr();
      ReadOutcome full = Read(c.text, source);
      testing::internal::GetCapturedStderr();
      ASSERT_EQ(DATAFILE_READ_OK, full.result);
      EXPECT_EQ(c.frames, full.file->frames_read);
      DataFileDestroy(full.file);
    }
  }
}

TEST(ReaderMemory, RefusedHeaderIsNoOutOfMemory) {
  ReadOutcome r = Read("no header here\n", REGULAR);
  EXPECT_EQ(DATAFILE_READ_REFUSED, r.result);
  EXPECT_EQ(0u, r.needed);
  EXPECT_EQ(nullptr, ReadDataText("no header here\n"));
}

// A header's counts cost nothing until data arrives: $N 2000000000 and
// $NVAR 2000000000 over a few bytes, in every layout.
TEST(ReaderMemory, DeclaredCountsAllocateNothingTheFileCannotFill) {
  const char *layouts[] = {"$COLUMN\n", "", "$BINARY\n$COLUMN\n", "$BINARY\n"};
  const std::string ascii_columns = "$v0\n1 2 3\n$v1\n4 5 6\n", ascii_rows = "1 4\n2 5\n3 6\n";
  for (int l = 0; l < 4; l++) {
    for (Source source : {REGULAR, STREAM}) {
      SCOPED_TRACE(std::string(layouts[l]) + (source == REGULAR ? "regular file" : "stream"));
      std::string data = l == 0 ? ascii_columns : l == 1 ? ascii_rows : BigEndianOnes(6);
      long before = AddressSpacePeakKiB();
      for (const std::string &header : {Header(layouts[l], 2, 2000000000),
                                        "$BEGIN_HEADER\n" + std::string(layouts[l]) +
                                            "$N 3\n$NVAR 2000000000\n$VAR v0\n$VAR v1\n$END_HEADER\n"}) {
        testing::internal::CaptureStderr();
        ReadOutcome r = Read(header + data, source);
        testing::internal::GetCapturedStderr();
        ASSERT_EQ(DATAFILE_READ_OK, r.result);
        EXPECT_EQ(2, r.file->var_count);
        EXPECT_EQ(l == 2 && header.find("$NVAR") == std::string::npos ? 6 : 3, r.file->frames_read);
        DataFileDestroy(r.file);
      }
      EXPECT_LT(AddressSpacePeakKiB() - before, 256 * 1024);
    }
  }
}
