// The send pipe library's action 200 without the host: opens a dataset's
// send pipe to the acceptor on PORT of this machine and sends FRAMES data
// packets of VARS doubles from VALUES (column after column, as Octave
// writes a matrix), each followed by the drain, as qon_sendpipe does.
// Tells the library's own cost apart from what the Octave call adds.
// Prints the mean time per frame in microseconds.
//   qon_bench_send_loop PORT VALUES VARS FRAMES
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "dataset_pipe.h"
#include "pipe.h"

int main(int argc, char **argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: qon_bench_send_loop PORT VALUES VARS FRAMES\n");
    return 2;
  }
  int port = std::atoi(argv[1]);
  int vars = std::atoi(argv[3]);
  long frames = std::atol(argv[4]);
  if (port <= PIPE_DEFAULT_PORT || vars <= 0 || frames <= 0) return 2;
  std::vector<double> x((size_t)vars * (size_t)frames);
  FILE *f = std::fopen(argv[2], "rb");
  if (!f || std::fread(x.data(), sizeof(double), x.size(), f) != x.size()) {
    std::perror(argv[2]);
    return 1;
  }
  std::fclose(f);

  Dataset *dataset = DatasetCreate(1, 1);
  std::vector<double> cells((size_t)vars);
  for (int v = 0; v < vars; v++) {
    char name[16];
    std::snprintf(name, sizeof name, "v%02d", v + 1);
    DatasetAddNamedStream(dataset, name, &cells[(size_t)v], STREAM_VALUE_DOUBLE);
  }
  std::string host = "127.0.0.1," + std::to_string(port - PIPE_DEFAULT_PORT);
  if (DatasetOpenPipe(dataset, host.c_str(), 1, nullptr, nullptr, 0) != 0) {
    std::fprintf(stderr, "qon_bench_send_loop: no acceptor on port %d\n", port);
    return 1;
  }
  auto start = std::chrono::steady_clock::now();
  for (long k = 0; k < frames; k++) {
    for (int v = 0; v < vars; v++) cells[(size_t)v] = x[(size_t)k * (size_t)vars + (size_t)v];
    if (DatasetSendFrame(dataset) != 0) {
      std::fprintf(stderr, "qon_bench_send_loop: the pipe was lost at frame %ld\n", k);
      return 1;
    }
  }
  std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
  DatasetDestroy(dataset, 1);
  std::printf("%.3f\n", spent.count() / (double)frames);
  return 0;
}
