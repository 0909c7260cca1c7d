// qon_save: writes a dataset file from a struct like the one qon_load
// gives, or from names, values and options.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

#include "datafile.h"
#include "datafile_write.h"
#include "mex_arguments.h"
#include "mex_host.h"
#include "save_file.h"
#include "save_record.h"

static const char usage_text[] = "Usage: qon_save(file, s) or qon_save(file, names, values, 'option', value, ...)";

// What qon_save reads beside names and values, as struct fields or options.
static const char *const option_names[] = {"title", "when",   "source",    "model",    "individual",
                                           "dt",    "layout", "scrambled", "in_mark",  "out_mark",
                                           "units", "range",  "params",    "comments", NULL};

// Ends the call and does not return; the callers go on as if the condition they tested cannot hold
// past this point.
static void usage(const char *why) { mexErrMsgIdAndTxt("qon:save:usage", "%s\n%s", why, usage_text); }

static bool holds_zero(const mxArray *a) { return MexZeroCount(a) > 0; }

// A missing field or an empty double matrix, [], counts as not given. An empty text '' does not:
// optional_text treats it separately.
static bool is_absent(const mxArray *a) { return !a || (mxIsDouble(a) && mxGetNumberOfElements(a) == 0); }

// A number, or a logical (true or false) of one element.
static bool is_real_scalar(const mxArray *a) {
  return MexIsRealNumber(a) || (mxIsLogical(a) && mxGetNumberOfElements(a) == 1);
}

// Everything taken from the arguments lives as long as the object: the
// texts and tables of the SaveInput, released also when an error unwinds
// the call.
class SaveArguments {
 public:
  // The path is borrowed for error messages, so the caller's text must outlive this object.
  // SaveInputInit runs first because take_options keeps its dt when none is given.
  explicit SaveArguments(const char *path) : path_(path) { SaveInputInit(&input); }
  ~SaveArguments() {
    // Frees only what went through keep. The sample and range pointers in input lead into the
    // caller's matrices and are not owned here.
    for (int i = 0; i < block_count_; i++) mxFree(blocks_[i]);
    if (blocks_) mxFree(blocks_);
  }
  SaveArguments(const SaveArguments &) = delete;
  SaveArguments &operator=(const SaveArguments &) = delete;

  SaveInput input;

  void from_struct(const mxArray *s) {
    if (!mxIsStruct(s) || mxGetNumberOfElements(s) != 1) usage("s must be one struct (1x1)");
    // From here on given() looks in the struct instead of the option pairs.
    struct_ = s;
    const mxArray *names = mxGetField(s, 0, "names"), *values = mxGetField(s, 0, "values");
    if (!names || !values) usage("the struct needs the fields names and values");
    // The variables come first, because the units and the range are checked against var_count.
    take_variables(names, values);
    take_options();
  }

  // Takes names, values and then pairs: a count of 6 means two options, at args[2] to args[5]. An
  // odd count leaves an option without its value and is refused.
  void from_arguments(int count, const mxArray *const *args) {
    if (count < 2 || count % 2 != 0) usage("names and values, then pairs of an option's name and its value");
    options_ = args + 2;
    option_count_ = (count - 2) / 2;
    for (int i = 0; i < option_count_; i++) {
      const mxArray *name = options_[2 * i];
      if (!MexIsTextRow(name)) usage("an option's name is a text");
      char *text = keep(mxArrayToString(name));
      // Option names are checked before anything else is read, so a misspelt one is an error.
      // Struct fields get no such check: extra ones, such as the file, time and repairs that
      // qon_load gives, are ignored.
      if (!known_option(text)) mexErrMsgIdAndTxt("qon:save:usage", "unknown option '%s'\n%s", text, usage_text);
    }
    take_variables(args[0], args[1]);
    take_options();
  }

 private:
  // What the file cannot hold ends the call with an error that names the
  // file, as the writer's own reasons do.
  void invalid(const char *format, ...) __attribute__((format(printf, 2, 3))) {
    // A reason longer than the buffer is cut at its end, not refused.
    char why[SAVE_MESSAGE_SIZE];
    va_list args;
    va_start(args, format);
    vsnprintf(why, sizeof why, format, args);
    va_end(args);
    mexErrMsgIdAndTxt("qon:save:invalid", "cannot save '%s': %s", path_, why);
  }
  static const char *plural(size_t n, const char *one, const char *more) { return n == 1 ? one : more; }

  static bool known_option(const char *name) {
    for (int i = 0; option_names[i]; i++)
      if (strcasecmp(option_names[i], name) == 0) return true;
    return false;
  }

  // The value given for a field or option; none when it is not given.
  const mxArray *given(const char *name) const {
    // Field names must match exactly, while option names match in any case.
    if (struct_) return mxGetField(struct_, 0, name);
    const mxArray *found = NULL;
    // The loop does not stop at the first match, so when an option is given twice the last value
    // wins.
    for (int i = 0; i < option_count_; i++) {
      char text[32];
      // mxGetString reports a name that does not fit in text as a failure. The known names are all
      // far shorter than 32, so none is missed.
      if (mxGetString(options_[2 * i], text, sizeof text) == 0 && strcasecmp(text, name) == 0)
        found = options_[2 * i + 1];
    }
    return found;
  }

  // Memory held until the call ends.
  template <typename T>
  T *keep(T *block) {
    // Room grows from 32 blocks to 64, 128 and so on. The first call passes a NULL blocks_, which
    // mxRealloc treats as a new allocation.
    if (block_count_ == block_capacity_) {
      block_capacity_ = block_capacity_ ? 2 * block_capacity_ : 32;
      blocks_ = (void **)mxRealloc(blocks_, (size_t)block_capacity_ * sizeof(void *));
    }
    blocks_[block_count_++] = (void *)block;
    return block;
  }
  template <typename T>
  T *table(size_t n) {
    // The memory is cleared, which rows_of relies on to end its strings. A size of 0 still gets
    // one element.
    return keep((T *)mxCalloc(n ? n : 1, sizeof(T)));
  }

  const char *text_of(const mxArray *a, const char *what) {
    if (!MexIsTextRow(a))
      mexErrMsgIdAndTxt("qon:save:usage", "%s must be a text (a character row)\n%s", what, usage_text);
    // Without this check a C string would end at the zero and the rest of the text would be lost
    // silently.
    if (holds_zero(a)) invalid("%s holds a zero character, which a file cannot", what);
    return keep(mxArrayToString(a));
  }
  // An empty text is no text: the file gives none.
  const char *optional_text(const char *field) {
    const mxArray *a = given(field);
    // NULL stands for a text that is not given, whether the field is missing, [] or ''.
    if (is_absent(a) || (mxIsChar(a) && mxGetNumberOfElements(a) == 0)) return NULL;
    return text_of(a, field);
  }
  // Accepts a logical as well as a number, so that scrambled can be true or 1.
  double number(const char *field, double otherwise) {
    const mxArray *a = given(field);
    if (is_absent(a)) return otherwise;
    if (!is_real_scalar(a)) mexErrMsgIdAndTxt("qon:save:usage", "%s must be a real number\n%s", field, usage_text);
    return mxGetScalar(a);
  }

  // A cell of texts (any shape, taken in order), or a single text when
  // `one_text` allows it.
  const char **texts_of(const mxArray *a, const char *what, int *count, bool one_text) {
    // Used for comments, where a plain text counts as a list of one. For names and units one_text
    // is false, and a text that gets here is refused.
    if (one_text && MexIsTextRow(a)) {
      *count = 1;
      const char **t = table<const char *>(1);
      t[0] = text_of(a, what);
      return t;
    }
    if (!mxIsCell(a)) mexErrMsgIdAndTxt("qon:save:usage", "%s must be a cell of texts\n%s", what, usage_text);
    int n = (int)mxGetNumberOfElements(a);
    const char **t = table<const char *>((size_t)n);
    for (int i = 0; i < n; i++) {
      const mxArray *e = mxGetCell(a, (mwIndex)i);
      char label[64];
      // Builds the name an error shows, counted from 1 as the caller counts: the third unit is
      // units{3}.
      snprintf(label, sizeof label, "%s{%d}", what, i + 1);
      // A cell element that was never set comes back as NULL, so it is refused here before text_of
      // looks at it.
      if (!e) mexErrMsgIdAndTxt("qon:save:usage", "%s must be a text (a character row)\n%s", label, usage_text);
      t[i] = text_of(e, label);
    }
    *count = n;
    return t;
  }

  // The rows of a character matrix, without the blanks that pad them.
  const char **rows_of(const mxArray *a, int *count) {
    // Characters are stored column by column, so character k of row r is c[r + k * rows]. For the
    // rows 'ab ' and 'c  ', the 'b' is c[0 + 1 * 2]; the trailing blanks are dropped and the names
    // become "ab" and "c".
    size_t rows = mxGetM(a), columns = mxGetN(a);
    const mxChar *c = mxGetChars(a);
    const char **t = table<const char *>(rows);
    for (size_t r = 0; r < rows; r++) {
      size_t n = columns;
      while (n > 0 && c[r + (n - 1) * rows] == ' ') n--;
      // One character more than the row, left at zero by table, ends the string.
      char *row = table<char>(n + 1);
      for (size_t k = 0; k < n; k++) row[k] = (char)c[r + k * rows];
      t[r] = row;
    }
    *count = (int)rows;
    return t;
  }

  void take_variables(const mxArray *names, const mxArray *values) {
    int n = 0;
    // Names may be a character matrix or a cell. A matrix that holds a zero character falls
    // through to texts_of, which refuses it because it is not a cell.
    if (mxIsChar(names) && mxGetNumberOfDimensions(names) == 2 && !holds_zero(names))
      input.names = rows_of(names, &n);
    else
      input.names = texts_of(names, "names", &n, false);
    input.var_count = n;
    if ((!mxIsDouble(values) && !mxIsSingle(values)) || mxIsComplex(values) || mxIsSparse(values) ||
        mxGetNumberOfDimensions(values) != 2)
      usage("values must be a real double or single matrix, one column per name");
    size_t columns = mxGetN(values);
    // Without names, an empty matrix of any width counts as having no columns, so zeros(0,3)
    // passes the check below.
    if (mxGetNumberOfElements(values) == 0 && n == 0) columns = 0;
    if (columns != (size_t)n)
      invalid("%d %s but %zu %s of values", n, plural(n, "name", "names"), columns,
              plural(columns, "column", "columns"));
    // A dataset without variables has no frames, however many rows the empty matrix has.
    input.frames = n ? mxGetM(values) : 0;
    if (mxIsDouble(values))
      input.values = mxGetPr(values);
    else
      input.single_values = (const float *)mxGetData(values);
  }

  void take_units() {
    const mxArray *a = given("units");
    if (is_absent(a)) return;
    int n = 0;
    input.units = texts_of(a, "units", &n, false);
    // One unit per name is required; var_count must already be set by take_variables.
    if (n != input.var_count)
      invalid("%d %s but %d %s", input.var_count, plural(input.var_count, "name", "names"), n,
              plural(n, "unit", "units"));
  }

  // The matrix is used in place. Stored by columns, it holds var_count lower ends followed by
  // var_count upper ends, the same layout as the range field of qon_load.
  void take_range() {
    const mxArray *a = given("range");
    if (is_absent(a)) return;
    if (!mxIsDouble(a) || mxIsComplex(a) || mxIsSparse(a) || mxGetNumberOfDimensions(a) != 2 || mxGetN(a) != 2 ||
        mxGetM(a) != (size_t)input.var_count)
      invalid("range must be a %dx2 double matrix: a lower and an upper end per name", input.var_count);
    input.ranges = mxGetPr(a);
  }

  const mxArray *param_field(const mxArray *p, int i, const char *field) { return mxGetField(p, (mwIndex)i, field); }

  // Only the name is required of each parameter. A missing value becomes 0 and missing units
  // become NULL, but a value that is given must be a real number.
  void take_params() {
    const mxArray *p = given("params");
    if (is_absent(p)) return;
    if (!mxIsStruct(p)) usage("params must be a struct array with the fields name, value, units and constant");
    int n = (int)mxGetNumberOfElements(p);
    SaveParam *params = table<SaveParam>((size_t)n);
    for (int i = 0; i < n; i++) {
      char label[64];
      snprintf(label, sizeof label, "params(%d).name", i + 1);
      const mxArray *name = param_field(p, i, "name");
      if (!name) usage("params must be a struct array with the fields name, value, units and constant");
      params[i].name = text_of(name, label);
      const mxArray *value = param_field(p, i, "value"), *units = param_field(p, i, "units"),
                    *constant = param_field(p, i, "constant");
      snprintf(label, sizeof label, "params(%d).value", i + 1);
      if (!is_absent(value) && !is_real_scalar(value))
        mexErrMsgIdAndTxt("qon:save:usage", "%s must be a real number\n%s", label, usage_text);
      params[i].value = is_absent(value) ? 0.0 : mxGetScalar(value);
      snprintf(label, sizeof label, "params(%d).units", i + 1);
      params[i].units = is_absent(units) ? NULL : text_of(units, label);
      // Lenient, unlike value: a constant that is missing or is not a single real number or
      // logical simply means false.
      params[i].is_const = !is_absent(constant) && is_real_scalar(constant) && mxGetScalar(constant) != 0;
    }
    input.params = params;
    input.param_count = n;
  }

  // The position of the name in datafile_layout_names is what input.layout stores, so the order of
  // that table matters. The match is exact in case, unlike that of option names. When none is
  // given, the layout set by SaveInputInit stays.
  void take_layout() {
    const mxArray *a = given("layout");
    if (is_absent(a)) return;
    const char *name = text_of(a, "layout");
    for (int i = 0; datafile_layout_names[i]; i++) {
      if (strcmp(name, datafile_layout_names[i]) == 0) {
        input.layout = i;
        return;
      }
    }
    mexErrMsgIdAndTxt("qon:save:usage",
                      "layout must be 'ascii-columns', 'ascii-rows', 'binary-columns' or 'binary-rows', not '%s'",
                      name);
  }

  void take_options() {
    input.title = optional_text("title");
    input.when = optional_text("when");
    input.source = optional_text("source");
    input.model = optional_text("model");
    input.individual = optional_text("individual");
    // Passing input.dt as the fallback keeps the initial value when dt is not given.
    input.dt = number("dt", input.dt);
    input.scrambled = number("scrambled", 0) != 0;
    input.in_mark = number("in_mark", 0);
    input.out_mark = number("out_mark", 0);
    take_layout();
    take_units();
    take_range();
    take_params();
    const mxArray *comments = given("comments");
    // Here a single text is allowed: 'comments', 'note' gives one comment.
    if (!is_absent(comments)) input.comments = texts_of(comments, "comments", &input.comment_count, true);
  }

  const char *path_;
  const mxArray *struct_ = NULL;
  const mxArray *const *options_ = NULL;
  int option_count_ = 0;
  void **blocks_ = NULL;
  int block_count_ = 0;
  int block_capacity_ = 0;
};

// The record and the writer's view of the samples, released when the call
// ends however it ends.
struct RecordHolder {
  // Starts as NULL, and columns starts cleared, so the destructor can run when an error ends the
  // call before either is made.
  DataFile *file = NULL;
  SaveColumns columns = {};
  ~RecordHolder() {
    SaveColumnsRelease(&columns);
    DataFileDestroy(file);
  }
};

void mexFunction(int nlhs, mxArray *[], int nrhs, const mxArray *prhs[]) {
  if (nlhs > 0) usage("qon_save gives no result");
  if (nrhs < 2) usage("a file name and what to write in it");
  // Checked before MexText makes a C string of the name, so a name with a zero character cannot
  // open the file that its first part names.
  if (!MexIsTextRow(prhs[0]) || mxGetNumberOfElements(prhs[0]) == 0 || holds_zero(prhs[0]))
    usage("the file name must be a text (a character row)");
  // Declared before arguments, which keeps the pointer. Locals go in reverse order: the record
  // first, then the arguments, then the path.
  MexText path(prhs[0]);
  SaveArguments arguments(path.get());
  // A second argument that is not a struct goes to from_arguments with a count of 1, which ends in
  // the usage error.
  if (nrhs == 2 && mxIsStruct(prhs[1]))
    arguments.from_struct(prhs[1]);
  else
    arguments.from_arguments(nrhs - 1, prhs + 1);

  char why[SAVE_MESSAGE_SIZE];
  RecordHolder record;
  // The record and the columns are both made before SaveFileWrite is called, so arguments that
  // cannot be saved end the call without reaching the write.
  int r = SaveRecordMake(&arguments.input, &record.file, why, sizeof why);
  if (r == SAVE_INVALID) mexErrMsgIdAndTxt("qon:save:invalid", "cannot save '%s': %s", path.get(), why);
  if (r == SAVE_NO_MEMORY) mexErrMsgIdAndTxt("qon:save:memory", "cannot save '%s': %s", path.get(), why);
  if (SaveColumnsMake(&arguments.input, &record.columns) != 0)
    mexErrMsgIdAndTxt("qon:save:memory", "cannot save '%s': Not enough memory", path.get());
  r = SaveFileWrite(path.get(), record.file, &record.columns.options, SAVE_FOLLOW_LINKS, why, sizeof why);
  if (r == SAVE_NO_MEMORY) mexErrMsgIdAndTxt("qon:save:memory", "cannot write '%s': %s", path.get(), why);
  // Any other result that is not SAVE_OK is reported as a write error, with the reason left in
  // why.
  if (r != SAVE_OK) mexErrMsgIdAndTxt("qon:save:write", "cannot write '%s': %s", path.get(), why);
}
