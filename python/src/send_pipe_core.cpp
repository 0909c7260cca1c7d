/*
 * Drives one pipe through a dataset whose streams read their values from a table of doubles. open
 * builds both, and sending means filling the table and then calling the dataset. When a dataset
 * call fails on an open pipe, lose records whether an interrupt was pending.
 */
#include "send_pipe_core.h"

#include <string.h>

#include <new>

#include "host_interrupt.h"

SendPipeCore::SendPipeCore() : dataset(nullptr), interrupted_loss(false) {}

SendPipeCore::~SendPipeCore() { close(); }

int SendPipeCore::open(const std::string &host, const std::string &model, const std::string &individual,
                       const std::vector<std::string> &names) {
  close();
  try {
    // The streams are given the addresses of these cells, so the vector must keep its size while
    // the dataset exists; that is why close comes first.
    values.assign(names.size(), 0.0);
  } catch (const std::bad_alloc &) {
    return PIPE_CALL_NO_MEMORY;
  }
  dataset = DatasetCreate(1, 1);
  if (!dataset) return PIPE_CALL_NO_MEMORY;
  for (size_t i = 0; i < names.size(); i++) {
    if (DatasetAddNamedStream(dataset, names[i].c_str(), &values[i], STREAM_VALUE_DOUBLE) != 0) {
      close();
      return PIPE_CALL_NO_MEMORY;
    }
  }
  // The dataset keeps the first stream of a name: repeated names would
  // announce fewer variables than the rows of data hold.
  if ((size_t)dataset->stream_count != names.size()) {
    // The names a, b, a would give 2 streams for 3 cells.
    close();
    return PIPE_CALL_OPEN_FAILED;
  }
  for (int i = 0; i < dataset->stream_count; i++) dataset->streams[i]->is_output = 1;
  DatasetSetModel(dataset, model.c_str());
  DatasetSetIndividual(dataset, individual.c_str());
  if (DatasetOpenPipe(dataset, host.c_str(), 1, nullptr, QueueRequestOfDrain, 0) != 0) {
    close();
    return PIPE_CALL_OPEN_FAILED;
  }
  return PIPE_CALL_OK;
}

int SendPipeCore::sendFrames(const double *rows, size_t frames, size_t *sent) {
  *sent = 0;
  if (!isOpen()) return PIPE_CALL_NOT_OPEN;
  DrainingInto into(&queue);
  size_t n = values.size();
  for (size_t f = 0; f < frames; f++) {
    // Between two packets the stream is in step: a Ctrl-C there leaves the
    // pipe as good as before.
    if (f > 0 && HostInterruptPending()) return PIPE_CALL_INTERRUPTED;
    // With 3 variables, frame 2 is rows[6] to rows[8].
    if (n > 0) memcpy(values.data(), rows + f * n, n * sizeof(double));
    if (DatasetSendFrame(dataset) != 0) return lose(PIPE_CALL_SEND_FAILED);
    (*sent)++;
  }
  return PIPE_CALL_OK;
}

int SendPipeCore::sendValue(double value) {
  if (!isOpen()) return PIPE_CALL_NOT_OPEN;
  if (values.size() != 1) return PIPE_CALL_SEND_FAILED;
  values[0] = value;
  return DatasetSendValue(dataset, DatasetStreamAt(dataset, 0)) == 0 ? PIPE_CALL_OK : lose(PIPE_CALL_SEND_FAILED);
}

int SendPipeCore::poll() {
  if (!isOpen()) return PIPE_CALL_NOT_OPEN;
  DrainingInto into(&queue);
  return DatasetPollPipe(dataset) == 0 ? PIPE_CALL_OK : lose(PIPE_CALL_POLL_FAILED);
}

int SendPipeCore::lose(int result) {
  // Asked before the call returns, since RaisePendingInterrupt clears the thread's flag
  // afterwards.
  interrupted_loss = HostInterruptPending() != 0;
  return result;
}

void SendPipeCore::close() {
  if (!dataset) return;
  DatasetDestroy(dataset, 1);
  // Makes a second close do nothing and isOpen answer false; the table keeps its size, so
  // variableCount still answers.
  dataset = nullptr;
}
