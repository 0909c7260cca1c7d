#include "load_struct.h"

#include <string.h>

#include "load_batch.h"
#include "load_columns.h"
#include "memory_room.h"
#include "mex_host.h"
#if defined(QON_HOST_OCTAVE)
#include "octave_values.h"
#endif

static const char *const field_names[] = {"file",       "title",    "when",     "source",    "model",
                                          "individual", "dt",       "layout",   "scrambled", "frames_declared",
                                          "in_mark",    "out_mark", "names",    "units",     "range",
                                          "values",     "params",   "comments", "repairs"};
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

static mxArray *ranges(const LoadColumns *c) {
  mxArray *m = mxCreateDoubleMatrix((mwSize)c->count, 2, mxREAL);
  double *r = mxGetPr(m);
  for (int k = 0; k < c->count; k++) {
    r[k] = c->vars[k]->range_min;
    r[c->count + k] = c->vars[k]->range_max;
  }
  return m;
}

#if defined(QON_HOST_OCTAVE)
// Below this many elements Octave's copy costs nothing worth a call.
enum { OWN_MATRIX_ELEMENTS = 4096 };

// The host's own matrix handed back as the host's value: double() of a
// double matrix is that matrix, shared, and a struct that holds it is
// returned without a copy. builtin calls it past any function of that
// name on the user's path.
static mxArray *as_host_value(void *own) {
  mxArray *in[2] = {mxCreateString("double"), (mxArray *)own};
  mxArray *out = NULL;
  int r = mexCallMATLAB(1, &out, 2, in, "builtin");
  OctaveValuesDestroy(own);
  mxDestroyArray(in[0]);
  return r == 0 ? out : NULL;
}

// The matrix the file was read into, taken over by the host.
static mxArray *adopted_values(LoadedFile *loaded) {
  DataFileValues *m = &loaded->matrix;
  void *own = OctaveValuesAdopt(m->values, m->rows, m->column_count);
  m->values = NULL;
  return as_host_value(own);
}
#endif

static mxArray *values(const LoadColumns *c, LoadedFile *loaded) {
  size_t elements = (size_t)c->frames * (size_t)c->count;
  bool read_into = LoadedFileHasMatrix(loaded) && loaded->matrix.values;
#if defined(QON_HOST_OCTAVE)
  if (read_into && elements >= OWN_MATRIX_ELEMENTS) {
    mxArray *own = adopted_values(loaded);
    // The adopted elements went with the host's matrix.
    if (!own) mexErrMsgIdAndTxt("qon:load:memory", "Not enough memory to hand the values over.");
    return own;
  }
#endif
  // Every element is written below, so the matrix need not be cleared first.
  mxArray *m = mxCreateUninitNumericMatrix((mwSize)c->frames, (mwSize)c->count, mxDOUBLE_CLASS, mxREAL);
  if (LoadedFileHasMatrix(loaded)) {
    if (read_into && elements) memcpy(mxGetPr(m), loaded->matrix.values, elements * sizeof(double));
    DataFileValuesRelease(&loaded->matrix);
  } else {
    LoadColumnsWiden(c, mxGetPr(m), LoadBatchThreads(c->count));
  }
  return m;
}

static mxArray *params(const DataFile *file) {
  mxArray *p = mxCreateStructMatrix((mwSize)file->param_count, 1, 4, (const char **)param_fields);
  for (int i = 0; i < file->param_count; i++) {
    const FileParam *param = file->params[i];
    mxSetField(p, (mwIndex)i, "name", text(param->name));
    mxSetField(p, (mwIndex)i, "value", mexScalar(param->value));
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
  set(a, i, "dt", mexScalar(f->dt));
  set(a, i, "layout", text(LoadLayoutName(f)));
  set(a, i, "scrambled", mxCreateLogicalScalar(f->scrambled != 0));
  set(a, i, "frames_declared", mexScalar(f->frames_declared));
  set(a, i, "in_mark", mexScalar(f->in_mark));
  set(a, i, "out_mark", mexScalar(f->out_mark));
}

size_t LoadStructFill(mxArray *a, mwIndex i, const char *path, LoadedFile *loaded) {
  DataFile *f = loaded->file;
  LoadColumns c;
  if (LoadColumnsMake(f, &c) != 0) return (size_t)f->var_count * sizeof(FileVariable *);
  // Values read into a matrix are in memory already.
  size_t bytes = LoadedFileHasMatrix(loaded) ? 0 : MemoryProduct((size_t)c.frames, (size_t)c.count, sizeof(double));
  if (bytes && !MemoryCanCommit(bytes)) {
    LoadColumnsRelease(&c);
    return bytes;
  }
  fill_header(a, i, path, f);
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
