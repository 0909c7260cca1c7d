// qon._qon.load_files and expand_pattern: the core of qon.load over the
// load command's logic. The files are read on the machine's cores without
// the GIL; each record becomes a dict of plain Python values and one NumPy
// array of frames x variables, column by column in memory as in the file's
// record, so that a column is one contiguous block.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <stdlib.h>
#include <string.h>

#include <new>
#include <string>
#include <vector>

#include "bindings.h"
#include "errors.h"
#include "load_batch.h"
#include "load_columns.h"
#include "load_paths.h"
#include "loaded_file.h"
#include "memory_room.h"
#include "released_call.h"

namespace py = pybind11;

namespace {

// Doubles are read straight into a matrix of the reader's malloc, which
// NumPy then owns; floats stay in the record's variables and are copied.
const DataFileMatrixMemory malloc_matrix = {NULL, NULL, NULL};

// The records of one call, released however the call ends.
class LoadedFiles {
 public:
  LoadedFiles(size_t count, bool single) : files(count) {
    for (LoadedFile &f : files) {
      LoadedFileInit(&f);
      if (!single) f.matrix_memory = &malloc_matrix;
    }
  }
  ~LoadedFiles() {
    for (LoadedFile &f : files) LoadedFileRelease(&f);
  }
  LoadedFiles(const LoadedFiles &) = delete;
  LoadedFiles &operator=(const LoadedFiles &) = delete;

  std::vector<LoadedFile> files;
};

class HeldColumns {
 public:
  HeldColumns() { memset(&columns, 0, sizeof columns); }
  ~HeldColumns() { LoadColumnsRelease(&columns); }
  HeldColumns(const HeldColumns &) = delete;
  HeldColumns &operator=(const HeldColumns &) = delete;

  LoadColumns columns;
};

[[noreturn]] void no_memory(const std::string &path, size_t bytes) {
  RaiseLoadMemoryError("Not enough memory to read " + path + ": its values need " + std::to_string(bytes) +
                       " bytes.");
}

[[noreturn]] void fail_on(const std::string &path, const LoadedFile &f) {
  if (f.result == LOADED_CANNOT_OPEN) RaiseCannotOpen(f.error, "cannot open '" + path + "': " + f.reason);
  if (f.result == LOADED_REFUSED) RaiseHeaderError("the header of '" + path + "' is refused: " + f.reason);
  no_memory(path, f.needed);
}

py::list texts(int n, const char *const *at) {
  py::list out(n);
  for (int i = 0; i < n; i++) out[(size_t)i] = py::str(at[i] ? at[i] : "");
  return out;
}

py::str text(const char *s) { return py::str(s ? s : ""); }

// A few threads copy as fast as memory allows, and each column in flight
// is held twice.
enum { COPY_THREADS = 4 };

// The matrix the file was read into, handed to NumPy as it stands.
py::array adopted(LoadedFile *loaded, const std::vector<py::ssize_t> &shape) {
  DataFileValues *m = &loaded->matrix;
  if (!m->values) return py::array_t<double, py::array::f_style>(shape);
  double *data = m->values;
  py::capsule owner(data, [](void *p) { free(p); });
  m->values = NULL;
  std::vector<py::ssize_t> strides{(py::ssize_t)sizeof(double), (py::ssize_t)(sizeof(double) * m->rows)};
  return py::array_t<double>(shape, strides, data, owner);
}

// frames x variables in Fortran order: each column is the samples of one
// variable, as the reader keeps them.
py::array values(const LoadColumns *c, LoadedFile *loaded, bool single) {
  std::vector<py::ssize_t> shape{c->frames > 0 ? c->frames : 0, c->count};
  if (!single) return adopted(loaded, shape);
  py::array_t<float, py::array::f_style> a(shape);
  float *out = a.mutable_data();
  int threads = LoadBatchThreads(c->count);
  {
    py::gil_scoped_release released;
    LoadColumnsTakeFloats(c, loaded->file, out, threads < COPY_THREADS ? threads : COPY_THREADS);
  }
  return std::move(a);
}

py::array ranges(const LoadColumns *c) {
  py::array_t<double, py::array::f_style> a(std::vector<py::ssize_t>{c->count, 2});
  double *r = a.mutable_data();
  for (int k = 0; k < c->count; k++) {
    r[k] = c->vars[k]->range_min;
    r[c->count + k] = c->vars[k]->range_max;
  }
  return std::move(a);
}

py::list params(const DataFile *f) {
  py::list out(f->param_count);
  for (int i = 0; i < f->param_count; i++) {
    const FileParam *p = f->params[i];
    out[(size_t)i] = py::make_tuple(text(p->name), (double)p->value, text(p->units), p->is_const != 0);
  }
  return out;
}

py::dict record(const std::string &path, LoadedFile *loaded, bool single) {
  DataFile *f = loaded->file;
  HeldColumns held;
  LoadColumns *c = &held.columns;
  if (LoadColumnsMake(f, c) != 0) no_memory(path, (size_t)f->var_count * sizeof(FileVariable *));
  // Values read into a matrix are in memory already.
  size_t bytes = LoadedFileHasMatrix(loaded) ? 0
                                             : MemoryRoomProduct((size_t)c->frames, (size_t)c->count,
                                                             single ? sizeof(float) : sizeof(double));
  if (bytes && !MemoryRoomCanCommit(bytes)) no_memory(path, bytes);
  py::dict d;
  d["file"] = py::str(path);
  d["title"] = text(f->title);
  d["when"] = text(f->when);
  d["source"] = text(f->source);
  d["model"] = text(f->model);
  d["individual"] = text(f->individual);
  d["dt"] = f->dt_exact;
  d["layout"] = py::str(LoadLayoutName(f));
  d["scrambled"] = f->scrambled != 0;
  d["frames_declared"] = f->frames_declared;
  d["in_mark"] = f->in_mark;
  d["out_mark"] = f->out_mark;
  std::vector<const char *> names((size_t)c->count), units((size_t)c->count);
  for (int k = 0; k < c->count; k++) names[(size_t)k] = c->vars[k]->name, units[(size_t)k] = c->vars[k]->units;
  d["names"] = texts(c->count, names.data());
  d["units"] = texts(c->count, units.data());
  d["range"] = ranges(c);
  d["values"] = values(c, loaded, single);
  d["params"] = params(f);
  d["comments"] = texts(f->comment_count, f->comments);
  const RepairLog *r = &loaded->repairs;
  d["repairs"] = texts(r->count, r->messages);
  d["repairs_total"] = r->total;
  return d;
}

// Reads every file, then gives a dict for each; the first file that cannot
// be read raises its error. Each record is released once its dict holds it.
py::list load_files(const std::vector<std::string> &paths, bool single) {
  LoadedFiles loaded(paths.size(), single);
  std::vector<const char *> names(paths.size());
  for (size_t i = 0; i < paths.size(); i++) names[i] = paths[i].c_str();
  int count = (int)paths.size();
  int r;
  {
    ReleasedGil released;
    r = LoadBatchRead(loaded.files.data(), names.data(), count, LoadBatchThreads(count));
  }
  RaisePendingInterrupt();
  // An interrupt whose handler raised nothing still ends the call.
  if (r == LOAD_BATCH_INTERRUPTED) {
    PyErr_SetNone(PyExc_KeyboardInterrupt);
    throw py::error_already_set();
  }
  for (size_t i = 0; i < paths.size(); i++)
    if (loaded.files[i].result != LOADED_OK) fail_on(paths[i], loaded.files[i]);
  py::list out(paths.size());
  for (size_t i = 0; i < paths.size(); i++) {
    out[i] = record(paths[i], &loaded.files[i], single);
    DataFileDestroy(loaded.files[i].file);
    loaded.files[i].file = NULL;
  }
  return out;
}

// The files a pattern names, sorted; none when the text is no pattern.
py::object expand_pattern(const std::string &text) {
  if (!LoadPathsIsPattern(text.c_str())) return py::none();
  LoadPaths found;
  if (LoadPathsExpand(text.c_str(), &found) != 0) throw std::bad_alloc();
  py::list out(found.count);
  for (int i = 0; i < found.count; i++) out[(size_t)i] = py::str(found.paths[i]);
  LoadPathsRelease(&found);
  return std::move(out);
}

}  // namespace

void AddLoad(py::module_ &m) {
  m.def("load_files", &load_files, py::arg("paths"), py::arg("single"),
        "Reads dataset files whole: a dict of each recording's parts, in order.");
  m.def("expand_pattern", &expand_pattern, py::arg("text"),
        "The files that a pattern names (sorted), or None when the text is no pattern.");
}
