// FIFO queue of remote function requests.
#include "remote_requests.h"

#include <stdlib.h>
#include <string.h>

#include "sendpipe_print.h"

// Both are NULL when the queue is empty; otherwise head is the oldest record and tail the newest.
static RemoteRequest *head = NULL;
static RemoteRequest *tail = NULL;
static int queued = 0;

static void copy_cut(char *field, const char *text) {
  // A text of 1500 bytes gives n = 1023, which leaves field[1023] for the terminator; NULL gives
  // an empty field.
  size_t n = text ? strnlen(text, REMOTE_TEXT_SIZE - 1) : 0;
  memcpy(field, text, n);
  field[n] = '\0';
}

int QueueRemoteRequest(int user_data, const char *name, const char *argument) {
  (void)user_data;
  SendPipePrint("Received   remote function request: %s\n", name);
  RemoteRequest *r = (RemoteRequest *)malloc(sizeof(RemoteRequest));
  if (!r) return -1;
  copy_cut(r->name, name);
  copy_cut(r->argument, argument);
  r->next = NULL;
  if (tail)
    tail->next = r;
  else
    head = r;
  tail = r;
  queued++;
  return 0;
}

int TakeRemoteRequest(RemoteRequest *out) {
  if (!head) return 0;
  RemoteRequest *r = head;
  head = r->next;
  // Otherwise the next append would write through a pointer to the freed record.
  if (!head) tail = NULL;
  queued--;
  *out = *r;
  // The copied link may point at a record the queue still owns.
  out->next = NULL;
  free(r);
  return 1;
}

int RemoteRequestCount(void) { return queued; }

void ClearRemoteRequests(void) {
  RemoteRequest r;
  while (TakeRemoteRequest(&r)) {
  }
}
