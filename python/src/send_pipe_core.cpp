#include "send_pipe_core.h"

#include <string.h>

#include <new>

#include "host_interrupt.h"
#include "send_pipe_open.h"

SendPipeCore::SendPipeCore() : dataset(nullptr), interrupted_loss(false) {}

SendPipeCore::~SendPipeCore() { close(); }

int SendPipeCore::open(const std::string &host, const std::string &model, const std::string &individual,
                       const std::vector<std::string> &names) {
  close();
  std::vector<const char *> texts;
  try {
    values.assign(names.size(), 0.0);
    for (const std::string &name : names) texts.push_back(name.c_str());
  } catch (const std::bad_alloc &) {
    return PIPE_CALL_NO_MEMORY;
  }
  int r = SendPipeOpenDataset(&dataset, host.c_str(), model.c_str(), individual.c_str(), texts.data(),
                              (int)texts.size(), values.data(), QueueRequestOfDrain);
  if (r == SEND_PIPE_OPENED) return PIPE_CALL_OK;
  return r == SEND_PIPE_OPEN_NO_DATASET || r == SEND_PIPE_OPEN_NO_MEMORY ? PIPE_CALL_NO_MEMORY : PIPE_CALL_OPEN_FAILED;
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
