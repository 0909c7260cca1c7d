// FIFO queue of remote function requests.
#include "remote_requests.h"

#include <stdlib.h>
#include <string.h>

#include "sendpipe_print.h"

// A queued request: the record, then its name and argument, each cut to
// what a RemoteRequest holds and zero-terminated, in one allocation.
typedef struct QueuedRequest {
  struct QueuedRequest *next;
  size_t size;  // what the allocation costs, as the queue's bound counts it
} QueuedRequest;

static QueuedRequest *head = NULL;
static QueuedRequest *tail = NULL;
static int queued = 0;
static size_t queued_bytes = 0;
static int full_told = 0;

static size_t cut_length(const char *text) {
  return text ? strnlen(text, REMOTE_TEXT_SIZE - 1) : 0;
}

static char *texts_of(QueuedRequest *r) { return (char *)(r + 1); }

static int has_room(size_t size) {
  if (queued_bytes + size <= (size_t)REMOTE_QUEUE_BYTES) return 1;
  if (!full_told)
    SendPipePrint("Remote function request queue full (%d requests): later requests are dropped "
                  "until action 400 takes some.\n",
                  queued);
  full_told = 1;
  return 0;
}

int QueueRemoteRequest(int user_data, const char *name, const char *argument) {
  (void)user_data;
  SendPipePrint("Received   remote function request: %s\n", name);
  size_t name_length = cut_length(name), argument_length = cut_length(argument);
  size_t bytes = sizeof(QueuedRequest) + name_length + argument_length + 2;
  // The allocator's own share: its granule and the header of each block.
  size_t size = (bytes + 15) / 16 * 16 + 16;
  if (!has_room(size)) return -1;
  QueuedRequest *r = (QueuedRequest *)malloc(bytes);
  if (!r) return -1;
  char *texts = texts_of(r);
  if (name_length) memcpy(texts, name, name_length);
  texts[name_length] = '\0';
  if (argument_length) memcpy(texts + name_length + 1, argument, argument_length);
  texts[name_length + 1 + argument_length] = '\0';
  r->next = NULL;
  r->size = size;
  if (tail)
    tail->next = r;
  else
    head = r;
  tail = r;
  queued++;
  queued_bytes += size;
  return 0;
}

int TakeRemoteRequest(RemoteRequest *out) {
  if (!head) return 0;
  QueuedRequest *r = head;
  head = r->next;
  if (!head) tail = NULL;
  queued--;
  queued_bytes -= r->size;
  full_told = 0;
  const char *name = texts_of(r);
  const char *argument = name + strlen(name) + 1;
  strcpy(out->name, name);
  strcpy(out->argument, argument);
  free(r);
  return 1;
}

int RemoteRequestCount(void) { return queued; }

size_t RemoteRequestBytes(void) { return queued_bytes; }

void ClearRemoteRequests(void) {
  RemoteRequest r;
  while (TakeRemoteRequest(&r)) {
  }
}
