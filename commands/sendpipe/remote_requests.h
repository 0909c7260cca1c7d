#pragma once
// The module's one queue of remote function requests, shared by all slots:
// the pipes' request callback appends, action 400 takes the oldest.

enum { REMOTE_TEXT_SIZE = 1024 };

typedef struct RemoteRequest {
  char name[REMOTE_TEXT_SIZE];      // longer texts are cut to 1023 characters
  char argument[REMOTE_TEXT_SIZE];  // may be empty
  struct RemoteRequest *next;
} RemoteRequest;

// The request callback given to every pipe the command opens; prints the
// "Received" line and queues a copy. `user_data` is not used.
int QueueRemoteRequest(int user_data, const char *name, const char *argument);

// Takes the oldest request off the queue into *out: 1, or 0 when empty.
int TakeRemoteRequest(RemoteRequest *out);
int RemoteRequestCount(void);
void ClearRemoteRequests(void);
