#include "server_loop.h"

#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <new>
#include <vector>

namespace {

// A client whose unsent replies pass this is not read from until it reads
// them.
enum { OUTPUT_HIGH = 1 << 20, RECEIVE_CHUNK = 65536 };

double now_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Client {
  int fd;
  std::unique_ptr<ServerSession> session;
  double midSince;    // when its unfinished message began; 0: none
  double stallSince;  // since when its replies wait unread; 0: none
};

class Loop {
 public:
  Loop(int listener, const ServerConfig &config, const LoopOptions &options)
      : listener_(listener), config_(config), options_(options) {}
  void run();

 private:
  void acceptClients(double now);
  bool makeRoom();
  int served() const {
    int n = 0;
    for (const Client &c : clients_) n += c.fd >= 0;
    return n;
  }
  bool serve(Client &c, short events, double now);
  bool flush(Client &c, double now);
  bool timedOut(Client &c, double now);
  void drop(Client &c, const char *why);

  int listener_;
  const ServerConfig &config_;
  const LoopOptions &options_;
  std::vector<Client> clients_;
  int numbered_ = 0;
  double acceptPausedUntil_ = 0;
};

void Loop::drop(Client &c, const char *why) {
  fprintf(stderr, "qon_datalog_server: client %d dropped: %s\n", c.session->number(), why);
  close(c.fd);
  c.fd = -1;
}

// A new client may take the place of the one that has left a message
// unfinished longest: clients that never finish theirs cannot keep the
// others out. Without such a client, the new one is closed.
bool Loop::makeRoom() {
  Client *oldest = NULL;
  for (Client &c : clients_)
    if (c.fd >= 0 && c.midSince && (!oldest || c.midSince < oldest->midSince)) oldest = &c;
  if (!oldest) return false;
  drop(*oldest, "a message left unfinished, for a new client (--max-clients)");
  return true;
}

// Every connection waiting is taken; one past the bound takes the place of
// a client held up, or is closed at once; descriptors running out pause
// accepting briefly rather than spin.
void Loop::acceptClients(double now) {
  for (;;) {
    int fd = accept(listener_, NULL, NULL);
    if (fd < 0) {
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        fprintf(stderr, "qon_datalog_server: cannot take a connection (%s); accepting again in 0.1 s\n",
                strerror(errno));
        acceptPausedUntil_ = now + 0.1;
      }
      return;
    }
    int number = ++numbered_;
    if (served() >= options_.maxClients && !makeRoom()) {
      fprintf(stderr, "qon_datalog_server: client %d refused: %d clients are served at most (--max-clients)\n",
              number, options_.maxClients);
      close(fd);
      continue;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    // Replies are small and go one by one.
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ServerSession *session = new (std::nothrow) ServerSession(config_, number);
    if (!session) {
      close(fd);
      continue;
    }
    try {
      clients_.push_back(Client{fd, std::unique_ptr<ServerSession>(session), 0, 0});
    } catch (const std::exception &) {
      close(fd);
      continue;
    }
    if (config_.verbose) fprintf(stderr, "qon_datalog_server: client %d connected\n", number);
  }
}

bool Loop::flush(Client &c, double now) {
  while (c.session->outputSize() > 0) {
    ssize_t n = send(c.fd, c.session->output(), c.session->outputSize(), MSG_NOSIGNAL);
    if (n > 0) {
      c.session->sent((size_t)n);
      c.stallSince = 0;
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) break;
    return false;
  }
  if (c.session->outputSize() > 0 && c.stallSince == 0) c.stallSince = now;
  return true;
}

// False when the client is gone or dropped.
bool Loop::serve(Client &c, short events, double now) {
  if (events & POLLIN) {
    unsigned char buffer[RECEIVE_CHUNK];
    ssize_t n = recv(c.fd, buffer, sizeof buffer, 0);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
      if (config_.verbose) fprintf(stderr, "qon_datalog_server: client %d gone\n", c.session->number());
      close(c.fd);
      c.fd = -1;
      return false;
    }
    if (n > 0) {
      bool mid = c.session->midMessage();
      bool ok;
      try {
        ok = c.session->receive(buffer, (size_t)n);
      } catch (const std::exception &) {
        drop(c, "no memory for its messages");
        return false;
      }
      if (!ok) {
        drop(c, "a frame longer than 1 MiB");
        return false;
      }
      if (!c.session->midMessage()) c.midSince = 0;
      else if (!mid) c.midSince = now;
    }
  } else if (events & (POLLERR | POLLHUP | POLLNVAL)) {
    close(c.fd);
    c.fd = -1;
    return false;
  }
  if (!flush(c, now)) {
    close(c.fd);
    c.fd = -1;
    return false;
  }
  return true;
}

bool Loop::timedOut(Client &c, double now) {
  if (options_.clientTimeout <= 0) return false;
  char why[128];
  if (c.midSince && now - c.midSince > options_.clientTimeout) {
    snprintf(why, sizeof why, "a message left unfinished for %g s (--client-timeout)", options_.clientTimeout);
    drop(c, why);
    return true;
  }
  if (c.stallSince && now - c.stallSince > options_.clientTimeout) {
    snprintf(why, sizeof why, "its replies left unread for %g s (--client-timeout)", options_.clientTimeout);
    drop(c, why);
    return true;
  }
  return false;
}

void Loop::run() {
  double started = now_seconds();
  while (options_.lifetime <= 0 || now_seconds() - started < options_.lifetime) {
    double now = now_seconds();
    std::vector<pollfd> fds;
    bool listening = now >= acceptPausedUntil_;
    fds.push_back({listening ? listener_ : -1, POLLIN, 0});
    for (const Client &c : clients_) {
      short events = 0;
      if (c.session->outputSize() < OUTPUT_HIGH) events |= POLLIN;
      if (c.session->outputSize() > 0) events |= POLLOUT;
      fds.push_back({c.fd, events, 0});
    }
    int ready = poll(fds.data(), fds.size(), 100);
    now = now_seconds();
    if (ready > 0 && (fds[0].revents & POLLIN)) acceptClients(now);
    size_t polled = fds.size() - 1;
    for (size_t i = 0; i < polled && i < clients_.size(); i++) {
      Client &c = clients_[i];
      // One dropped to make room for a new client is gone already.
      if (c.fd < 0) continue;
      if (ready > 0 && fds[i + 1].revents && !serve(c, fds[i + 1].revents, now)) continue;
      timedOut(c, now);
    }
    // The clients gone or dropped leave nothing behind.
    size_t kept = 0;
    for (size_t i = 0; i < clients_.size(); i++)
      if (clients_[i].fd >= 0) clients_[kept++] = std::move(clients_[i]);
    clients_.resize(kept);
  }
  for (Client &c : clients_) close(c.fd);
}

}  // namespace

void ServeClients(int listener, const ServerConfig &config, const LoopOptions &options) {
  fcntl(listener, F_SETFL, fcntl(listener, F_GETFL) | O_NONBLOCK);
  Loop(listener, config, options).run();
}
