/*
 * Turns one read file into one element of the struct array that goes back to the caller.
 * LoadStructArray makes the array with its fields unset, and LoadStructFill then fills an element:
 * it picks the columns, checks that the values fit in memory, copies the header texts and numbers,
 * and builds the matrices and cells. The frame times and the values go to the host without a copy
 * where the memory came from the host's allocator. LoadStructFill takes the value matrix out of
 * the LoadedFile, so it can fill from a given record only once.
 */
#include "load_struct.h"

#include <string.h>

#include "host_matrix.h"
#include "load_batch.h"
#include "load_columns.h"
#include "load_times.h"
#include "memory_room.h"
#include "mex_host.h"

// The order here is the order of the fields in the result. LoadStructFill and fill_header assign
// by name, so a field renamed or added here must be matched there.
static const char *const field_names[] = {"file",     "title",  "when",   "source",    "model",           "individual",
                                          "dt",       "time",   "layout", "scrambled", "frames_declared", "in_mark",
                                          "out_mark", "names",  "units",  "range",     "values",          "params",
                                          "comments", "repairs"};
enum { FIELD_COUNT = sizeof field_names / sizeof field_names[0] };

static const char *const param_fields[] = {"name", "value", "units", "constant"};

mxArray *LoadStructArray(mwSize dims_count, const mwSize *dims) {
  return mxCreateStructArray(dims_count, dims, FIELD_COUNT, (const char **)field_names);
}

static mxArray *text(const char *s) { return mxCreateString(s ? s : ""); }

// A cell column of n texts.
template <typename TextAt>
static mxArray *text_column(int n, TextAt at) {
  mxArray *cell = mxCreateCellMatrix((mwSize)n, 1);
  for (int i = 0; i < n; i++) mxSetCell(cell, (mwIndex)i, text(at(i)));
  return cell;
}

// MEX matrices are stored column by column: the lower ends fill the first count elements, the
// upper ends the next. With 3 columns, the range of k = 1 lands in r[1] and r[4].
static mxArray *ranges(const LoadColumns *c) {
  mxArray *m = mxCreateDoubleMatrix((mwSize)c->count, 2, mxREAL);
  double *r = mxGetPr(m);
  for (int k = 0; k < c->count; k++) {
    r[k] = c->vars[k]->range_min;
    r[c->count + k] = c->vars[k]->range_max;
  }
  return m;
}

static mxArray *values(const LoadColumns *c, LoadedFile *loaded) {
  // Two sources: samples kept per variable are widened to double into a new matrix, while a file
  // read straight into a matrix hands over that block itself.
  if (!LoadedFileHasMatrix(loaded)) {
    // Every element is written by the widening, so the matrix need not be
    // cleared first.
    mxArray *m = mxCreateUninitNumericMatrix((mwSize)c->frames, (mwSize)c->count, mxDOUBLE_CLASS, mxREAL);
    LoadColumnsWiden(c, mxGetPr(m), LoadBatchThreads(c->count));
    return m;
  }
  // The matrix the file was read into (of frames x columns), taken by the
  // host.
  double *read = loaded->matrix.values;
  // Cleared before the release below, so that the release no longer sees the block that the host
  // is about to own.
  loaded->matrix.values = NULL;
  DataFileValuesRelease(&loaded->matrix);
  mxArray *m = MexMatrixTake(read, (size_t)c->frames, (size_t)c->count);
  if (!m) mexErrMsgIdAndTxt("qon:load:memory", "Not enough memory to hand the values over.");
  return m;
}

// The frame times, written where the host takes them over, as the values
// are: a copy would cost more than the products.
static mxArray *times(const DataFile *f, int frames, const char *path) {
  // With no frames, n is 0: nothing is allocated and an empty column is asked for. A NULL block is
  // thus an error only when n is above 0.
  size_t n = frames > 0 ? (size_t)frames : 0;
  double *t = n ? (double *)MexMatrixAllocate(NULL, n * sizeof(double)) : NULL;
  mxArray *m = NULL;
  if (t || !n) {
    LoadTimesFill(t, n, f->dt_exact);
    m = MexMatrixTake(t, n, 1);
  }
  if (!m)
    mexErrMsgIdAndTxt("qon:load:memory", "Not enough memory to read %s: its frame times need %llu bytes.", path,
                      (unsigned long long)(n * sizeof(double)));
  return m;
}

static mxArray *params(const DataFile *file) {
  mxArray *p = mxCreateStructMatrix((mwSize)file->param_count, 1, 4, (const char **)param_fields);
  for (int i = 0; i < file->param_count; i++) {
    const FileParam *param = file->params[i];
    mxSetField(p, (mwIndex)i, "name", text(param->name));
    mxSetField(p, (mwIndex)i, "value", MexScalar(param->value));
    mxSetField(p, (mwIndex)i, "units", text(param->units));
    mxSetField(p, (mwIndex)i, "constant", mxCreateLogicalScalar(param->is_const != 0));
  }
  return p;
}

static void set(mxArray *a, mwIndex i, const char *field, mxArray *value) { mxSetField(a, i, field, value); }

static void fill_header(mxArray *a, mwIndex i, const char *path, const DataFile *f) {
  set(a, i, "file", text(path));
  set(a, i, "title", text(f->title));
  set(a, i, "when", text(f->when));
  set(a, i, "source", text(f->source));
  set(a, i, "model", text(f->model));
  set(a, i, "individual", text(f->individual));
  set(a, i, "dt", MexScalar(f->dt_exact));
  set(a, i, "layout", text(LoadLayoutName(f)));
  set(a, i, "scrambled", mxCreateLogicalScalar(f->scrambled != 0));
  set(a, i, "frames_declared", MexScalar(f->frames_declared));
  set(a, i, "in_mark", MexScalar(f->in_mark));
  set(a, i, "out_mark", MexScalar(f->out_mark));
}

size_t LoadStructFill(mxArray *a, mwIndex i, const char *path, LoadedFile *loaded) {
  DataFile *f = loaded->file;
  LoadColumns c;
  // Nonzero tells the caller that memory ran out; the size reported here is that of the table of
  // column pointers, so 100 variables give 800 bytes where a pointer takes 8.
  if (LoadColumnsMake(f, &c) != 0) return (size_t)f->var_count * sizeof(FileVariable *);
  // Values read into a matrix are in memory already.
  size_t bytes = LoadedFileHasMatrix(loaded) ? 0 : MemoryRoomProduct((size_t)c.frames, (size_t)c.count, sizeof(double));
  // Checked before any field is set, which is what keeps the element empty on failure. For 1000
  // frames of 8 columns the check asks for 64000 bytes.
  if (bytes && !MemoryRoomCanCommit(bytes)) {
    LoadColumnsRelease(&c);
    return bytes;
  }
  fill_header(a, i, path, f);
  set(a, i, "time", times(f, c.frames, path));
  set(a, i, "names", text_column(c.count, [&](int k) { return c.vars[k]->name; }));
  set(a, i, "units", text_column(c.count, [&](int k) { return c.vars[k]->units; }));
  set(a, i, "range", ranges(&c));
  set(a, i, "values", values(&c, loaded));
  set(a, i, "params", params(f));
  set(a, i, "comments", text_column(f->comment_count, [&](int k) { return f->comments[k]; }));
  const RepairLog *r = &loaded->repairs;
  set(a, i, "repairs", text_column(r->count, [&](int k) { return r->messages[k]; }));
  LoadColumnsRelease(&c);
  return 0;
}
