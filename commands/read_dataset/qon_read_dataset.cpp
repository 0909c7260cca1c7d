// qon_read_dataset: reads one dataset file and returns dt, model,
// individual, variable names and values.
#include <stdio.h>
#include <string.h>

#include "dataset.h"
#include "load_file.h"
#include "memory_room.h"
#include "mex_host.h"
#if defined(QON_HOST_OCTAVE)
#include "octave_matrix.h"
#endif

static Dataset *module_dataset = NULL;

static const char usage_text[] =
    " Usage:\n"
    "  [ dt, modelname, individual, varnames, values ] = qon_read_dataset_md( filename )\n"
    "\n"
    " Inputs\n"
    "  filename  - relative path of file to be opened (string)\n"
    "\n"
    " Ouputs\n"
    "  dt         - time interval between readings (sec)\n"
    "  modelname  - Name of model that generated data\n"
    "  individual - Name of individual that generated data\n"
    "  varnames   - List of recorded variable\n"
    "  values     - Values of recorded variables\n"
    "  blah       - Mystery parameter\n";

static void release_dataset(void) {
  if (module_dataset) {
    DatasetDestroy(module_dataset, 1);
    module_dataset = NULL;
  }
}

// A file name is a character row; '' (of no characters) names no file.
static bool is_file_name(const mxArray *a) {
  if (mxIsChar(a) != 1) return false;
  if (mxGetNumberOfElements(a) == 0) return true;
  return mxGetNumberOfDimensions(a) == 2 && mxGetM(a) == 1;
}

static size_t zero_characters(const mxArray *a) {
  const mxChar *c = mxGetChars(a);
  size_t n = mxGetNumberOfElements(a), zeros = 0;
  for (size_t i = 0; i < n; i++) zeros += c[i] == 0;
  return zeros;
}

// The name with each zero character written \0, for the info line: it
// shows the whole name, not the part before the zero.
static mxArray *shown_name(const mxArray *a, size_t zeros) {
  size_t n = mxGetNumberOfElements(a);
  mwSize dims[2] = {1, (mwSize)(n + zeros)};
  mxArray *shown = mxCreateCharArray(2, dims);
  const mxChar *from = mxGetChars(a);
  mxChar *to = mxGetChars(shown);
  for (size_t i = 0; i < n; i++) {
    if (from[i] == 0) {
      *to++ = '\\';
      *to++ = '0';
    } else {
      *to++ = from[i];
    }
  }
  return shown;
}

// A name that holds a zero character names no file (no file name can hold
// one): it reads like a file that cannot be opened, never as the file that
// its part before the zero names.
static mxArray *names_matrix(const Dataset *dataset) {
  int n = dataset->stream_count;
  MexBuffer<const char *> names((size_t)n);
  DatasetStreamNames(dataset, names.get(), n);
  return mxCreateCharMatrixFromStrings((mwSize)n, names.get());
}

static void widen_columns(const Dataset *dataset, double *out) {
  int frames = dataset->frame_count;
  for (int i = 0; i < dataset->stream_count; i++) {
    const DataStream *s = DatasetStreamAt(dataset, i);
    double *column = out + (size_t)i * (size_t)frames;
    for (int f = 0; f < frames; f++) column[f] = s->samples[f];
  }
}

#if defined(QON_HOST_OCTAVE)
// Below this many elements Octave's copy costs nothing worth a call.
enum { OWN_MATRIX_ELEMENTS = 4096 };

// The host's own matrix until the call that hands it on is done.
class OwnMatrix {
 public:
  OwnMatrix(size_t rows, size_t columns) : matrix_(OctaveMatrixCreate(rows, columns, &data_)) {}
  ~OwnMatrix() { OctaveMatrixDestroy(matrix_); }
  OwnMatrix(const OwnMatrix &) = delete;
  OwnMatrix &operator=(const OwnMatrix &) = delete;
  mxArray *get() const { return (mxArray *)matrix_; }
  double *data() const { return data_; }

 private:
  double *data_;
  void *matrix_;
};
#endif

static mxArray *values_matrix(const Dataset *dataset) {
  size_t frames = (size_t)dataset->frame_count;
  size_t n = (size_t)dataset->stream_count;
#if defined(QON_HOST_OCTAVE)
  if (frames * n >= OWN_MATRIX_ELEMENTS) {
    OwnMatrix own(frames, n);
    widen_columns(dataset, own.data());
    // double() of a double matrix is that matrix, shared: the result is
    // the host's value, which it returns without a copy. It is called
    // through builtin, past any function of that name on the user's path.
    mxArray *in[2] = {mxCreateString("double"), own.get()};
    mxArray *values = NULL;
    mexCallMATLAB(1, &values, 2, in, "builtin");
    return values;
  }
#endif
  // Every element is written below, so the matrix need not be cleared first.
  mxArray *values = mxCreateUninitNumericMatrix(frames, n, mxDOUBLE_CLASS, mxREAL);
  widen_columns(dataset, mxGetPr(values));
  return values;
}

// Ends the call with an error that names the file and the memory its
// contents need; the dataset read so far is released first, so that the
// session gets its memory back.
static void refuse_for_memory(const char *path, size_t bytes) {
  release_dataset();
  static const char format[] = "Not enough memory to read %s: its values need %llu bytes.";
  size_t n = strlen(format) + strlen(path) + 24;
  MexBuffer<char> text(n);
  snprintf(text.get(), n, format, path, (unsigned long long)bytes);
  mexErrMsgTxt(text.get());
}

// The values matrix must fit before it is made: on a system that promises
// more than it has, a matrix too large would end the session when filled.
static void check_values_fit(const Dataset *dataset, const char *path) {
  size_t bytes = MemoryProduct((size_t)dataset->frame_count, (size_t)dataset->stream_count, sizeof(double));
  if (!MemoryCanCommit(bytes)) refuse_for_memory(path, bytes);
}

static void load_named_file(Dataset *dataset, const mxArray *name) {
  size_t zeros = zero_characters(name);
  if (zeros > 0) {
    mxArray *shown = shown_name(name, zeros);
    {
      MexText text(shown);
      mexPrintf("Info: Opening file: %s\n", text.ok() ? text.get() : "");
    }
    mxDestroyArray(shown);
    return;
  }
  MexText path(name);
  mexPrintf("Info: Opening file: %s\n", path.ok() ? path.get() : "");
  if (!path.ok()) return;
  size_t needed = 0;
  if (DatasetLoadFile(dataset, path.get(), &needed) == DATASET_LOAD_NO_MEMORY) refuse_for_memory(path.get(), needed);
  check_values_fit(dataset, path.get());
}

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  release_dataset();
  mexAtExit(release_dataset);
  module_dataset = DatasetCreate(0, 0);
  if (!module_dataset) mexErrMsgTxt("Unable to allocate memory to read data file");
  if (nrhs != 1 || nlhs != 5) mexErrMsgTxt(usage_text);
  if (!is_file_name(prhs[0])) mexErrMsgTxt("Input must be a string.");

  Dataset *dataset = module_dataset;
  load_named_file(dataset, prhs[0]);
  mexPrintf("Info: Read in %d vars, %d frames\nInfo: model is '%s', individual is '%s'\n",
            dataset->stream_count, dataset->frame_count, dataset->model, dataset->individual);

  plhs[0] = mexScalar((double)dataset->dt);
  plhs[1] = mxCreateString(dataset->model);
  plhs[2] = mxCreateString(dataset->individual);
  plhs[3] = names_matrix(dataset);
  plhs[4] = values_matrix(dataset);
}
