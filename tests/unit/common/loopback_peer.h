#pragma once
// A test peer on the loopback interface: listens on an ephemeral port,
// accepts one connection and reads or writes raw bytes on it.
#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

class LoopbackPeer {
 public:
  LoopbackPeer() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    bind(listener_, (sockaddr *)&a, sizeof a);
    listen(listener_, 4);
    socklen_t n = sizeof a;
    getsockname(listener_, (sockaddr *)&a, &n);
    port_ = ntohs(a.sin_port);
  }
  virtual ~LoopbackPeer() {
    Hangup();
    if (listener_ >= 0) close(listener_);
  }
  int port() const { return port_; }
  // "127.0.0.1,N" reaches this peer through the 2050 + N rule.
  std::string hostspec() const { return "127.0.0.1," + std::to_string(port_ - 2050); }
  void StopListening() {
    close(listener_);
    listener_ = -1;
  }
  bool Accept() {
    if (!Readable(listener_)) return false;
    conn_ = accept(listener_, nullptr, nullptr);
    return conn_ >= 0;
  }
  // Whether a sender has connected, without waiting: a connection on the
  // loopback interface is complete before connect returns.
  bool Connected() const {
    pollfd p{listener_, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
  }
  void Send(const std::vector<unsigned char> &bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
      ssize_t r = send(conn_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (r <= 0) return;
      sent += (size_t)r;
    }
  }
  // One frame with the given body.
  void SendFrame(const std::vector<unsigned char> &body) {
    std::vector<unsigned char> f{(unsigned char)(body.size() >> 8), (unsigned char)body.size()};
    f.insert(f.end(), body.begin(), body.end());
    Send(f);
  }
  void SendText(int type, const std::string &text) {
    std::vector<unsigned char> body{(unsigned char)type};
    body.insert(body.end(), text.begin(), text.end());
    body.push_back(0);
    SendFrame(body);
  }
  // Exactly n bytes, or fewer when the connection ends or nothing comes.
  std::vector<unsigned char> Receive(size_t n) {
    std::vector<unsigned char> out;
    unsigned char buf[4096];
    while (out.size() < n && Readable(conn_)) {
      size_t want = n - out.size() < sizeof buf ? n - out.size() : sizeof buf;
      ssize_t r = recv(conn_, buf, want, 0);
      if (r <= 0) break;
      out.insert(out.end(), buf, buf + r);
    }
    return out;
  }
  // Everything until the sender closes.
  std::vector<unsigned char> ReceiveAll() { return Receive((size_t)-1); }
  // How the connection ended, reading and dropping what is still to come:
  // 0 when the sender closed it, the receive error (ECONNRESET for a
  // reset) otherwise, -1 when it had not ended within a few seconds.
  int End() {
    unsigned char buf[65536];
    while (Readable(conn_)) {
      ssize_t r = recv(conn_, buf, sizeof buf, 0);
      if (r == 0) return 0;
      if (r < 0) return errno;
    }
    return -1;
  }
  void Hangup() {
    if (conn_ >= 0) close(conn_);
    conn_ = -1;
  }

 private:
  // Waits at most a few seconds, so that a broken sender fails the test
  // instead of hanging it.
  static bool Readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 5000) > 0;
  }
  int listener_ = -1;
  int conn_ = -1;
  int port_ = 0;
};

inline std::vector<unsigned char> Bytes(std::initializer_list<int> list) {
  std::vector<unsigned char> v;
  for (int b : list) v.push_back((unsigned char)b);
  return v;
}
