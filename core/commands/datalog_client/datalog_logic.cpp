#include "datalog_logic.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "peer_wait.h"
#include "ring_buffer_set.h"
#include "system_error.h"

static const char not_connected[] = "Not connected to a data-log server";
static const char timeout_usage[] = "The time-out is a positive number of seconds, or Inf to wait for ever";

static int fail(DatalogError *error, int kind, const char *format, ...) __attribute__((format(printf, 3, 4)));
static int fail(DatalogError *error, int kind, const char *format, ...) {
  error->kind = kind;
  va_list args;
  va_start(args, format);
  vsnprintf(error->text, sizeof error->text, format, args);
  va_end(args);
  return -1;
}

static void say(DatalogModule *module, const char *format, ...) __attribute__((format(printf, 2, 3)));
static void say(DatalogModule *module, const char *format, ...) {
  if (!module->console) return;
  char text[DATALOG_ERROR_SIZE];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  module->console(module->consoleUser, text);
}

void datalogModuleInit(DatalogModule *module, DatalogConsoleFn console, void *user) {
  module->client = NULL;
  module->variableCount = 0;
  module->console = console;
  module->consoleUser = user;
}

void datalogModuleRelease(DatalogModule *module) {
  delete module->client;
  module->client = NULL;
  module->variableCount = 0;
}

static bool knownType(int type) { return type == RING_TYPE_FLOAT || type == RING_TYPE_INT || type == RING_TYPE_DOUBLE; }

// Spreads the collected floats over the variables: each selected variable
// of known type takes the next one; the others read 0. A variable of
// unknown type has no ring buffer, so it takes no value either, and no
// value is read past the collected ones.
static void spreadValues(DataLogClient *client, const qonRTArray<float> &floats, qonRTArray<double> &values) {
  const qonRTArray<unsigned char> &selected = client->selection(DATALOG_COMMAND_SET);
  qonRTListIterator<DataLogName> *names = client->newNameIterator();
  const DataLogName *record = names ? names->first() : NULL;
  int k = 0;
  for (int j = 0; j < values.size(); j++, record = names ? names->next() : NULL) {
    values[j] = 0.0;
    if (!selected[j] || (record && !knownType(record->type))) continue;
    if (k < floats.size()) values[j] = (double)floats[k];
    k++;
  }
  delete names;
}

int datalogGet(DatalogModule *module, qonRTArray<double> &values, DatalogError *error, bool *fresh) {
  if (fresh) *fresh = false;
  DataLogClient *client = module->client;
  if (!client) return fail(error, DATALOG_ERROR_NOT_CONNECTED, not_connected);
  if (!client->buffersOf(DATALOG_COMMAND_SET))
    return fail(error, DATALOG_ERROR_NO_SELECTION, "No selection has been sent; use record first");
  // A request that did not go out has no reply to wait for; its reason is
  // the diagnostic.
  bool whole = false;
  if (client->requestData(DATALOG_COMMAND_SET) > 0)
    client->receiveData(DATALOG_COMMAND_SET, NULL, &whole);
  else
    reportSystemError("broken");

  RingBufferSet *set = client->buffersOf(DATALOG_COMMAND_SET);
  qonRTArray<float> floats(set->bufferCount());
  if (floats.size() > 0) set->collectFloats(floats.elements(), 0);
  if (!values.reallocate(client->selection(DATALOG_COMMAND_SET).size()))
    return fail(error, DATALOG_ERROR_MEMORY, "Unable to allocate memory for the values");
  spreadValues(client, floats, values);
  if (fresh) *fresh = whole;
  return 0;
}

int datalogConnect(DatalogModule *module, const char *host, DatalogError *error) {
  if (!host) return fail(error, DATALOG_ERROR_USAGE, "Host name must be text");
  HostAddress address = resolveHost(host);
  if (address.isNull()) return fail(error, DATALOG_ERROR_HOST_NOT_FOUND, "Unable to find hostname for %s\n", host);
  address.port = DATALOG_PORT;

  datalogModuleRelease(module);
  module->client = new (std::nothrow) DataLogClient(address);
  if (!module->client) return fail(error, DATALOG_ERROR_MEMORY, "Unable to allocate memory for the client");
  if (!module->client->connect()) {
    say(module, "Unable to connect\n");
    datalogModuleRelease(module);
    return 0;
  }
  say(module, "Connected\n");
  module->client->clearSelection(DATALOG_COMMAND_SET);
  module->client->sendSetup();
  if (module->client->requestVariables() <= 0)
    return fail(error, DATALOG_ERROR_NO_VARIABLE_LIST, "Unable to receive variable list\n");

  int count = 0;
  qonRTListIterator<DataLogName> *names = module->client->newNameIterator();
  if (names) {
    for (DataLogName *record = names->first(); record; record = names->next()) count++;
    delete names;
  }
  module->variableCount = count;
  say(module, "%i variables logged...\n", count);
  return 0;
}

void datalogDisconnect(DatalogModule *module) { datalogModuleRelease(module); }

int datalogVariableNames(DatalogModule *module, qonRTArray<const char *> &names, DatalogError *error) {
  if (!module->client) return fail(error, DATALOG_ERROR_NOT_CONNECTED, not_connected);
  if (!names.reallocate(module->variableCount))
    return fail(error, DATALOG_ERROR_MEMORY, "Unable to allocate memory for the names");
  qonRTListIterator<DataLogName> *walk = module->client->newNameIterator();
  const DataLogName *record = walk ? walk->first() : NULL;
  for (int i = 0; i < names.size(); i++, record = walk ? walk->next() : NULL)
    names[i] = record && record->name ? record->name : "";
  delete walk;
  return 0;
}

// Selects or deselects the variable at `index` (from 0) and sends the
// whole selection.
static int record_index(DataLogClient *client, int index, double flag, DatalogError *error) {
  bool on = flag >= 1.0 || flag <= -1.0;
  client->select(DATALOG_COMMAND_SET, index, on);
  // Nothing selected after this call is a selection like any other; only
  // a selection that did not reach the server is an error.
  if (client->sendSelection(DATALOG_COMMAND_SET) < 0) return fail(error, DATALOG_ERROR_RECORD_FAILED, "Error");
  return 0;
}

int datalogRecord(DatalogModule *module, double number, double flag, DatalogError *error) {
  DataLogClient *client = module->client;
  if (!client) return fail(error, DATALOG_ERROR_NOT_CONNECTED, not_connected);
  int n = client->selection(DATALOG_COMMAND_SET).size();
  // Compared as doubles first: the number is truncated toward zero only once
  // it is known to fit.
  if (!(number >= 1.0 && number < (double)n + 1.0))
    return fail(error, DATALOG_ERROR_UNKNOWN_VARIABLE, "Variable number outside 1 to %d", n);
  return record_index(client, (int)number - 1, flag, error);
}

static char upper(char c) { return c >= 'a' && c <= 'z' ? (char)(c - 32) : c; }

// Whether `name` is the first `length` bytes of `text`, in case only
// (letters a to z, as UpperCopy) when `any_case`.
static bool names_match(const char *name, const char *text, size_t length, bool any_case) {
  if (strlen(name) != length) return false;
  for (size_t i = 0; i < length; i++)
    if (any_case ? upper(name[i]) != upper(text[i]) : name[i] != text[i]) return false;
  return true;
}

// The position of the first variable matched, or -1. A variable the
// server sent without a name is named "", as get_vars gives it.
static int find_variable(DataLogClient *client, const char *text, size_t length, bool any_case) {
  qonRTListIterator<DataLogName> *names = client->newNameIterator();
  if (!names) return -1;
  int found = -1, i = 0;
  for (const DataLogName *record = names->first(); record && found < 0; record = names->next(), i++)
    if (names_match(record->name ? record->name : "", text, length, any_case)) found = i;
  delete names;
  return found;
}

static int variable_named(DataLogClient *client, const char *name) {
  size_t length = strlen(name), unpadded = length;
  while (unpadded > 0 && name[unpadded - 1] == ' ') unpadded--;
  int found = find_variable(client, name, length, false);
  if (found < 0) found = find_variable(client, name, length, true);
  if (found < 0 && unpadded < length) found = find_variable(client, name, unpadded, false);
  if (found < 0 && unpadded < length) found = find_variable(client, name, unpadded, true);
  return found;
}

int datalogRecordNamed(DatalogModule *module, const char *name, double flag, DatalogError *error) {
  DataLogClient *client = module->client;
  if (!client) return fail(error, DATALOG_ERROR_NOT_CONNECTED, not_connected);
  int index = variable_named(client, name);
  // The selection has one byte per variable of the list.
  if (index < 0 || index >= client->selection(DATALOG_COMMAND_SET).size())
    return fail(error, DATALOG_ERROR_UNKNOWN_VARIABLE, "The server logs no variable named '%.400s'", name);
  return record_index(client, index, flag, error);
}

int datalogSetTimeout(double seconds, double *previous, DatalogError *error) {
  double old = PeerWaitTimeout();
  if (PeerWaitSetTimeout(seconds) != 0) return fail(error, DATALOG_ERROR_USAGE, "%s", timeout_usage);
  if (previous) *previous = old;
  return 0;
}

double datalogTimeout(void) { return PeerWaitTimeout(); }
