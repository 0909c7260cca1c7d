// The floor of a send: the frames that qon_sendpipe action 200 sends, from
// a plain C++ loop over one loopback TCP connection with the pipe's socket
// options, one send per frame and nothing read back. The frames' values
// come from VALUES, FRAMES columns of VARS doubles (column after column,
// as Octave writes a matrix), so that the acceptor's recording can be
// checked against them. Prints the mean time per data frame in
// microseconds; the header before and the close message after are not
// timed.
//   qon_bench_send_floor PORT VALUES VARS FRAMES
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void fail(const char *what) {
  std::perror(what);
  std::exit(1);
}

void send_all(int fd, const unsigned char *p, size_t n) {
  while (n > 0) {
    ssize_t r = send(fd, p, n, MSG_NOSIGNAL);
    if (r <= 0) fail("send");
    p += r;
    n -= (size_t)r;
  }
}

// A text message keeps its terminating zero inside the frame.
void send_text(int fd, int type, const std::string &text) {
  size_t body = 1 + text.size() + 1;
  std::vector<unsigned char> frame{(unsigned char)(body >> 8), (unsigned char)body, (unsigned char)type};
  frame.insert(frame.end(), text.begin(), text.end());
  frame.push_back(0);
  send_all(fd, frame.data(), frame.size());
}

// Length, the type byte and three zero bytes, then big-endian floats.
void build_data(unsigned char *frame, const double *values, int vars) {
  size_t body = 4 + 4 * (size_t)vars;
  frame[0] = (unsigned char)(body >> 8);
  frame[1] = (unsigned char)body;
  frame[2] = 11;
  frame[3] = frame[4] = frame[5] = 0;
  for (int v = 0; v < vars; v++) {
    float f = (float)values[v];
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    bits = htonl(bits);
    std::memcpy(frame + 6 + 4 * v, &bits, 4);
  }
}

std::vector<double> read_values(const char *path, size_t count) {
  std::vector<double> x(count);
  FILE *f = std::fopen(path, "rb");
  if (!f || std::fread(x.data(), sizeof(double), count, f) != count) fail(path);
  std::fclose(f);
  return x;
}

int connect_to(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) fail("socket");
  int one = 1, buffer = 262144;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons((uint16_t)port);
  if (connect(fd, (sockaddr *)&address, sizeof address) != 0) fail("connect");
  return fd;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: qon_bench_send_floor PORT VALUES VARS FRAMES\n");
    return 2;
  }
  int port = std::atoi(argv[1]);
  int vars = std::atoi(argv[3]);
  long frames = std::atol(argv[4]);
  if (port <= 0 || vars <= 0 || vars > 8000 || frames <= 0) return 2;
  std::vector<double> x = read_values(argv[2], (size_t)vars * (size_t)frames);

  int fd = connect_to(port);
  send_text(fd, 1, "bench floor " + std::to_string(vars) + " 0");
  for (int v = 0; v < vars; v++) {
    char name[16];
    std::snprintf(name, sizeof name, "v%02d 0", v + 1);
    send_text(fd, 3, name);
  }
  send_text(fd, 2, "");

  std::vector<unsigned char> frame(6 + 4 * (size_t)vars);
  auto start = std::chrono::steady_clock::now();
  for (long k = 0; k < frames; k++) {
    build_data(frame.data(), &x[(size_t)k * (size_t)vars], vars);
    send_all(fd, frame.data(), frame.size());
  }
  std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
  send_text(fd, 127, "");
  close(fd);
  std::printf("%.3f\n", spent.count() / (double)frames);
  return 0;
}
