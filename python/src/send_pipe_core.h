#pragma once
// One send pipe for Python: a dataset whose streams take their values from
// the pipe's own table of doubles, opened as qon_sendpipe opens one
// (send_pipe_open.h), with the queue of the remote function requests its
// acceptor sent. Plain logic, called without the GIL; any number of them
// may be open.

#include <stddef.h>

#include <string>
#include <vector>

#include "dataset_pipe.h"
#include "request_queue.h"

enum SendPipeCallResult {
  PIPE_CALL_OK = 0,
  PIPE_CALL_OPEN_FAILED,
  PIPE_CALL_SEND_FAILED,
  PIPE_CALL_POLL_FAILED,
  PIPE_CALL_NOT_OPEN,      // closed, or lost at an earlier call
  PIPE_CALL_NO_MEMORY,
  PIPE_CALL_INTERRUPTED    // the host asked to stop between frames
};

class SendPipeCore {
 public:
  SendPipeCore();
  virtual ~SendPipeCore();

  // Announces the variables, all 0, to the acceptor at `host` ("host" or
  // "host,N" for port 2050 + N). The names differ from each other and fit
  // a stream name; the caller has seen to that.
  int open(const std::string &host, const std::string &model, const std::string &individual,
           const std::vector<std::string> &names);
  // `frames` data packets, one per row of `values` (frames × variables,
  // row by row); every reply that has arrived is handled after each.
  // *sent counts the packets that went out.
  int sendFrames(const double *values, size_t frames, size_t *sent);
  // The one variable's value as a named value.
  int sendValue(double value);
  // Handles what the acceptor has sent; requests go to the queue.
  int poll();
  // Sends the close message; the queue stays.
  void close();

  bool isOpen() const { return dataset && DatasetHasPipe(dataset); }
  // Whether the pipe was lost in a wait that the host interrupted.
  bool lostToInterrupt() const { return interrupted_loss; }
  size_t variableCount() const { return values.size(); }
  RequestQueue &requests() { return queue; }

 private:
  SendPipeCore(const SendPipeCore &) = delete;
  SendPipeCore &operator=(const SendPipeCore &) = delete;

  // A call that lost the pipe: notes whether an interrupt was the cause.
  int lose(int result);

  Dataset *dataset;            // owned; none before open and after close
  bool interrupted_loss;
  std::vector<double> values;  // the value cells of the streams, fixed at open
  RequestQueue queue;
};
