// The floor of an ASCII read: every number of a file of rows of blank-
// separated numbers parsed with fast_float on all cores into a matrix of
// doubles, frames x variables, column after column as Octave holds it. A
// header that ends with its "$END_HEADER" line is skipped. Nothing is
// checked beyond what the parse needs: no repairs, no messages. Prints the
// seconds from opening the file to the last number stored (the best of two
// reads after a first that warms the allocator), the matrix's rows and
// columns, and the sum of its values (so that the caller can see that the
// numbers are the reader's).
//   qon_bench_ascii_floor FILE
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include <fast_float/fast_float.h>

namespace {

struct Piece {
  const char *begin;
  const char *end;
  long first_row;
  long rows;
};

const char *data_start(const char *p, size_t size) {
  static const char mark[] = "$END_HEADER\n";
  if (size == 0 || *p != '$') return p;
  const char *found = (const char *)memmem(p, std::min(size, (size_t)1 << 20), mark, sizeof mark - 1);
  return found ? found + sizeof mark - 1 : p;
}

// Lines of [begin, end), a last one without its line end included.
long count_lines(const char *begin, const char *end) {
  long n = 0;
  for (const char *p = begin; p < end; p++) {
    p = (const char *)memchr(p, '\n', (size_t)(end - p));
    if (!p) return n + 1;
    n++;
  }
  return n;
}

int count_fields(const char *p, const char *end) {
  int n = 0;
  while (p < end && *p != '\n') {
    while (p < end && *p == ' ') p++;
    if (p >= end || *p == '\n' || *p == '\r') break;
    n++;
    while (p < end && *p > ' ') p++;
  }
  return n;
}

void parse(const Piece &piece, int vars, long frames, double *out) {
  const char *p = piece.begin;
  for (long row = piece.first_row; row < piece.first_row + piece.rows; row++) {
    for (int v = 0; v < vars; v++) {
      while (p < piece.end && *p == ' ') p++;
      float x = 0.0f;
      p = fast_float::from_chars(p, piece.end, x).ptr;
      out[(size_t)v * (size_t)frames + (size_t)row] = x;
    }
    p = (const char *)memchr(p, '\n', (size_t)(piece.end - p));
    p = p ? p + 1 : piece.end;
  }
}

// One read of the file into a fresh matrix; the seconds it took, or -1.
double read_once(const char *path, double **result, long *rows, int *columns) {
  auto start = std::chrono::steady_clock::now();
  int fd = open(path, O_RDONLY);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0 || st.st_size == 0) {
    std::perror(path);
    return -1;
  }
  size_t size = (size_t)st.st_size;
  const char *file = (const char *)mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (file == MAP_FAILED) {
    std::perror("mmap");
    return -1;
  }
  const char *begin = data_start(file, size), *end = file + size;
  int vars = count_fields(begin, end);

  int workers = (int)std::max(1u, std::thread::hardware_concurrency());
  std::vector<Piece> pieces((size_t)workers);
  const char *at = begin;
  for (int k = 0; k < workers; k++) {
    const char *stop = k + 1 == workers ? end : begin + (size_t)(end - begin) * (size_t)(k + 1) / (size_t)workers;
    if (stop < at) stop = at;
    const char *nl = stop < end ? (const char *)memchr(stop, '\n', (size_t)(end - stop)) : nullptr;
    stop = nl ? nl + 1 : end;
    pieces[(size_t)k] = {at, stop, 0, 0};
    at = stop;
  }
  auto run_all = [&](auto work) {
    std::vector<std::thread> threads;
    for (int k = 0; k < workers; k++) threads.emplace_back(work, k);
    for (auto &t : threads) t.join();
  };
  run_all([&](int k) {
    Piece &p = pieces[(size_t)k];
    p.rows = p.begin < p.end ? count_lines(p.begin, p.end) : 0;
  });
  long frames = 0;
  for (Piece &p : pieces) {
    p.first_row = frames;
    frames += p.rows;
  }
  double *out = new double[(size_t)frames * (size_t)vars];
  run_all([&](int k) { parse(pieces[(size_t)k], vars, frames, out); });
  munmap((void *)file, size);
  close(fd);
  std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
  *result = out;
  *rows = frames;
  *columns = vars;
  return spent.count();
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: qon_bench_ascii_floor FILE\n");
    return 2;
  }
  // The first read warms the allocator, as the host's earlier reads do;
  // the best of the next two is the figure.
  double best = 0, sum = 0;
  long frames = 0;
  int vars = 0;
  for (int run = 0; run < 3; run++) {
    double *out = nullptr;
    double t = read_once(argv[1], &out, &frames, &vars);
    if (t < 0) return 1;
    if (run == 1 || (run > 1 && t < best)) best = t;
    if (run == 2)
      for (size_t i = 0; i < (size_t)frames * (size_t)vars; i++) sum += out[i];
    delete[] out;
  }
  std::printf("%.6f %ld %d %.17g\n", best, frames, vars, sum);
  return 0;
}
