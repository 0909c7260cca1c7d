// qon._qon.save_file: the core of qon.save over the save command's logic.
// The Python side has put every part in its plain form (texts, lists and a
// matrix of frames x variables in Fortran order); here they become the
// SaveInput, and the record is checked and written without the GIL.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <errno.h>
#include <string.h>

#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "bindings.h"
#include "datafile_write.h"
#include "errors.h"
#include "released_call.h"
#include "save_file.h"
#include "save_record.h"

namespace py = pybind11;

namespace {

// Name, value, units and the constant flag, in the order in which load_files gives each parameter;
// units may be None.
typedef std::tuple<std::string, double, std::optional<std::string>, bool> ParamTuple;

// Keeps None (NULL) apart from an empty text. The pointer is borrowed from the optional, which
// must outlive it.
const char *or_none(const std::optional<std::string> &t) { return t ? t->c_str() : NULL; }

// The pointers are borrowed: `texts` must stay alive and unchanged while they are in use.
std::vector<const char *> pointers(const std::vector<std::string> &texts) {
  std::vector<const char *> out(texts.size());
  for (size_t i = 0; i < texts.size(); i++) out[i] = texts[i].c_str();
  return out;
}

// The layout's number is its index in the name table, which ends with a null entry.
int layout_of(const std::string &name) {
  for (int i = 0; datafile_layout_names[i]; i++)
    if (name == datafile_layout_names[i]) return i;
  throw py::value_error("layout must be 'ascii-columns', 'ascii-rows', 'binary-columns' or 'binary-rows', not '" +
                        name + "'");
}

// A record that the writer writes, and its view of the samples, released
// however the call ends.
struct HeldRecord {
  DataFile *file = NULL;
  SaveColumns columns = {};
  // Runs on errors too, even when no record was made, which is why both members start out empty.
  // The view is released before the record.
  ~HeldRecord() {
    SaveColumnsRelease(&columns);
    DataFileDestroy(file);
  }
};

// Fills a SaveInput with pointers into the arguments and local vectors, without copying texts or
// samples, so all of these must live until the write is done. Python exceptions are raised only
// before the GIL is released or after it is back.
void save_file(const std::string &path, const std::map<std::string, std::optional<std::string>> &texts, double dt,
               const std::string &layout, bool scrambled, double in_mark, double out_mark,
               const std::vector<std::string> &names, const std::optional<std::vector<std::string>> &units,
               const std::optional<py::array_t<double, py::array::f_style>> &range, const py::array &values,
               const std::vector<ParamTuple> &params, const std::vector<std::string> &comments) {
  SaveInput in;
  SaveInputInit(&in);
  // A field that is absent and one that is None both give NULL; keys not asked for below are
  // ignored.
  auto text = [&](const char *field) {
    auto found = texts.find(field);
    return found == texts.end() ? NULL : or_none(found->second);
  };
  in.title = text("title");
  in.when = text("when");
  in.source = text("source");
  in.model = text("model");
  in.individual = text("individual");
  in.dt = dt;
  in.layout = layout_of(layout);
  in.scrambled = scrambled;
  in.in_mark = in_mark;
  in.out_mark = out_mark;

  // Declared out here, not inside the `if`, because `in` keeps pointing at the vectors' storage
  // until the write.
  std::vector<const char *> name_texts = pointers(names), unit_texts;
  in.var_count = (int)names.size();
  in.names = name_texts.data();
  if (units) {
    unit_texts = pointers(*units);
    in.units = unit_texts.data();
  }
  // Column-major, so the minimums come first and then the maximums: with 3 variables, the second
  // has its minimum at index 1 and its maximum at 4. Only the pointer is kept here; the shape is
  // checked below before anything reads through it.
  if (range) in.ranges = range->data();
  // The Python side hands the values over in this form; anything else
  // would be read past its end.
  bool single = values.dtype().is(py::dtype::of<float>());
  // `values` is a plain py::array, which pybind11 passes on without converting type or order,
  // unlike `range`. The test of ndim comes first because shape(1) needs two dimensions. Two names,
  // for example, need two columns in `values` and a 2 x 2 `range`.
  if (values.ndim() != 2 || !(values.flags() & py::array::f_style) ||
      !(single || values.dtype().is(py::dtype::of<double>())) ||
      (in.var_count && values.shape(1) != (py::ssize_t)in.var_count) || (units && units->size() != names.size()) ||
      (range && (range->ndim() != 2 || range->shape(0) != (py::ssize_t)in.var_count || range->shape(1) != 2)))
    throw py::value_error("save_file: the parts do not match (a fault of the package qon)");
  // With no variables the row count means nothing and is taken as 0.
  in.frames = in.var_count ? (size_t)values.shape(0) : 0;
  if (single)
    in.single_values = (const float *)values.data();
  else
    in.values = (const double *)values.data();

  // Sized once; each entry borrows its texts from `params`.
  std::vector<SaveParam> param_records(params.size());
  for (size_t i = 0; i < params.size(); i++) {
    SaveParam &p = param_records[i];
    p.name = std::get<0>(params[i]).c_str();
    p.value = std::get<1>(params[i]);
    p.units = or_none(std::get<2>(params[i]));
    p.is_const = std::get<3>(params[i]);
  }
  in.param_count = (int)params.size();
  in.params = param_records.data();
  std::vector<const char *> comment_texts = pointers(comments);
  in.comment_count = (int)comments.size();
  in.comments = comment_texts.data();

  char why[SAVE_MESSAGE_SIZE];
  HeldRecord record;
  int r, error = 0;
  {
    ReleasedGil released;
    r = SaveRecordMake(&in, &record.file, why, sizeof why);
    // SaveColumnsMake returns no text of its own, so the message is written here and the failure
    // joins the record's out-of-memory case.
    if (r == SAVE_OK && SaveColumnsMake(&in, &record.columns) != 0) {
      snprintf(why, sizeof why, "Not enough memory");
      r = SAVE_NO_MEMORY;
    }
    if (r == SAVE_OK) {
      r = SaveFileWrite(path.c_str(), record.file, &record.columns.options, SAVE_FOLLOW_LINKS, why, sizeof why);
      // Read at once, before taking the GIL back or releasing the record can change errno. It
      // stays 0 when no write was tried.
      error = errno;
    }
  }
  // The GIL is held again here. Refused input becomes ValueError, lack of memory MemoryError, and
  // other failures an OSError chosen by `error`.
  if (r == SAVE_INVALID) throw py::value_error("cannot save '" + path + "': " + why);
  if (r == SAVE_NO_MEMORY) RaiseLoadMemoryError("cannot save '" + path + "': " + why);
  if (r != SAVE_OK) RaiseCannotOpen(error, "cannot write '" + path + "': " + why);
}

}  // namespace

// The argument names pair with save_file's parameters by position, so both lists must change
// together.
void AddSave(py::module_ &m) {
  m.def("save_file", &save_file, py::arg("path"), py::arg("texts"), py::arg("dt"), py::arg("layout"),
        py::arg("scrambled"), py::arg("in_mark"), py::arg("out_mark"), py::arg("names"), py::arg("units"),
        py::arg("range"), py::arg("values"), py::arg("params"), py::arg("comments"),
        "Writes a dataset file from the plain parts of a recording.");
}
