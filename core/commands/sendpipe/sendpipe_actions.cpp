// The actions of qon_sendpipe.
#include "sendpipe_actions.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "dataset_pipe.h"
#include "one_word.h"
#include "peer_wait.h"
#include "send_pipe_open.h"
#include "sendpipe_print.h"
#include "sendpipe_slots.h"

static const char *const error_texts[] = {
    "",
    "A desired action is required.",
    "A destination host is required.",
    "A model name is required.",
    "An individual name is required.",
    "A list of variable names is required.",
    "The variable names must differ from each other.",
    "A slot number from 0 to 99 is required.",
    "A send pipe is already open.",
    "Unable to allocate memory.",
    "Unable to allocate dataset.",
    "Unable to open sendpipe.",
    "Incorrect data to send",
    "No sendpipe is open.",
    "Error sending on pipe.",
    "Error polling on pipe.",
    "An unknown action was specified.",
    "The time-out is a positive number of seconds, or Inf to wait for ever.",
    "The host is \"host\" or \"host,N\", N a whole number (the port 2050 + N).",
    "A variable name has at most 127 characters.",
    "The model must be one word.",
    "The individual must be one word.",
};
static_assert(sizeof error_texts / sizeof error_texts[0] == SENDPIPE_RESULT_COUNT,
              "one text per result");

const char *SendPipeErrorText(int code) {
  if (code < 0 || code >= SENDPIPE_RESULT_COUNT) return "";
  return error_texts[code];
}

int SendPipeSlotNumber(double value, int *slot) {
  double t = trunc(value);
  if (!(t >= 0 && t < SENDPIPE_SLOTS)) return SENDPIPE_BAD_SLOT;
  *slot = (int)t;
  return SENDPIPE_OK;
}

// Row i of a column-major character matrix, cut to what a stream name holds.
static void matrix_row(const char *chars, int rows, int columns, int i, char *row) {
  int n = columns < STREAM_NAME_SIZE - 1 ? columns : STREAM_NAME_SIZE - 1;
  for (int j = 0; j < n; j++) row[j] = chars[(size_t)j * (size_t)rows + (size_t)i];
  row[n] = '\0';
}

// Opens the slot's pipe for the names; a failure releases this slot only.
static int open_slot(int slot, const char *host, const char *model, const char *individual,
                     const char *const *names, int count) {
  if (!SendPipeHostIsValid(host)) return SENDPIPE_BAD_HOST;
  // The acceptor would read the header's fields shifted, and record
  // another model and individual than were named.
  if (!SendPipeIsOneWord(model)) return SENDPIPE_BAD_MODEL;
  if (!SendPipeIsOneWord(individual)) return SENDPIPE_BAD_INDIVIDUAL;
  SendPipeSlot *s = &sendpipe_slots[slot];
  s->values = (double *)calloc(count > 0 ? (size_t)count : 1, sizeof(double));
  if (!s->values) return SENDPIPE_NO_MEMORY;
  int r = SendPipeOpenDataset(&s->dataset, host, model, individual, names, count, s->values, QueueRemoteRequest);
  if (r == SEND_PIPE_OPENED) return SENDPIPE_OK;
  ReleaseSlot(slot);
  if (r == SEND_PIPE_OPEN_NO_DATASET) return SENDPIPE_NO_DATASET;
  if (r == SEND_PIPE_OPEN_NO_MEMORY) return SENDPIPE_NO_MEMORY;
  if (r == SEND_PIPE_OPEN_REPEATED_NAME) return SENDPIPE_REPEATED_NAME;
  return SENDPIPE_OPEN_FAILED;
}

int SendPipeOpen(int slot, const char *host, const char *model, const char *individual,
                 const char *names, int rows, int columns) {
  if (SlotInUse(slot)) return SENDPIPE_ALREADY_OPEN;
  // A longer name would be cut, and the acceptor would take it for
  // another.
  if (columns > STREAM_NAME_SIZE - 1) return SENDPIPE_LONG_NAME;
  size_t count = rows > 0 ? (size_t)rows : 0;
  char *texts = (char *)malloc(count * STREAM_NAME_SIZE + 1);
  const char **rows_of = (const char **)malloc((count + 1) * sizeof(char *));
  int r = SENDPIPE_NO_MEMORY;
  if (texts && rows_of) {
    for (int i = 0; i < rows; i++) {
      char *row = texts + (size_t)i * STREAM_NAME_SIZE;
      matrix_row(names, rows, columns, i, row);
      rows_of[i] = row;
    }
    r = open_slot(slot, host, model, individual, rows_of, rows);
  }
  free(rows_of);
  free(texts);
  return r;
}

int SendPipeOpenNames(int slot, const char *host, const char *model, const char *individual,
                      const char *const *names, int count) {
  if (SlotInUse(slot)) return SENDPIPE_ALREADY_OPEN;
  for (int i = 0; i < count; i++)
    if (strlen(names[i]) > STREAM_NAME_SIZE - 1) return SENDPIPE_LONG_NAME;
  return open_slot(slot, host, model, individual, names, count);
}

int SendPipeOpenBroadcast(int slot, const char *host, const char *model, const char *individual) {
  if (SlotInUse(slot)) return SENDPIPE_ALREADY_OPEN;
  static const char *const broadcast[] = {"t_broadcast"};
  return open_slot(slot, host, model, individual, broadcast, 1);
}

int SendPipeSendFrame(int slot, const double *data, int count) {
  SendPipeSlot *s = &sendpipe_slots[slot];
  if (!s->dataset) return SENDPIPE_NOT_OPEN;
  if (!data || count != s->dataset->stream_count) return SENDPIPE_BAD_DATA;
  memcpy(s->values, data, (size_t)count * sizeof(double));
  return DatasetSendFrame(s->dataset) == 0 ? SENDPIPE_OK : SENDPIPE_SEND_FAILED;
}

int SendPipeSendValue(int slot, double value) {
  SendPipeSlot *s = &sendpipe_slots[slot];
  if (!s->dataset) return SENDPIPE_NOT_OPEN;
  if (s->dataset->stream_count != 1) return SENDPIPE_SEND_FAILED;
  s->values[0] = value;
  return DatasetSendValue(s->dataset, DatasetStreamAt(s->dataset, 0)) == 0 ? SENDPIPE_OK
                                                                           : SENDPIPE_SEND_FAILED;
}

void SendPipeClose(int slot) { CloseSlot(slot); }

int SendPipePoll(RemoteRequest *request, int *handed) {
  *handed = 0;
  for (int k = 0; k < SENDPIPE_SLOTS; k++) {
    Dataset *d = sendpipe_slots[k].dataset;
    if (d && DatasetPollPipe(d) != 0) return SENDPIPE_POLL_FAILED;
  }
  if (TakeRemoteRequest(request)) {
    SendPipePrint("Forwarding remote function request: %s\n", request->name);
    *handed = 1;
  }
  return SENDPIPE_OK;
}

double SendPipeTimeout(void) { return PeerWaitTimeout(); }

int SendPipeSetTimeout(double seconds) {
  return PeerWaitSetTimeout(seconds) == 0 ? SENDPIPE_OK : SENDPIPE_BAD_TIMEOUT;
}

int SendPipeQuery(int slot) {
  Dataset *d = sendpipe_slots[slot].dataset;
  return d && DatasetHasPipe(d) ? 1 : 0;
}

int SendPipeSlotInUse(int slot) { return sendpipe_slots[slot].dataset != NULL; }
