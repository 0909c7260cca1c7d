// qon_load: reads dataset files whole, each into a struct with every part
// of the recording; many files are read on the machine's cores.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "host_matrix.h"
#include "load_batch.h"
#include "load_paths.h"
#include "load_struct.h"
#include "mex_arguments.h"
#include "mex_host.h"
#include "mex_interrupt.h"

// The values of every file are read straight into the matrix the struct
// holds, in memory the host can take over.
static const DataFileMatrixMemory matrix_memory = {MexMatrixAllocate, MexMatrixRelease, NULL};

static const char usage_text[] =
    "Usage: s = qon_load(file), s = qon_load({file1, file2, ...}) or s = qon_load('folder/*.dat')";

// The files of one call: their names, the shape of the result and the
// records read, all released with the object (also when an error unwinds
// the call).
class LoadRequest {
 public:
  // Emptied here so that the destructor can run even if the call fails before a pattern is
  // expanded.
  LoadRequest() { glob_.paths = NULL, glob_.count = 0; }
  ~LoadRequest() {
    for (int i = 0; i < count_; i++) LoadedFileRelease(&files_[i]);
    // Only names taken from arguments are owned through texts_. Names from a pattern leave its
    // entries NULL, because paths_ then points into glob_, which is released last.
    for (int i = 0; i < count_; i++)
      if (texts_ && texts_[i]) mxFree(texts_[i]);
    if (texts_) mxFree(texts_);
    if (files_) mxFree(files_);
    if (paths_) mxFree(paths_);
    if (dims_ != dims_small_) mxFree(dims_);
    LoadPathsRelease(&glob_);
  }
  LoadRequest(const LoadRequest &) = delete;
  LoadRequest &operator=(const LoadRequest &) = delete;

  // Settles which files to read and the shape of the result, and must run before read and build. A
  // name with a zero character skips the pattern test, since a C string would end at the zero, and
  // goes on to name_file, which refuses it.
  void from_argument(const mxArray *a) {
    if (mxIsCell(a)) return from_cell(a);
    if (!MexIsTextRow(a)) mexErrMsgIdAndTxt("qon:load:usage", "%s", usage_text);
    MexText text(a);
    if (!text.ok()) mexErrMsgIdAndTxt("qon:load:usage", "%s", usage_text);
    if (MexZeroCount(a) == 0 && LoadPathsIsPattern(text.get())) return expand(text.get());
    prepare(1);
    dims_[0] = dims_[1] = 1;
    name_file(0, a);
  }

  // The whole batch is read before any failure is reported. The error then names the first failed
  // file in the order of the argument, whichever thread met it first.
  void read() {
    int r = LoadBatchRead(files_, paths_, count_, LoadBatchThreads(count_));
    if (r == LOAD_BATCH_INTERRUPTED) {
      MexInterruptHandBack();
      mexErrMsgIdAndTxt("qon:load:interrupted", "interrupted");
    }
    for (int i = 0; i < count_; i++)
      if (files_[i].result != LOADED_OK) fail_on(i);
  }

  // Each record is released as soon as its struct holds it.
  mxArray *build() {
    mxArray *s = LoadStructArray(dim_count_, dims_);
    for (int i = 0; i < count_; i++) {
      size_t needed = LoadStructFill(s, (mwIndex)i, paths_[i], &files_[i]);
      if (needed) {
        // The half-built array is dropped before the error, as no_memory does not return.
        mxDestroyArray(s);
        no_memory(i, needed);
      }
      DataFileDestroy(files_[i].file);
      // NULL keeps the destructor from destroying the record a second time. The repair counts stay
      // in files_[i], where warn_of_repairs still needs them after the build.
      files_[i].file = NULL;
    }
    return s;
  }

  // One warning for the call, naming each file that needed repairs (the
  // first few) with its count.
  void warn_of_repairs() const {
    // With 7 repaired files out of 8, the text names the first five and ends with " and 2 more".
    enum { NAMED = 5 };
    int repaired = 0;
    for (int i = 0; i < count_; i++) repaired += files_[i].repairs.total > 0;
    if (repaired == 0) return;
    MexBuffer<char> text(REPAIR_WARNING_SIZE);
    Appender out{text.get(), REPAIR_WARNING_SIZE};
    if (count_ == 1) {
      long long n = files_[0].repairs.total;
      out.add("%s: %lld %s by the reader, listed in the field repairs", paths_[0], n, n == 1 ? "repair" : "repairs");
    } else {
      out.add("%d of %d files needed repairs by the reader (listed in their field repairs):", repaired, count_);
      int named = 0;
      for (int i = 0; i < count_ && named < NAMED; i++) {
        if (files_[i].repairs.total == 0) continue;
        out.add("%s %s (%lld)", named ? "," : "", paths_[i], files_[i].repairs.total);
        named++;
      }
      if (repaired > named) out.add(" and %d more", repaired - named);
    }
    mexWarnMsgIdAndTxt("qon:load:repaired", "%s", text.get());
  }

 private:
  enum { REPAIR_WARNING_SIZE = 4096 };

  // Text appended to a buffer, cut at its end.
  struct Appender {
    char *at;
    // Counts the bytes from at to the end of the buffer, including room for the closing zero.
    size_t left;
    void add(const char *format, ...) __attribute__((format(printf, 2, 3))) {
      va_list args;
      va_start(args, format);
      int n = vsnprintf(at, left, format, args);
      va_end(args);
      if (n < 0) return;
      // vsnprintf returns the length the full text would have had, not what it wrote. With 10
      // bytes left and a text of 25, 9 characters fit: at moves to the closing zero, left becomes
      // 1, and later calls add nothing.
      size_t used = (size_t)n < left ? (size_t)n : (left ? left - 1 : 0);
      at += used;
      left -= used;
    }
  };

  // Sets up the tables for count files. A count of 0, from an empty cell, still allocates one
  // entry per table, and the loops over count_ then do nothing.
  void prepare(int count) {
    count_ = count;
    files_ = (LoadedFile *)mxCalloc((size_t)(count ? count : 1), sizeof(LoadedFile));
    for (int i = 0; i < count; i++) {
      LoadedFileInit(&files_[i]);
      files_[i].matrix_memory = &matrix_memory;
    }
    texts_ = (char **)mxCalloc((size_t)(count ? count : 1), sizeof(char *));
    paths_ = (const char **)mxCalloc((size_t)(count ? count : 1), sizeof(char *));
    dim_count_ = 2;
  }

  // A name that holds a zero character names no file.
  void name_file(int i, const mxArray *a) {
    if (MexZeroCount(a) > 0)
      mexErrMsgIdAndTxt("qon:load:open", "cannot open file %d: its name holds a zero character", i + 1);
    texts_[i] = mxArrayToString(a);
    paths_[i] = texts_[i];
  }

  // Every element is checked before anything is allocated, so a wrong one is reported by its
  // 1-based position whatever the other names hold.
  void from_cell(const mxArray *a) {
    int n = (int)mxGetNumberOfElements(a);
    for (int i = 0; i < n; i++) {
      const mxArray *e = mxGetCell(a, (mwIndex)i);
      if (!e || !MexIsTextRow(e))
        mexErrMsgIdAndTxt("qon:load:usage", "element %d of the cell is no file name (a character row)", i + 1);
    }
    prepare(n);
    // The result takes the shape of the cell: a 2x3 cell gives a 2x3 struct array, with element i
    // of one matching element i of the other in column order.
    dim_count_ = mxGetNumberOfDimensions(a);
    dims_ = (mwSize *)mxCalloc(dim_count_, sizeof(mwSize));
    memcpy(dims_, mxGetDimensions(a), dim_count_ * sizeof(mwSize));
    for (int i = 0; i < n; i++) name_file(i, mxGetCell(a, (mwIndex)i));
  }

  // The matches become an N x 1 result. Their paths are borrowed from glob_, so texts_ stays empty
  // here.
  void expand(const char *pattern) {
    if (LoadPathsExpand(pattern, &glob_) != 0)
      mexErrMsgIdAndTxt("qon:load:memory", "Not enough memory to list %s.", pattern);
    if (glob_.count == 0) mexErrMsgIdAndTxt("qon:load:open", "no file matches '%s'", pattern);
    prepare(glob_.count);
    dims_[0] = (mwSize)glob_.count;
    dims_[1] = 1;
    for (int i = 0; i < glob_.count; i++) paths_[i] = glob_.paths[i];
  }

  void fail_on(int i) const {
    const LoadedFile *f = &files_[i];
    if (f->result == LOADED_CANNOT_OPEN)
      mexErrMsgIdAndTxt("qon:load:open", "cannot open '%s': %s", paths_[i], f->reason);
    if (f->result == LOADED_REFUSED)
      mexErrMsgIdAndTxt("qon:load:header", "the header of '%s' is refused: %s", paths_[i], f->reason);
    if (f->result == LOADED_NO_MEMORY) no_memory(i, f->needed);
  }

  void no_memory(int i, size_t bytes) const {
    mexErrMsgIdAndTxt("qon:load:memory", "Not enough memory to read %s: its values need %llu bytes.", paths_[i],
                      (unsigned long long)bytes);
  }

  LoadPaths glob_;
  LoadedFile *files_ = NULL;
  char **texts_ = NULL;
  const char **paths_ = NULL;
  int count_ = 0;
  mwSize dim_count_ = 2;
  mwSize dims_small_[2] = {0, 0};
  mwSize *dims_ = dims_small_;
};

// The watch is set up before the read that reports interrupts. The warning comes last, when the
// result is already in plhs[0]. An error in any step unwinds through request, which releases what
// was read.
void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  if (nrhs != 1 || nlhs > 1) mexErrMsgIdAndTxt("qon:load:usage", "%s", usage_text);
  MexInterruptWatch();
  LoadRequest request;
  request.from_argument(prhs[0]);
  request.read();
  plhs[0] = request.build();
  request.warn_of_repairs();
}
