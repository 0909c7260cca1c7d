#pragma once
// The five operations of the datalog_client command on the module state,
// callable without a host. Each either completes, possibly having written
// console lines through the state's console, or fails with -1 and an error
// text that ends the call.

#include "datalog_client.h"
#include "rt_array.h"

enum { DATALOG_PORT = 5050, DATALOG_COMMAND_SET = 1, DATALOG_ERROR_SIZE = 512 };

typedef void (*DatalogConsoleFn)(void *user, const char *text);

struct DatalogModule {
  DataLogClient *client;  // owned; none without a connection
  int variableCount;
  DatalogConsoleFn console;  // none writes nothing
  void *consoleUser;
};

// What kind of error ended an operation, so that a host can tell them
// apart without matching the texts.
enum DatalogErrorKind {
  DATALOG_ERROR_USAGE,             // an argument the operation cannot take
  DATALOG_ERROR_HOST_NOT_FOUND,    // the host name does not resolve
  DATALOG_ERROR_NO_VARIABLE_LIST,  // connected, but no variable list came
  DATALOG_ERROR_NOT_CONNECTED,
  DATALOG_ERROR_NO_SELECTION,      // get before any selection was sent
  DATALOG_ERROR_UNKNOWN_VARIABLE,  // no such variable number or name
  DATALOG_ERROR_RECORD_FAILED,     // the selection did not reach the server
  DATALOG_ERROR_MEMORY
};

struct DatalogError {
  char text[DATALOG_ERROR_SIZE];
  int kind;  // a DatalogErrorKind
};

void datalogModuleInit(DatalogModule *module, DatalogConsoleFn console, void *user);
// Ends the connection; the state is as at load.
void datalogModuleRelease(DatalogModule *module);

// Fetches the latest values: one per variable, 0 for those not selected.
// When the server's reply does not come (a lost connection, a wait that
// gave up) or brings no new values, the values are the last stored ones;
// `fresh`, when given, tells which: true only when this call stored a new
// value for every selected variable.
int datalogGet(DatalogModule *module, qonRTArray<double> &values, DatalogError *error, bool *fresh = NULL);
int datalogConnect(DatalogModule *module, const char *host, DatalogError *error);
void datalogDisconnect(DatalogModule *module);
// The variable names in the server's order; they live as long as the
// connection. A variable without a name gives the empty text.
int datalogVariableNames(DatalogModule *module, qonRTArray<const char *> &names, DatalogError *error);
int datalogRecord(DatalogModule *module, double number, double flag, DatalogError *error);
// The same for the variable of that name, found as the dataset reader
// finds one: the first whose name is the same, else the first whose name
// differs in case only. A name that ends in blanks (a padded row of the
// names) that finds none is looked up again without them.
int datalogRecordNamed(DatalogModule *module, const char *name, double flag, DatalogError *error);

// How long an exchange waits on a silent server, in seconds (infinity:
// for ever). Setting it gives the previous value; a number that is not
// positive (or no number) fails with a text that says what is taken.
int datalogSetTimeout(double seconds, double *previous, DatalogError *error);
double datalogTimeout(void);
