// The floor of a data-log fetch: a request of REQUEST bytes and a reply of
// REPLY bytes over one loopback TCP connection, each side a plain C++ loop
// that sends a whole message in one call and reads until it has all of it.
// The answering side is a child process, as the data-log server is a
// process of its own beside Octave. Prints the mean time per request and reply in microseconds.
//   qon_bench_loopback REQUEST REPLY CALLS
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

bool read_all(int fd, char *p, size_t n) {
  while (n > 0) {
    ssize_t r = recv(fd, p, n, 0);
    if (r <= 0) return false;
    p += r;
    n -= (size_t)r;
  }
  return true;
}

bool write_all(int fd, const char *p, size_t n) {
  while (n > 0) {
    ssize_t r = send(fd, p, n, MSG_NOSIGNAL);
    if (r <= 0) return false;
    p += r;
    n -= (size_t)r;
  }
  return true;
}

void no_delay(int fd) {
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

void answer(int listener, size_t request, size_t reply) {
  int fd = accept(listener, nullptr, nullptr);
  if (fd < 0) return;
  no_delay(fd);
  std::vector<char> in(request), out(reply, 1);
  while (read_all(fd, in.data(), request) && write_all(fd, out.data(), reply)) {
  }
  close(fd);
}

void fail(const char *what) {
  std::perror(what);
  std::exit(1);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: qon_bench_loopback REQUEST REPLY CALLS\n");
    return 2;
  }
  size_t request = std::strtoul(argv[1], nullptr, 10), reply = std::strtoul(argv[2], nullptr, 10);
  long calls = std::atol(argv[3]);
  if (request == 0 || reply == 0 || calls <= 0) return 2;

  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener < 0 || bind(listener, (sockaddr *)&address, sizeof address) != 0 ||
      listen(listener, 1) != 0 || getsockname(listener, (sockaddr *)&address, &length) != 0)
    fail("listen");
  pid_t server = fork();
  if (server < 0) fail("fork");
  if (server == 0) {
    answer(listener, request, reply);
    _exit(0);
  }

  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0 || connect(fd, (sockaddr *)&address, sizeof address) != 0) fail("connect");
  no_delay(fd);
  std::vector<char> out(request, 2), in(reply);
  auto exchange = [&] {
    if (!write_all(fd, out.data(), request) || !read_all(fd, in.data(), reply)) fail("exchange");
  };
  for (long k = 0; k < calls / 10 + 1; k++) exchange();  // warm-up
  auto start = std::chrono::steady_clock::now();
  for (long k = 0; k < calls; k++) exchange();
  std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
  close(fd);
  close(listener);
  waitpid(server, nullptr, 0);
  std::printf("%.3f\n", spent.count() / (double)calls);
  return 0;
}
