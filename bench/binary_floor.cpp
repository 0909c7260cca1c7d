// The floor of a binary read: the big-endian floats after a dataset
// file's header read in blocks, each byte-swapped and widened to a double
// in one pass, on one thread, into a matrix of FRAMES x VARS doubles,
// column after column as Octave holds it. LAYOUT "columns" is a file of
// one variable after another, which the pass writes in order; "rows" a
// file of one frame after another, which the pass transposes a block of
// frames at a time, so that both the block and the columns it writes stay
// in cache. Prints the seconds from opening the file to the last sample
// stored (the best of two reads after a first that warms the allocator),
// the matrix's rows and columns and the sum of its values.
//   qon_bench_binary_floor FILE LAYOUT FRAMES VARS
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

inline double widen(const unsigned char *p) {
  uint32_t bits;
  std::memcpy(&bits, p, 4);
  bits = __builtin_bswap32(bits);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

long header_length(int fd) {
  static const char mark[] = "$END_HEADER\n";
  std::vector<char> head(65536);
  ssize_t n = pread(fd, head.data(), head.size(), 0);
  if (n <= 0) return -1;
  const char *found = (const char *)memmem(head.data(), (size_t)n, mark, sizeof mark - 1);
  return found ? (long)(found - head.data()) + (long)sizeof mark - 1 : -1;
}

bool read_block(int fd, unsigned char *buffer, size_t bytes, off_t at) {
  size_t done = 0;
  while (done < bytes) {
    ssize_t r = pread(fd, buffer + done, bytes - done, at + (off_t)done);
    if (r <= 0) return false;
    done += (size_t)r;
  }
  return true;
}

// One read of the file into a fresh matrix; the seconds it took, or -1.
double read_once(const char *path, bool rows, size_t frames, size_t vars, double **result) {
  auto start = std::chrono::steady_clock::now();
  int fd = open(path, O_RDONLY);
  long offset = fd < 0 ? -1 : header_length(fd);
  if (offset < 0) {
    std::fprintf(stderr, "qon_bench_binary_floor: no header end in %s\n", path);
    return -1;
  }
  size_t total = frames * vars;
  double *out = new double[total];
  // Blocks of 256 KiB for the columns; for the rows, whole frames and so
  // many of them that a block's columns fill about as much.
  size_t block_frames = rows ? (65536 + vars - 1) / vars : 0;
  size_t block = rows ? block_frames * vars : 65536;
  std::vector<unsigned char> buffer(block * 4);
  for (size_t done = 0; done < total;) {
    size_t n = total - done < block ? total - done : block;
    if (!read_block(fd, buffer.data(), n * 4, (off_t)offset + (off_t)(done * 4))) {
      std::fprintf(stderr, "qon_bench_binary_floor: %s is short\n", path);
      return -1;
    }
    if (!rows) {
      for (size_t i = 0; i < n; i++) out[done + i] = widen(&buffer[4 * i]);
    } else {
      size_t f0 = done / vars, nf = n / vars;
      for (size_t v = 0; v < vars; v++) {
        double *column = out + v * frames + f0;
        const unsigned char *in = &buffer[4 * v];
        for (size_t f = 0; f < nf; f++) column[f] = widen(in + 4 * vars * f);
      }
    }
    done += n;
  }
  close(fd);
  std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
  *result = out;
  return spent.count();
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: qon_bench_binary_floor FILE LAYOUT FRAMES VARS\n");
    return 2;
  }
  bool rows = std::strcmp(argv[2], "rows") == 0;
  size_t frames = std::strtoul(argv[3], nullptr, 10), vars = std::strtoul(argv[4], nullptr, 10);
  if (frames == 0 || vars == 0) return 2;
  // The first read warms the allocator, as the host's earlier reads do;
  // the best of the next two is the figure.
  double best = 0, sum = 0;
  for (int run = 0; run < 3; run++) {
    double *out = nullptr;
    double t = read_once(argv[1], rows, frames, vars, &out);
    if (t < 0) return 1;
    if (run == 1 || (run > 1 && t < best)) best = t;
    if (run == 2)
      for (size_t i = 0; i < frames * vars; i++) sum += out[i];
    delete[] out;
  }
  std::printf("%.6f %zu %zu %.17g\n", best, frames, vars, sum);
  return 0;
}
