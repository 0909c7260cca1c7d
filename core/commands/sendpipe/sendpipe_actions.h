#pragma once
// The actions of qon_sendpipe as plain logic over the slot table and the
// request queue. Each returns SENDPIPE_OK or an error code whose text
// SendPipeErrorText gives; an action that fails leaves no resource behind.

#include "remote_requests.h"

enum SendPipeResult {
  SENDPIPE_OK = 0,
  SENDPIPE_NO_ACTION,
  SENDPIPE_NO_HOST,
  SENDPIPE_NO_MODEL,
  SENDPIPE_NO_INDIVIDUAL,
  SENDPIPE_NO_NAMES,
  SENDPIPE_REPEATED_NAME,
  SENDPIPE_BAD_SLOT,
  SENDPIPE_ALREADY_OPEN,
  SENDPIPE_NO_MEMORY,
  SENDPIPE_NO_DATASET,
  SENDPIPE_OPEN_FAILED,
  SENDPIPE_BAD_DATA,
  SENDPIPE_NOT_OPEN,
  SENDPIPE_SEND_FAILED,
  SENDPIPE_POLL_FAILED,
  SENDPIPE_UNKNOWN_ACTION,
  SENDPIPE_BAD_TIMEOUT,
  SENDPIPE_BAD_HOST,
  SENDPIPE_LONG_NAME,
  SENDPIPE_BAD_MODEL,       // not one word (one_word.h)
  SENDPIPE_BAD_INDIVIDUAL,  // not one word
  SENDPIPE_RESULT_COUNT
};

enum {
  SENDPIPE_OPEN = 100,
  SENDPIPE_OPEN_BROADCAST = 150,
  SENDPIPE_SEND = 200,
  SENDPIPE_SEND_VALUE = 250,
  SENDPIPE_CLOSE = 300,
  SENDPIPE_POLL = 400,
  SENDPIPE_QUERY = 500
};

const char *SendPipeErrorText(int code);

// Slot numbers come from the host as doubles, truncated toward zero.
int SendPipeSlotNumber(double value, int *slot);

// `names` holds `rows` names of `columns` characters each, column by column
// (as a character matrix stores them); blanks that pad a row are kept.
int SendPipeOpen(int slot, const char *host, const char *model, const char *individual,
                 const char *names, int rows, int columns);
// The same with `count` names, each taken as it is.
int SendPipeOpenNames(int slot, const char *host, const char *model, const char *individual,
                      const char *const *names, int count);
int SendPipeOpenBroadcast(int slot, const char *host, const char *model, const char *individual);
// The first `count` elements of `data` become the values; count must match
// the slot's variables.
int SendPipeSendFrame(int slot, const double *data, int count);
int SendPipeSendValue(int slot, double value);
void SendPipeClose(int slot);
// Polls every open slot, then takes the oldest request into *request:
// *handed is 1 when there was one (the "Forwarding" line is printed).
int SendPipePoll(RemoteRequest *request, int *handed);
// The bound of every wait on an acceptor: seconds of silence after which
// a connect, a send or the rest of a message is given up; infinity waits
// for ever. Setting takes a positive number or infinity.
double SendPipeTimeout(void);
int SendPipeSetTimeout(double seconds);
// 1 when the slot has an open pipe.
int SendPipeQuery(int slot);
// 1 when the slot holds a dataset, with or without its pipe.
int SendPipeSlotInUse(int slot);
