#include "datalog_logic.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "peer_wait.h"
#include "ring_buffer_set.h"
#include "system_error.h"

static const char not_connected[] = "Not connected to a data-log server";
static const char timeout_usage[] = "The time-out is a positive number of seconds, or Inf to wait for ever";

static int fail(DatalogError *error, const char *format, ...) __attribute__((format(printf, 2, 3)));
static int fail(DatalogError *error, const char *format, ...) {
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
  if (!client) return fail(error, not_connected);
  if (!client->buffersOf(DATALOG_COMMAND_SET)) return fail(error, "No selection has been sent; use record first");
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
    return fail(error, "Unable to allocate memory for the values");
  spreadValues(client, floats, values);
  if (fresh) *fresh = whole;
  return 0;
}

int datalogConnect(DatalogModule *module, const char *host, DatalogError *error) {
  if (!host) return fail(error, "Host name must be text");
  HostAddress address = resolveHost(host);
  if (address.isNull()) return fail(error, "Unable to find hostname for %s\n", host);
  address.port = DATALOG_PORT;

  datalogModuleRelease(module);
  module->client = new (std::nothrow) DataLogClient(address);
  if (!module->client) return fail(error, "Unable to allocate memory for the client");
  if (!module->client->connect()) {
    say(module, "Unable to connect\n");
    datalogModuleRelease(module);
    return 0;
  }
  say(module, "Connected\n");
  module->client->clearSelection(DATALOG_COMMAND_SET);
  module->client->sendSetup();
  if (module->client->requestVariables() <= 0) return fail(error, "Unable to receive variable list\n");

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
  if (!module->client) return fail(error, not_connected);
  if (!names.reallocate(module->variableCount)) return fail(error, "Unable to allocate memory for the names");
  qonRTListIterator<DataLogName> *walk = module->client->newNameIterator();
  const DataLogName *record = walk ? walk->first() : NULL;
  for (int i = 0; i < names.size(); i++, record = walk ? walk->next() : NULL)
    names[i] = record && record->name ? record->name : "";
  delete walk;
  return 0;
}

int datalogRecord(DatalogModule *module, double number, double flag, DatalogError *error) {
  DataLogClient *client = module->client;
  if (!client) return fail(error, not_connected);
  int n = client->selection(DATALOG_COMMAND_SET).size();
  // Compared as doubles first: the number is truncated toward zero only once
  // it is known to fit.
  if (!(number >= 1.0 && number < (double)n + 1.0)) return fail(error, "Variable number outside 1 to %d", n);
  int index = (int)number - 1;
  bool on = flag >= 1.0 || flag <= -1.0;
  client->select(DATALOG_COMMAND_SET, index, on);
  // Nothing selected after this call is a selection like any other; only
  // a selection that did not reach the server is an error.
  if (client->sendSelection(DATALOG_COMMAND_SET) < 0) return fail(error, "Error");
  return 0;
}

int datalogSetTimeout(double seconds, double *previous, DatalogError *error) {
  double old = PeerWaitTimeout();
  if (PeerWaitSetTimeout(seconds) != 0) return fail(error, "%s", timeout_usage);
  if (previous) *previous = old;
  return 0;
}

double datalogTimeout(void) { return PeerWaitTimeout(); }
