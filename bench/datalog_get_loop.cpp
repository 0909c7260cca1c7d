// The data-log client library's fetch without the host: connects to a
// data-log server at HOST, selects the first VARS variables and times
// CALLS fetches of them. Tells the client's and server's own cost apart
// from what the Octave call adds. Prints the mean time per fetch in
// microseconds.
//   qon_bench_datalog_get HOST VARS CALLS
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "datalog_logic.h"

int main(int argc, char **argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: qon_bench_datalog_get HOST VARS CALLS\n");
    return 2;
  }
  int vars = std::atoi(argv[2]);
  long calls = std::atol(argv[3]);
  DatalogModule module;
  datalogModuleInit(&module, nullptr, nullptr);
  DatalogError error;
  if (datalogConnect(&module, argv[1], &error) != 0 || !module.client) {
    std::fprintf(stderr, "qon_bench_datalog_get: cannot connect to %s\n", argv[1]);
    return 1;
  }
  for (int k = 1; k <= vars; k++)
    if (datalogRecord(&module, k, 1, &error) != 0) {
      std::fprintf(stderr, "qon_bench_datalog_get: %s\n", error.text);
      return 1;
    }
  qonRTArray<double> values;
  auto fetch = [&] {
    if (datalogGet(&module, values, &error) != 0) {
      std::fprintf(stderr, "qon_bench_datalog_get: %s\n", error.text);
      std::exit(1);
    }
  };
  for (long k = 0; k < calls / 10 + 1; k++) fetch();  // warm-up
  auto start = std::chrono::steady_clock::now();
  for (long k = 0; k < calls; k++) fetch();
  std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
  datalogModuleRelease(&module);
  std::printf("%.3f\n", spent.count() / (double)calls);
  return 0;
}
