// Binding of a dataset to its send pipe.
#include <stdlib.h>

#include "dataset_pipe.h"
#include "peer_wait.h"

// A data packet's drain asks the socket for replies only when no read has
// asked it for this long: asking is a system call (about a microsecond, a
// tenth of a whole data packet's call), and an acceptor that reads in
// batches sends nothing between two of them. A sender slower than one
// packet per interval is asked at every packet. A poll of the pipe always
// asks, so that every request that has arrived by then is handed over in
// order.
enum { REPLY_CHECK_US = 250 };

static void free_tables(Dataset *dataset) {
  free(dataset->out_names);
  free(dataset->out_values);
  free(dataset->param_names);
  free(dataset->param_values);
  dataset->out_names = NULL;
  dataset->out_values = NULL;
  dataset->param_names = NULL;
  dataset->param_values = NULL;
}

int DatasetClosePipe(Dataset *dataset) {
  if (dataset->pipe) {
    PipeClose(dataset->pipe);
    netCleanup();
    dataset->pipe = NULL;
  }
  free_tables(dataset);
  return 0;
}

int DatasetHasPipe(const Dataset *dataset) { return dataset->pipe != NULL; }

static int is_param(const DataStream *s) { return s->is_param != 0; }

static int is_output(const DataStream *s, int send_all) {
  return !is_param(s) && (s->is_output == 1 || send_all != 0);
}

static int is_sent(const DataStream *s, int send_all) {
  return is_param(s) || is_output(s, send_all);
}

// The pipe reads every sent value cell with one width, taken from the first
// stream: the sent streams must all be floats or all doubles. Int cells are
// narrower than the doubles they would be read as.
static int storage_is_uniform(const Dataset *dataset, int send_all) {
  int first = dataset->stream_count > 0 ? dataset->streams[0]->value_type : STREAM_VALUE_DOUBLE;
  int want_double = first != STREAM_VALUE_FLOAT;
  for (int i = 0; i < dataset->stream_count; i++) {
    const DataStream *s = dataset->streams[i];
    if (!is_sent(s, send_all)) continue;
    int type = s->value_type;
    if (type == STREAM_VALUE_INT) return 0;
    if ((type == STREAM_VALUE_DOUBLE) != want_double) return 0;
  }
  return 1;
}

static int build_tables(Dataset *dataset, int send_all) {
  int n_out = 0, n_param = 0;
  for (int i = 0; i < dataset->stream_count; i++) {
    const DataStream *s = dataset->streams[i];
    if (is_param(s))
      n_param++;
    else if (is_output(s, send_all))
      n_out++;
  }
  dataset->out_names = (DataStream **)calloc((size_t)n_out + 1, sizeof(DataStream *));
  dataset->out_values = (void **)calloc((size_t)n_out + 1, sizeof(void *));
  dataset->param_names = (DataStream **)calloc((size_t)n_param + 1, sizeof(DataStream *));
  dataset->param_values = (void **)calloc((size_t)n_param + 1, sizeof(void *));
  if (!dataset->out_names || !dataset->out_values || !dataset->param_names ||
      !dataset->param_values)
    return -1;
  int k_out = 0, k_param = 0;
  for (int i = 0; i < dataset->stream_count; i++) {
    DataStream *s = dataset->streams[i];
    if (is_param(s)) {
      dataset->param_names[k_param] = s;
      dataset->param_values[k_param++] = s->value_cell;
    } else if (is_output(s, send_all)) {
      dataset->out_names[k_out] = s;
      dataset->out_values[k_out++] = s->value_cell;
    }
  }
  return 0;
}

// The header takes name texts; the tables hold streams.
static const char **name_texts(DataStream *const *streams) {
  int n = 0;
  while (streams[n]) n++;
  const char **names = (const char **)calloc((size_t)n + 1, sizeof(char *));
  if (!names) return NULL;
  for (int i = 0; i < n; i++) names[i] = streams[i]->name;
  return names;
}

static void send_header(Dataset *dataset) {
  const char **out = name_texts(dataset->out_names);
  const char **params = name_texts(dataset->param_names);
  if (out && params)
    PipeSendHeader(dataset->pipe, dataset->model, dataset->individual, out, dataset->out_values,
                   params, dataset->param_values);
  else
    dataset->pipe->flags |= PIPE_FAILED;
  free(out);
  free(params);
}

int DatasetOpenPipe(Dataset *dataset, const char *hostspec, int send_all, PipeEventFn on_event,
                    PipeRequestFn on_request, int port_offset) {
  if (dataset->pipe) DatasetClosePipe(dataset);
  if (!hostspec || !hostspec[0]) return -1;
  if (!storage_is_uniform(dataset, send_all)) return -1;
  DatasetSetPipeDetach(DatasetClosePipe);
  netStartup();
  Pipe *pipe = PipeConnect(PIPE_DEFAULT_PORT + port_offset, hostspec, NULL, on_event, on_request, 0);
  if (!pipe) {
    netCleanup();
    return -1;
  }
  dataset->pipe = pipe;
  DataStream *first = DatasetStreamAt(dataset, 0);
  if (first && first->value_type == STREAM_VALUE_FLOAT)
    pipe->flags &= ~(unsigned)PIPE_DOUBLE;
  else
    pipe->flags |= PIPE_DOUBLE;
  pipe->packet_type = PIPE_MSG_DATA_FLOAT;
  if (build_tables(dataset, send_all) != 0) {
    DatasetClosePipe(dataset);
    return -1;
  }
  // A header that could not go out whole (the acceptor took nothing within
  // the time-out, the user interrupted, the connection broke) is a failed
  // open: the pipe would be of no use.
  send_header(dataset);
  if (pipe->flags & PIPE_FAILED) {
    DatasetClosePipe(dataset);
    return -1;
  }
  return 0;
}

// Polls until every message that had arrived by the drain's first read is
// handled, or nothing complete is left. What arrives meanwhile waits for
// the next drain, so a peer that floods the pipe cannot hold the call. A
// lost pipe is already released by the poll, so only the tables remain to
// free.
static int drain(Dataset *dataset) {
  int64_t due = -1;
  dataset->pipe->net->query_due = 1;
  for (;;) {
    int r = PipePoll(dataset->pipe);
    if (r == 0) return 0;
    if (r == -1 || r == -4) {
      dataset->pipe = NULL;
      DatasetClosePipe(dataset);
      return -1;
    }
    const NetBuf *net = dataset->pipe->net;
    if (due < 0) due = net->arrived;
    if (net->handed >= due) return 0;
  }
}

// A failed send is reported by the drain's first poll, which takes the
// pipe down.
static int reply_check_due(const Pipe *pipe) {
  if ((pipe->flags & PIPE_FAILED) || pipe->socket < 0 || !pipe->net) return 1;
  int64_t asked = pipe->net->queried_us;
  return asked == 0 || PeerWaitNowUs() - asked >= REPLY_CHECK_US;
}

int DatasetSendFrame(Dataset *dataset) {
  if (!dataset->pipe) return -1;
  PipeSendData(dataset->pipe, dataset->out_values);
  if (!reply_check_due(dataset->pipe)) return 0;
  return drain(dataset);
}

int DatasetPollPipe(Dataset *dataset) {
  if (!dataset->pipe) return -1;
  return drain(dataset);
}

int DatasetSendValue(Dataset *dataset, DataStream *stream) {
  if (!dataset->pipe) return -1;
  double value = StreamGetValue(stream);
  if (PipeSendValue(dataset->pipe, stream->name, value) == -1) {
    PipeClose(dataset->pipe);
    dataset->pipe = NULL;
    free_tables(dataset);
    return -1;
  }
  return 0;
}
