// Many files at once: read on worker threads in the order asked, the
// first failure in order known, Ctrl-C heeded; and the files a pattern
// names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_interrupt.h"
#include "load_batch.h"
#include "load_paths.h"
#include "temp_folder.h"

namespace {

// A small recording whose only sample tells which file it is.
std::string Trial(int k, int rows = 1) {
  std::string text = "$BEGIN_HEADER\n$N " + std::to_string(rows) + "\n$VAR k\n$END_HEADER\n";
  for (int r = 0; r < rows; r++) text += std::to_string(k) + "\n";
  return text;
}

struct Batch {
  std::vector<std::string> paths;
  std::vector<LoadedFile> files;
  int result = 0;
  // The names point into the strings of paths, the batch's own copy, so they stay valid for the
  // whole read. Each LoadedFile is initialised first, because the destructor releases all of them,
  // even those that the read never reached.
  Batch(const std::vector<std::string> &p, int threads) : paths(p), files(p.size()) {
    std::vector<const char *> names;
    for (const std::string &s : paths) names.push_back(s.c_str());
    for (LoadedFile &f : files) LoadedFileInit(&f);
    result = LoadBatchRead(files.data(), names.data(), (int)names.size(), threads);
  }
  ~Batch() {
    for (LoadedFile &f : files) LoadedFileRelease(&f);
  }
  int count(int result) const {
    int n = 0;
    for (const LoadedFile &f : files) n += f.result == result;
    return n;
  }
};

int always_interrupted() { return 1; }

}  // namespace

TEST(LoadBatch, ReadsEveryFileInOrderOnAnyNumberOfThreads) {
  TempFolder dir;
  std::vector<std::string> paths;
  for (int k = 0; k < 40; k++) paths.push_back(dir.write("t" + std::to_string(k), Trial(k)));
  for (int threads : {1, 3, 16}) {
    SCOPED_TRACE(threads);
    Batch b(paths, threads);
    EXPECT_EQ(LOAD_BATCH_DONE, b.result);
    for (int k = 0; k < 40; k++) {
      // An ASSERT, since the next line goes through the file pointer. Sample k in place k shows
      // that the order of the results does not depend on which thread took which file.
      ASSERT_EQ(LOADED_OK, b.files[k].result);
      EXPECT_EQ((float)k, b.files[k].file->vars[0]->samples[0]);
    }
  }
}

TEST(LoadBatch, EveryFileBeforeTheFirstFailureIsRead) {
  TempFolder dir;
  std::vector<std::string> paths;
  for (int k = 0; k < 30; k++)
    paths.push_back(k == 7 ? dir.at("missing") : dir.write("t" + std::to_string(k), Trial(k)));
  // A second failure, of another kind, after the one at 7. The batch must still give every file
  // before 7.
  paths[20] = dir.write("refused", "no header\n");
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    Batch b(paths, threads);
    for (int k = 0; k < 7; k++) EXPECT_EQ(LOADED_OK, b.files[k].result) << k;
    EXPECT_EQ(LOADED_CANNOT_OPEN, b.files[7].result);
    // Later files may have been taken already; none is left half read.
    for (int k = 8; k < 30; k++) {
      int r = b.files[k].result;
      EXPECT_TRUE(r == LOADED_OK || r == LOADED_NOT_READ || (k == 20 && r == LOADED_REFUSED)) << k;
    }
    // One thread takes the files in order and stops at 7, so 8 to 29, which are 22 files, stay
    // unread, the refused one at 20 among them.
    if (threads == 1) {
      EXPECT_EQ(22, b.count(LOADED_NOT_READ));
    }
  }
}

TEST(LoadBatch, AnInterruptLeavesTheFilesNotYetBegun) {
  TempFolder dir;
  std::vector<std::string> paths;
  for (int k = 0; k < 200; k++) paths.push_back(dir.write("t" + std::to_string(k), Trial(k, 2000)));
  HostInterruptInstall(always_interrupted);
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    Batch b(paths, threads);
    EXPECT_EQ(LOAD_BATCH_INTERRUPTED, b.result);
    // Some files may be read before the interrupt is noticed, but fewer than half. The two counts
    // below add up to all 200, so no file ends in a third state.
    EXPECT_GT(b.count(LOADED_NOT_READ), 100);
    EXPECT_EQ(200, b.count(LOADED_NOT_READ) + b.count(LOADED_OK));
  }
  // The checks in the loop are EXPECTs, which do not return, so the hook is taken out even when
  // one fails and later tests do not run under it.
  HostInterruptInstall(NULL);
}

TEST(LoadBatch, ThreadsAreBoundByTheFiles) {
  EXPECT_EQ(1, LoadBatchThreads(1));
  EXPECT_EQ(1, LoadBatchThreads(0));
  EXPECT_LE(LoadBatchThreads(3), 3);
  EXPECT_GE(LoadBatchThreads(1000), 1);
  EXPECT_LE(LoadBatchThreads(1000), 64);
}

TEST(LoadPaths, APatternGivesTheMatchingFilesSorted) {
  TempFolder dir;
  for (const char *name : {"b.dat", "a.dat", "B.dat", "c.txt", "x[1].dat"}) dir.write(name, "");
  dir.folder("sub.dat");
  EXPECT_FALSE(LoadPathsIsPattern(dir.at("x[1].dat").c_str())) << "a file of that very name";
  EXPECT_FALSE(LoadPathsIsPattern(dir.at("a.dat").c_str()));
  EXPECT_TRUE(LoadPathsIsPattern(dir.at("*.dat").c_str()));
  EXPECT_TRUE(LoadPathsIsPattern(dir.at("?.dat").c_str()));
  LoadPaths p;
  ASSERT_EQ(0, LoadPathsExpand(dir.at("*.dat").c_str(), &p));
  std::vector<std::string> got(p.paths, p.paths + p.count);
  // The order is by byte value: 'B' (66) comes before 'a' (97). The folder sub.dat matches the
  // pattern too but is left out, as only files are listed.
  EXPECT_EQ((std::vector<std::string>{dir.at("B.dat"), dir.at("a.dat"), dir.at("b.dat"), dir.at("x[1].dat")}), got);
  LoadPathsRelease(&p);
  // A pattern that matches nothing is a success with a count of 0, not an error.
  ASSERT_EQ(0, LoadPathsExpand(dir.at("*.none").c_str(), &p));
  EXPECT_EQ(0, p.count);
  LoadPathsRelease(&p);
}
