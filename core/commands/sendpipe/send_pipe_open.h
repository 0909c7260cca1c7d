#pragma once
// Opening a send pipe, as every host does it: a dataset of one stream per
// name, each taking its value from a cell of the caller's (a double that
// the caller writes before each send), announced to the acceptor with
// every value. Plain logic: the hosts keep the cells and the dataset.

#include "dataset.h"
#include "pipe.h"

enum SendPipeOpenResult {
  SEND_PIPE_OPENED = 0,
  SEND_PIPE_OPEN_NO_DATASET,     // the dataset could not be made
  SEND_PIPE_OPEN_NO_MEMORY,      // a stream could not be made
  SEND_PIPE_OPEN_REPEATED_NAME,  // two names are the same
  SEND_PIPE_OPEN_FAILED          // no connection, or the header did not go out
};

// Whether the host text is "host" or "host,N", N an optional sign and
// digits only: the pipe library reads N as far as it has digits, and
// "host,3x" would reach port 2053.
bool SendPipeHostIsValid(const char *host);

// Stream i is named names[i] (cut to what a stream name holds) and reads
// cells[i]. `host` is "host" or "host,N" for port 2050 + N; the acceptor's
// requests go to on_request. On SEND_PIPE_OPENED *out is the dataset with
// its pipe, the caller's; on any other result there is none.
int SendPipeOpenDataset(Dataset **out, const char *host, const char *model, const char *individual,
                        const char *const *names, int count, double *cells, PipeRequestFn on_request);
