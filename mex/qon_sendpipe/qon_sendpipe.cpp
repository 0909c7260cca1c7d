// qon_sendpipe: streams data to acceptors over send pipes held in 100
// numbered slots, and hands out the remote function requests they send.
#include <math.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>

#include "mex_arguments.h"
#include "mex_errors.h"
#include "mex_host.h"
#include "mex_interrupt.h"
#include "one_word.h"
#include "sendpipe_actions.h"
#include "sendpipe_print.h"

namespace {

void print_to_host(const char *text) { mexPrintf("%s", text); }

// One identifier per kind of error; the help lists them.
const char usage_id[] = "qon:sendpipe:usage";
const char invalid_id[] = "qon:sendpipe:invalid";

const char *error_id(int code) {
  switch (code) {
    case SENDPIPE_REPEATED_NAME:
    case SENDPIPE_LONG_NAME:
    case SENDPIPE_BAD_HOST:
    case SENDPIPE_BAD_MODEL:
    case SENDPIPE_BAD_INDIVIDUAL: return invalid_id;
    case SENDPIPE_ALREADY_OPEN: return "qon:sendpipe:alreadyOpen";
    case SENDPIPE_NOT_OPEN: return "qon:sendpipe:notOpen";
    case SENDPIPE_OPEN_FAILED: return "qon:sendpipe:openFailed";
    case SENDPIPE_SEND_FAILED: return "qon:sendpipe:sendFailed";
    case SENDPIPE_POLL_FAILED: return "qon:sendpipe:pollFailed";
    case SENDPIPE_NO_MEMORY:
    case SENDPIPE_NO_DATASET: return "qon:sendpipe:memory";
    default: return usage_id;
  }
}

// A wait that Ctrl-C ended has already cleaned up and failed its action;
// the host then ends the call as after any interrupt, not with the
// action's error.
void fail_with(const char *id, const char *text) {
  MexInterruptHandBack();
  MexFail(id, text);
}

void fail(int code) { fail_with(error_id(code), SendPipeErrorText(code)); }

void check(int code) {
  if (code != SENDPIPE_OK) fail(code);
}

int slot_argument(int nrhs, const mxArray *prhs[], int index) {
  if (nrhs <= index) return 0;
  if (!MexHasFirstNumber(prhs[index])) fail(SENDPIPE_BAD_SLOT);
  int slot = 0;
  check(SendPipeSlotNumber(mxGetScalar(prhs[index]), &slot));
  return slot;
}

bool is_text(int nrhs, const mxArray *prhs[], int index) {
  return nrhs > index && mxIsChar(prhs[index]);
}

// Host, model and individual of the two open actions, checked in order. A
// host that holds a zero character would reach the host before it.
void check_open_texts(int nrhs, const mxArray *prhs[]) {
  if (!is_text(nrhs, prhs, 1)) fail(SENDPIPE_NO_HOST);
  if (MexZeroCount(prhs[1]) > 0) fail(SENDPIPE_BAD_HOST);
  if (!is_text(nrhs, prhs, 2)) fail(SENDPIPE_NO_MODEL);
  if (!is_text(nrhs, prhs, 3)) fail(SENDPIPE_NO_INDIVIDUAL);
}

// The result of an open; a model or individual that is not one word is
// named in the message, with what is wrong with it.
void check_open(int code, const char *model, const char *individual) {
  if (code != SENDPIPE_BAD_MODEL && code != SENDPIPE_BAD_INDIVIDUAL) {
    check(code);
    return;
  }
  char text[512];
  bool of_model = code == SENDPIPE_BAD_MODEL;
  SendPipeWordProblem(of_model ? "model" : "individual", of_model ? model : individual, text, sizeof text);
  fail_with(error_id(code), text);
}

void fail_name(const char *id, const char *why, size_t index) {
  char text[128];
  snprintf(text, sizeof text, "Variable name %zu of the cell %s.", index + 1, why);
  fail_with(id, text);
}

// The names as a cell of texts, one name each, taken as they are: the
// names of a struct from qon_load, say.
void check_cell_names(const mxArray *cell) {
  size_t n = mxGetNumberOfElements(cell);
  if (n == 0) fail_with(invalid_id, "The cell of variable names holds no name.");
  if (mxGetNumberOfDimensions(cell) != 2 || (mxGetM(cell) != 1 && mxGetN(cell) != 1))
    fail_with(usage_id, "The cell of variable names is one row or one column of texts.");
  for (size_t i = 0; i < n; i++) {
    const mxArray *e = mxGetCell(cell, (mwIndex)i);
    if (!e || !MexIsTextRow(e)) fail_name(usage_id, "is not a text (a character row)", i);
    if (mxGetNumberOfElements(e) == 0) fail_name(invalid_id, "is empty", i);
    if (MexZeroCount(e) > 0) fail_name(invalid_id, "holds a zero character", i);
  }
}

// Copies of the texts of a checked cell, released with the list.
class CellNames {
 public:
  explicit CellNames(const mxArray *cell) : count_(mxGetNumberOfElements(cell)), texts_(count_) {
    ok_ = texts_.get() != nullptr;
    for (size_t i = 0; ok_ && i < count_; i++) {
      texts_.get()[i] = mxArrayToString(mxGetCell(cell, (mwIndex)i));
      ok_ = texts_.get()[i] != nullptr;
    }
  }
  ~CellNames() {
    for (size_t i = 0; texts_.get() && i < count_; i++)
      if (texts_.get()[i]) mxFree(texts_.get()[i]);
  }
  CellNames(const CellNames &) = delete;
  CellNames &operator=(const CellNames &) = delete;
  bool ok() const { return ok_; }
  const char *const *get() const { return texts_.get(); }
  int count() const { return (int)count_; }

 private:
  size_t count_;
  MexBuffer<char *> texts_;  // zeroed: a copy not made is none
  bool ok_;
};

void open_pipe(int nrhs, const mxArray *prhs[]) {
  check_open_texts(nrhs, prhs);
  bool cell = nrhs > 4 && mxIsCell(prhs[4]);
  if (!cell && !is_text(nrhs, prhs, 4)) fail(SENDPIPE_NO_NAMES);
  int slot = slot_argument(nrhs, prhs, 5);
  MexText host(prhs[1]), model(prhs[2]), individual(prhs[3]);
  if (!host.ok() || !model.ok() || !individual.ok()) fail(SENDPIPE_NO_MEMORY);
  if (cell) {
    check_cell_names(prhs[4]);
    CellNames names(prhs[4]);
    if (!names.ok()) fail(SENDPIPE_NO_MEMORY);
    check_open(SendPipeOpenNames(slot, host.get(), model.get(), individual.get(), names.get(), names.count()),
               model.get(), individual.get());
    return;
  }
  MexText names(prhs[4]);
  if (!names.ok()) fail(SENDPIPE_NO_MEMORY);
  check_open(SendPipeOpen(slot, host.get(), model.get(), individual.get(), names.get(), (int)mxGetM(prhs[4]),
                          (int)mxGetN(prhs[4])),
             model.get(), individual.get());
}

void open_broadcast(int nrhs, const mxArray *prhs[]) {
  check_open_texts(nrhs, prhs);
  int slot = slot_argument(nrhs, prhs, 4);
  MexText host(prhs[1]), model(prhs[2]), individual(prhs[3]);
  if (!host.ok() || !model.ok() || !individual.ok()) fail(SENDPIPE_NO_MEMORY);
  check_open(SendPipeOpenBroadcast(slot, host.get(), model.get(), individual.get()), model.get(), individual.get());
}

void send_frame(int nrhs, const mxArray *prhs[]) {
  if (nrhs < 3) fail(SENDPIPE_BAD_DATA);
  int slot = slot_argument(nrhs, prhs, 2);
  if (!SendPipeSlotInUse(slot)) fail(SENDPIPE_NOT_OPEN);
  const mxArray *data = prhs[1];
  // The first column is read: it must be there in full.
  if (!mxIsDouble(data) || mxIsSparse(data) || mxGetN(data) < 1) fail(SENDPIPE_BAD_DATA);
  check(SendPipeSendFrame(slot, mxGetPr(data), (int)mxGetM(data)));
}

void send_value(int nrhs, const mxArray *prhs[]) {
  if (nrhs < 3 || !MexHasFirstNumber(prhs[2])) fail(SENDPIPE_BAD_DATA);
  int slot = slot_argument(nrhs, prhs, 1);
  check(SendPipeSendValue(slot, mxGetScalar(prhs[2])));
}

void poll_pipes(int nlhs, mxArray *plhs[]) {
  RemoteRequest request;
  int handed = 0;
  check(SendPipePoll(&request, &handed));
  // The host always has room for the first result.
  int room = nlhs < 1 ? 1 : nlhs;
  plhs[0] = MexScalar(handed ? 1.0 : 0.0);
  if (room > 1) plhs[1] = mxCreateString(handed ? request.name : "");
  if (room > 2) plhs[2] = mxCreateString(handed ? request.argument : "");
}

// t = qon_sendpipe('timeout') reads the time-out; old =
// qon_sendpipe('timeout', seconds) sets it and gives the one it replaces.
void timeout(int nrhs, const mxArray *prhs[], mxArray *plhs[]) {
  double old = SendPipeTimeout();
  if (nrhs > 1) {
    const mxArray *a = prhs[1];
    bool scalar = MexIsRealNumber(a) && !mxIsSparse(a);
    check(scalar ? SendPipeSetTimeout(mxGetScalar(a)) : SENDPIPE_BAD_TIMEOUT);
  }
  plhs[0] = MexScalar(old);
}

// Every action has a name beside its number; the numbers stay what scripts
// have always called. The time-out has a name only.
enum { ACTION_TIMEOUT = -1, ACTION_UNKNOWN = INT_MIN };

struct NamedAction {
  const char *name;
  int action;
};

const NamedAction named_actions[] = {
    {"open", SENDPIPE_OPEN},   {"broadcast", SENDPIPE_OPEN_BROADCAST},
    {"send", SENDPIPE_SEND},   {"value", SENDPIPE_SEND_VALUE},
    {"close", SENDPIPE_CLOSE}, {"request", SENDPIPE_POLL},
    {"isopen", SENDPIPE_QUERY}, {"timeout", ACTION_TIMEOUT},
};

int action_named(const char *name) {
  for (const NamedAction &a : named_actions)
    if (strcmp(name, a.name) == 0) return a.action;
  return ACTION_UNKNOWN;
}

bool is_numbered(int action) {
  for (const NamedAction &a : named_actions)
    if (a.action > 0 && a.action == action) return true;
  return false;
}

// A number names an action once truncated toward zero.
int action_numbered(double value) {
  double t = trunc(value);
  if (!(t >= INT_MIN && t <= INT_MAX)) return ACTION_UNKNOWN;
  return is_numbered((int)t) ? (int)t : ACTION_UNKNOWN;
}

// A text that names no action is refused, naming it and the actions there
// are. Read as a number, it would be taken for the code of its first
// character ('d' is 100, an open).
void unknown_name(const char *name) {
  char message[512];
  int n = snprintf(message, sizeof message, "An unknown action was specified: '%.64s%s'. The actions are",
                   name, strlen(name) > 64 ? "..." : "");
  for (const NamedAction &a : named_actions)
    n += snprintf(message + n, sizeof message - (size_t)n, " '%s',", a.name);
  snprintf(message + n, sizeof message - (size_t)n, " or the numbers 100, 150, 200, 250, 300, 400, 500.");
  fail_with(usage_id, message);
}

// The action of the first argument: a name, or a number truncated toward
// zero. Names are matched exactly, case included.
int action_argument(const mxArray *arg) {
  if (!mxIsChar(arg)) {
    // A cell, a struct or an empty array names no action, and has no
    // number to print.
    if (!MexHasFirstNumber(arg)) fail(SENDPIPE_UNKNOWN_ACTION);
    return action_numbered(mxGetScalar(arg));
  }
  MexText text(arg);
  if (!text.ok()) fail(SENDPIPE_NO_MEMORY);
  int action = action_named(text.get());
  if (action == ACTION_UNKNOWN) unknown_name(text.get());
  return action;
}

}  // namespace

void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  SendPipeSetPrinter(print_to_host);
  MexInterruptWatch();
  if (nrhs < 1) fail(SENDPIPE_NO_ACTION);
  switch (action_argument(prhs[0])) {
    case ACTION_TIMEOUT:
      timeout(nrhs, prhs, plhs);
      break;
    case SENDPIPE_OPEN:
      open_pipe(nrhs, prhs);
      break;
    case SENDPIPE_OPEN_BROADCAST:
      open_broadcast(nrhs, prhs);
      break;
    case SENDPIPE_SEND:
      send_frame(nrhs, prhs);
      break;
    case SENDPIPE_SEND_VALUE:
      send_value(nrhs, prhs);
      break;
    case SENDPIPE_CLOSE:
      SendPipeClose(slot_argument(nrhs, prhs, 1));
      break;
    case SENDPIPE_POLL:
      poll_pipes(nlhs, plhs);
      break;
    case SENDPIPE_QUERY:
      plhs[0] = MexScalar((double)SendPipeQuery(slot_argument(nrhs, prhs, 1)));
      break;
    default:
      mexPrintf("Action %g", mxGetScalar(prhs[0]));
      fail(SENDPIPE_UNKNOWN_ACTION);
  }
}
