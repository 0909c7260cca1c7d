// The network layer's waits on its peer: connecting, room to send and the
// rest of a frame give up after the time-out of silence, and at once when
// the host asks to interrupt.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <math.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host_interrupt.h"
#include "loopback_peer.h"
#include "network.h"
#include "peer_wait.h"
#include "scoped_log_capture.h"

namespace {

double Seconds(int64_t from_us) { return (PeerWaitNowUs() - from_us) / 1e6; }

// A loopback listener whose backlog is full and which never accepts: a
// connection to it is never completed.
class FullListener {
 public:
  FullListener() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, (sockaddr *)&a, sizeof a);
    listen(listener_, 0);
    socklen_t n = sizeof a;
    getsockname(listener_, (sockaddr *)&a, &n);
    port_ = ntohs(a.sin_port);
    for (int i = 0; i < 16 && !full_; i++) Fill(a);
  }
  ~FullListener() {
    for (int s : fillers_) close(s);
    close(listener_);
  }
  bool full() const { return full_; }
  int port() const { return port_; }

 private:
  void Fill(const sockaddr_in &a) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    fcntl(s, F_SETFL, O_NONBLOCK);
    connect(s, (const sockaddr *)&a, sizeof a);
    pollfd p{s, POLLOUT, 0};
    if (poll(&p, 1, 300) == 1) {
      fillers_.push_back(s);
    } else {
      close(s);
      full_ = true;
    }
  }
  int listener_ = -1;
  int port_ = 0;
  bool full_ = false;
  std::vector<int> fillers_;
};

std::atomic<int64_t> interrupt_at_us{-1};
int InterruptDue() {
  int64_t at = interrupt_at_us.load();
  return at >= 0 && PeerWaitNowUs() >= at;
}

class NetworkWaits : public ::testing::Test {
 protected:
  void TearDown() override {
    HostInterruptInstall(nullptr);
    interrupt_at_us = -1;
    PeerWaitSetTimeout(PEER_WAIT_DEFAULT_SECONDS);
    if (nb) destroyNetBuf(nb);
    NetClose(sock);
  }
  void Connect() {
    sock = connectNet("127.0.0.1", peer.port());
    ASSERT_GE(sock, 0);
    ASSERT_TRUE(peer.Accept());
    nb = createNetBuf();
    ASSERT_NE(nb, nullptr);
  }
  // One wait each: what it waits on is set up first.
  struct Wait {
    const char *name;
    std::function<void(NetworkWaits *)> prepare;
    std::function<int(NetworkWaits *)> call;  // the wait's result
    const char *timed_out_text;
  };
  static std::vector<Wait> Waits() {
    static const std::vector<unsigned char> body(32000, 'f');
    return {
        {"connect", nullptr,
         [](NetworkWaits *t) {
           t->sock = connectNet("127.0.0.1", t->full->port());
           return t->sock;
         },
         "the connection request"},
        {"send",
         [](NetworkWaits *t) {
           t->Connect();
           // Fill the buffers without waiting; the next frame must wait.
           while (NetWriteStreamNow(t->nb, t->sock, body.data(), (int)body.size()) >= 0) {
           }
         },
         [](NetworkWaits *t) { return WriteNetStream(t->nb, t->sock, body.data(), (int)body.size()); },
         "the peer took no bytes"},
        {"rest of a frame",
         [](NetworkWaits *t) {
           t->Connect();
           t->peer.Send(Bytes({0x00, 0x10, 'a', 'b'}));
         },
         [](NetworkWaits *t) {
           unsigned char out[16];
           int r = -2;
           for (int i = 0; i < 100000 && r == -2; i++) r = ReadNetStream(t->nb, t->sock, out, 16);
           return r;
         },
         "the peer sent no bytes"},
    };
  }
  LoopbackPeer peer;
  std::unique_ptr<FullListener> full;
  int sock = -1;
  NetBuf *nb = nullptr;
};

TEST_F(NetworkWaits, EachWaitGivesUpAfterTheTimeOut) {
  full.reset(new FullListener);
  ASSERT_TRUE(full->full());
  for (const Wait &w : Waits()) {
    SCOPED_TRACE(w.name);
    if (w.prepare) w.prepare(this);
    ASSERT_EQ(PeerWaitSetTimeout(0.3), 0);
    LogCapture log;
    int64_t start = PeerWaitNowUs();
    EXPECT_EQ(w.call(this), -1);
    double took = Seconds(start);
    EXPECT_GT(took, 0.25);
    EXPECT_LT(took, 3.0);
    EXPECT_NE(log.text().find(std::string(w.timed_out_text) + " for 0.3 s; the connection is given up.\n"),
              std::string::npos)
        << log.text();
    TearDown();
    sock = -1;
    nb = nullptr;
    peer.Hangup();
  }
}

TEST_F(NetworkWaits, EachWaitEndsWithinASliceOfAnInterrupt) {
  full.reset(new FullListener);
  ASSERT_TRUE(full->full());
  for (const Wait &w : Waits()) {
    SCOPED_TRACE(w.name);
    if (w.prepare) w.prepare(this);
    ASSERT_EQ(PeerWaitSetTimeout(INFINITY), 0);
    HostInterruptInstall(InterruptDue);
    LogCapture log;
    int64_t start = PeerWaitNowUs();
    interrupt_at_us = start + 300000;
    EXPECT_EQ(w.call(this), -1);
    double took = Seconds(start);
    EXPECT_GT(took, 0.25);
    EXPECT_LT(took, 0.3 + 0.25);
    // The user asked for it: nothing to report.
    EXPECT_EQ(log.text().find("given up"), std::string::npos) << log.text();
    TearDown();
    sock = -1;
    nb = nullptr;
    peer.Hangup();
  }
}

TEST_F(NetworkWaits, ABoundIsOnSilenceNotOnTheWholeExchange) {
  Connect();
  // The bound leaves the pieces below five times their spacing, so that a
  // busy machine that runs the peer late still keeps within it.
  PeerWaitSetTimeout(0.5);
  // A frame whose body comes in pieces 0.1 s apart, over a second.
  std::vector<unsigned char> frame{0x00, 10};
  for (int i = 0; i < 10; i++) frame.push_back((unsigned char)('0' + i));
  std::thread sender([&] {
    for (size_t i = 0; i < frame.size(); i++) {
      if (i >= 3) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      peer.Send({frame[i]});
    }
  });
  unsigned char out[10];
  int r = -2;
  for (int i = 0; i < 1000000 && r == -2; i++) r = ReadNetStream(nb, sock, out, 10);
  sender.join();
  ASSERT_EQ(r, 10);
  EXPECT_EQ(std::string((char *)out, 10), "0123456789");

  // The same for room to send: the peer reads a little every 50 ms, so
  // the frames go out over more than the time-out in all.
  std::atomic<bool> done{false};
  std::thread reader([&] {
    while (!done) {
      peer.Receive(64000);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  std::vector<unsigned char> body(32000, 'b');
  int64_t start = PeerWaitNowUs();
  int sent = 0;
  while (sent < 60 && WriteNetStream(nb, sock, body.data(), (int)body.size()) == 32000) sent++;
  double took = Seconds(start);
  done = true;
  reader.join();
  EXPECT_EQ(sent, 60);
  EXPECT_GT(took, 0.5);
}

TEST_F(NetworkWaits, FrameThatHasNotBegunIsNotWaitedFor) {
  Connect();
  PeerWaitSetTimeout(INFINITY);
  peer.Send(Bytes({0x00}));
  unsigned char out[4];
  int64_t start = PeerWaitNowUs();
  for (int i = 0; i < 1000; i++) ASSERT_EQ(ReadNetStream(nb, sock, out, 4), -2);
  EXPECT_LT(Seconds(start), 1.0);
}

}  // namespace
