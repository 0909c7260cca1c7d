// The floors of writing: what plain C++ does with the same float32 matrix
// that the writers are given (MATRIX: FRAMES x VARS little-endian floats,
// one variable after another, as qon_bench_files writes it).
//   qon_bench_write_floor ascii MATRIX OUT FRAMES VARS [THREADS]
//       each float's shortest text (std::to_chars), a row per line, made
//       in one piece per thread at once, the pieces written in order,
//       then fsync; THREADS defaults to the machine's cores
//   qon_bench_write_floor binary MATRIX OUT FRAMES VARS
//       the floats byte-swapped (most significant first), one write, fsync
//   qon_bench_write_floor small MATRIX FOLDER FRAMES VARS COUNT
//       COUNT files one after another, each the matrix as text rows on
//       one thread: open, write, fsync, close
// Each is done twice; the second is timed, from opening the output to the
// end of the last fsync, and printed as "SECONDS ROWS COLUMNS BYTES".
#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Matrix {
  size_t frames, vars;
  std::vector<float> x;  // x[v * frames + f]
  float at(size_t f, size_t v) const { return x[v * frames + f]; }
};

Matrix load(const char *path, size_t frames, size_t vars) {
  Matrix m{frames, vars, std::vector<float>(frames * vars)};
  FILE *in = std::fopen(path, "rb");
  if (!in || std::fread(m.x.data(), sizeof(float), m.x.size(), in) != m.x.size()) {
    std::fprintf(stderr, "qon_bench_write_floor: cannot read %s\n", path);
    std::exit(1);
  }
  std::fclose(in);
  return m;
}

void fail(const char *what) {
  std::perror(what);
  std::exit(1);
}

void write_all(int fd, const char *p, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w <= 0) fail("write");
    p += w;
    n -= (size_t)w;
  }
}

// Rows [first, end) of the first `vars` variables as text.
size_t rows_text(const Matrix &m, size_t first, size_t end, size_t vars, char *out) {
  char *p = out;
  for (size_t f = first; f < end; f++) {
    for (size_t v = 0; v < vars; v++) {
      p = std::to_chars(p, p + 24, m.at(f, v)).ptr;
      *p++ = v + 1 < vars ? ' ' : '\n';
    }
  }
  return (size_t)(p - out);
}

double seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

size_t ascii(const Matrix &m, const char *out, unsigned threads) {
  std::vector<std::vector<char>> pieces(threads);
  std::vector<size_t> made(threads);
  int fd = open(out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) fail(out);
  std::vector<std::thread> crew;
  for (unsigned k = 0; k < threads; k++) {
    crew.emplace_back([&, k] {
      size_t first = m.frames * k / threads, end = m.frames * (k + 1) / threads;
      pieces[k].resize((end - first) * m.vars * 16 + 32);
      made[k] = rows_text(m, first, end, m.vars, pieces[k].data());
    });
  }
  size_t bytes = 0;
  for (unsigned k = 0; k < threads; k++) {
    crew[k].join();
    write_all(fd, pieces[k].data(), made[k]);
    bytes += made[k];
  }
  if (fsync(fd) != 0 || close(fd) != 0) fail("fsync");
  return bytes;
}

size_t binary(const Matrix &m, const char *out) {
  int fd = open(out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) fail(out);
  std::vector<uint32_t> words(m.x.size());
  for (size_t i = 0; i < words.size(); i++) {
    uint32_t w;
    std::memcpy(&w, &m.x[i], 4);
    words[i] = __builtin_bswap32(w);
  }
  write_all(fd, (const char *)words.data(), words.size() * 4);
  if (fsync(fd) != 0 || close(fd) != 0) fail("fsync");
  return words.size() * 4;
}

size_t small(const Matrix &m, const std::string &folder, int count) {
  std::vector<char> text(m.frames * m.vars * 16 + 32);
  size_t bytes = 0;
  for (int k = 0; k < count; k++) {
    std::string path = folder + "/floor" + std::to_string(k) + ".txt";
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) fail(path.c_str());
    size_t n = rows_text(m, 0, m.frames, m.vars, text.data());
    write_all(fd, text.data(), n);
    if (fsync(fd) != 0 || close(fd) != 0) fail("fsync");
    bytes += n;
  }
  return bytes;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: qon_bench_write_floor ascii|binary|small MATRIX OUT FRAMES VARS [THREADS|COUNT]\n");
    return 2;
  }
  std::string mode = argv[1];
  size_t frames = std::strtoul(argv[4], nullptr, 10), vars = std::strtoul(argv[5], nullptr, 10);
  unsigned threads = argc > 6 ? (unsigned)std::atoi(argv[6]) : std::thread::hardware_concurrency();
  if (threads == 0) threads = 1;
  Matrix m = load(argv[2], frames, vars);
  int count = argc > 6 ? std::atoi(argv[6]) : 1000;
  double seconds = 0;
  size_t bytes = 0;
  for (int round = 0; round < 2; round++) {
    auto start = std::chrono::steady_clock::now();
    if (mode == "ascii")
      bytes = ascii(m, argv[3], threads);
    else if (mode == "binary")
      bytes = binary(m, argv[3]);
    else if (mode == "small")
      bytes = small(m, argv[3], count);
    else
      return 2;
    seconds = seconds_since(start);
  }
  std::printf("%.6f %zu %zu %zu\n", seconds, frames, vars, bytes);
  return 0;
}
