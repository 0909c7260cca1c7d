// Recording a pipe's data packets as a dataset file.
#include "acceptor.h"

int WriteRecording(const std::string &, const std::string &, const std::string &,
                   const std::vector<std::string> &, const std::vector<std::vector<float>> &,
                   long) {
  return -1;
}
