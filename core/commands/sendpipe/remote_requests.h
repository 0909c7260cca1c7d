#pragma once
// The module's one queue of remote function requests, shared by all slots:
// the pipes' request callback appends, action 400 takes the oldest.

#include <stddef.h>

enum { REMOTE_TEXT_SIZE = 1024 };

// What the queue holds is what arrived, not so many bytes per request: a
// peer that floods requests cannot make a short one cost kilobytes. The
// queue keeps at most this many bytes; requests beyond are dropped until
// action 400 has made room.
enum { REMOTE_QUEUE_BYTES = 64 << 20 };

// One request as action 400 hands it out.
typedef struct RemoteRequest {
  char name[REMOTE_TEXT_SIZE];      // longer texts are cut to 1023 characters
  char argument[REMOTE_TEXT_SIZE];  // may be empty
} RemoteRequest;

// The request callback given to every pipe the command opens; prints the
// "Received" line and queues a copy. `user_data` is not used. 0 when
// queued; -1 when dropped (no memory, or the queue is full: the first
// drop of a full queue prints a line that says so).
int QueueRemoteRequest(int user_data, const char *name, const char *argument);

// Takes the oldest request off the queue into *out: 1, or 0 when empty.
int TakeRemoteRequest(RemoteRequest *out);
int RemoteRequestCount(void);
// The bytes the queued requests take, as the bound counts them.
size_t RemoteRequestBytes(void);
void ClearRemoteRequests(void);
