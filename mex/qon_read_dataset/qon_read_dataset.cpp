// qon_read_dataset: reads one dataset file and returns dt, model,
// individual, variable names and values.
#include <stdio.h>
#include <string.h>

#include "dataset.h"
#include "dataset_load.h"
#include "host_matrix.h"
#include "mex_arguments.h"
#include "mex_host.h"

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
  return mxIsChar(a) && (mxGetNumberOfElements(a) == 0 || MexIsTextRow(a));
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

// The values the read gives, released when the call ends unless the host
// took them over.
class ReadValues {
 public:
  ReadValues() : values_() {
    values_.memory.allocate = MexMatrixAllocate;
    values_.memory.release = MexMatrixRelease;
  }
  ~ReadValues() { DataFileValuesRelease(&values_); }
  ReadValues(const ReadValues &) = delete;
  ReadValues &operator=(const ReadValues &) = delete;
  DataFileValues *get() { return &values_; }

 private:
  DataFileValues values_;
};

// The host's matrix of the values, as the read gave them when they are all
// there, else of zeros.
static mxArray *values_matrix(const Dataset *dataset, DataFileValues *read) {
  size_t rows = (size_t)dataset->frame_count;
  size_t columns = (size_t)dataset->stream_count;
  double *whole = read->values && read->rows == rows && read->column_count == columns ? read->values : NULL;
  if (whole) read->values = NULL;
  DataFileValuesRelease(read);
  return MexMatrixTake(whole, rows, columns);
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

static void load_named_file(Dataset *dataset, const mxArray *name, DataFileValues *values) {
  size_t zeros = MexZeroCount(name);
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
  if (DatasetLoadValues(dataset, path.get(), values, &needed) == DATASET_LOAD_NO_MEMORY)
    refuse_for_memory(path.get(), needed);
}

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  release_dataset();
  mexAtExit(release_dataset);
  module_dataset = DatasetCreate(0, 0);
  if (!module_dataset) mexErrMsgTxt("Unable to allocate memory to read data file");
  if (nrhs != 1 || nlhs != 5) mexErrMsgTxt(usage_text);
  if (!is_file_name(prhs[0])) mexErrMsgTxt("Input must be a string.");

  Dataset *dataset = module_dataset;
  ReadValues values;
  load_named_file(dataset, prhs[0], values.get());
  mexPrintf("Info: Read in %d vars, %d frames\nInfo: model is '%s', individual is '%s'\n",
            dataset->stream_count, dataset->frame_count, dataset->model, dataset->individual);

  plhs[0] = MexScalar((double)dataset->dt);
  plhs[1] = mxCreateString(dataset->model);
  plhs[2] = mxCreateString(dataset->individual);
  plhs[3] = names_matrix(dataset);
  plhs[4] = values_matrix(dataset, values.get());
}
