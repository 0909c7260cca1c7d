// The socket's waits on a peer that stays silent: each gives up after the
// time-out (counted from the peer's last progress) or on the host's
// interrupt, takes the connection down, and every later call fails at once.
#include <errno.h>
#include <math.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "datalog_peer.h"
#include "framed_tcp_socket.h"
#include "wait_settings.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

// How a wait is to end: after the time-out, or on an interrupt that comes
// while the time-out is infinite.
struct Ending {
  const char *what;
  double timeout;
  int interruptAfterMs;  // -1: none
  int error;
};

const Ending endings[] = {
    {"time-out", 0.3, -1, ETIMEDOUT},
    {"interrupt", INFINITY, 200, EINTR},
};

// The wait took about as long as it should: not less than the bound (a
// little slack for clock granularity), and far from a hang.
void expectEndedInTime(double took, const Ending &e) {
  double bound = e.interruptAfterMs >= 0 ? e.interruptAfterMs / 1000.0 : e.timeout;
  EXPECT_GE(took, bound - 0.05);
  EXPECT_LT(took, bound + 2.0);
}

// A connection is down and stays down: calls fail at once.
void expectDownForGood(FramedTCPSocket &socket) {
  EXPECT_FALSE(socket.connected());
  int64_t start = PeerWaitNowUs();
  char buffer[8];
  CaptureStderr();
  errno = 0;
  EXPECT_LT(socket.receive(buffer, 8, NULL), 0);
  EXPECT_EQ(errno, ENOTCONN);
  EXPECT_EQ(socket.send("abc", 3, NULL), 0);
  GetCapturedStderr();
  EXPECT_LT(SecondsSince(start), 0.1);
}

TEST(SocketWaits, ReceiveFromASilentPeerGivesUp) {
  // What the peer sends before it falls silent: nothing, a part of the
  // length field, the length field and a part of the payload.
  const struct {
    const char *what;
    Bytes before;
  } stalls[] = {
      {"nothing", Bytes()},
      {"half a length field", Bytes{24, 0}},
      {"part of a payload", cat({le32(24), Bytes(10, 7)})},
  };
  for (const Ending &e : endings) {
    for (const auto &stall : stalls) {
      SCOPED_TRACE(std::string(e.what) + ", after " + stall.what);
      ScopedTimeout timeout(e.timeout);
      ScriptedPeer peer;
      ASSERT_TRUE(peer.listen());
      peer.reply(stall.before);
      peer.readUntilClosed();
      peer.start();
      FramedTCPSocket socket(false);
      HostAddress server = peer.address();
      ASSERT_TRUE(socket.open(0) && socket.connect(&server));
      std::unique_ptr<ScopedInterrupt> interrupt;
      if (e.interruptAfterMs >= 0) interrupt.reset(new ScopedInterrupt(e.interruptAfterMs));

      char buffer[24];
      int64_t start = PeerWaitNowUs();
      CaptureStderr();
      errno = 0;
      int r = socket.receive(buffer, 24, NULL);
      int error = errno;
      std::string report = GetCapturedStderr();
      double took = SecondsSince(start);
      interrupt.reset();
      // A failed length field is passed on; a failed payload shows as a
      // result of the length field's 4 bytes or less.
      EXPECT_LE(r, 4);
      EXPECT_EQ(error, e.error);
      EXPECT_EQ(report, std::string(" cannot receive data : ") + strerror(e.error) + "\n");
      expectEndedInTime(took, e);
      expectDownForGood(socket);
      // The peer reads until it sees the connection end.
      start = PeerWaitNowUs();
      peer.finish();
      EXPECT_LT(SecondsSince(start), 2.0);
    }
  }
}

TEST(SocketWaits, TheBoundIsOnSilenceNotOnTheWholeFrame) {
  // A frame that trickles in for about a second, never silent for as long
  // as the time-out.
  ScopedTimeout timeout(0.4);
  ScriptedPeer peer;
  ASSERT_TRUE(peer.listen());
  Bytes wire = frame(Bytes(24, 9));
  for (size_t i = 0; i < wire.size(); i += 4) {
    peer.reply(Bytes(wire.begin() + i, wire.begin() + i + 4));
    peer.pause(130);
  }
  peer.start();
  FramedTCPSocket socket(false);
  HostAddress server = peer.address();
  ASSERT_TRUE(socket.open(0) && socket.connect(&server));
  char buffer[24];
  int64_t start = PeerWaitNowUs();
  EXPECT_EQ(socket.receive(buffer, 24, NULL), 28);
  EXPECT_GT(SecondsSince(start), 0.6);
  EXPECT_EQ(Bytes(buffer, buffer + 24), Bytes(24, 9));
  EXPECT_TRUE(socket.connected());
  socket.close();
  peer.finish();
}

TEST(SocketWaits, AnInterruptEndsAFrameThatTricklesForEver) {
  // Two bytes every 20 ms for a second: never silent for a slice, let
  // alone the time-out, and far from done when the interrupt comes.
  ScopedTimeout timeout(INFINITY);
  ScriptedPeer peer;
  ASSERT_TRUE(peer.listen());
  Bytes wire = frame(Bytes(96, 3));
  for (size_t i = 0; i < wire.size(); i += 2) {
    peer.reply(Bytes(wire.begin() + i, wire.begin() + i + 2));
    peer.pause(20);
  }
  peer.start();
  FramedTCPSocket socket(false);
  HostAddress server = peer.address();
  ASSERT_TRUE(socket.open(0) && socket.connect(&server));
  ScopedInterrupt interrupt(200);
  std::vector<char> buffer(96);
  int64_t start = PeerWaitNowUs();
  CaptureStderr();
  errno = 0;
  EXPECT_LE(socket.receive(buffer.data(), 96, NULL), 4);
  EXPECT_EQ(errno, EINTR);
  GetCapturedStderr();
  EXPECT_LT(SecondsSince(start), 0.7);
  EXPECT_FALSE(socket.connected());
  peer.finish();
}

TEST(SocketWaits, SendToAPeerThatNeverReadsGivesUp) {
  for (const Ending &e : endings) {
    SCOPED_TRACE(e.what);
    ScopedTimeout timeout(e.timeout);
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    int small = 4096;
    setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    setsockopt(ends[1], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    FramedTCPSocket socket(false);
    socket.attach(ends[0]);
    std::unique_ptr<ScopedInterrupt> interrupt;
    if (e.interruptAfterMs >= 0) interrupt.reset(new ScopedInterrupt(e.interruptAfterMs));

    // Far more than the buffers of both ends hold.
    std::vector<char> payload(4 << 20, 'p');
    int64_t start = PeerWaitNowUs();
    errno = 0;
    int r = socket.send(payload.data(), (int)payload.size(), NULL);
    int error = errno;
    double took = SecondsSince(start);
    interrupt.reset();
    EXPECT_LT(r, 4 + (int)payload.size());
    EXPECT_EQ(error, e.error);
    expectEndedInTime(took, e);
    expectDownForGood(socket);
    // The other end sees the connection end once it reads what came.
    char sink[65536];
    ssize_t n;
    while ((n = recv(ends[1], sink, sizeof sink, 0)) > 0) {
    }
    EXPECT_EQ(n, 0);
    close(ends[1]);
  }
}

// A listener whose queue of connections is full: a connection to it is
// never made, as to a host that does not answer.
struct FullListener {
  int listener = -1;
  int filler = -1;
  HostAddress address = {0, 0};
  FullListener() {
    listener = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in a;
    memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener, (struct sockaddr *)&a, sizeof a);
    // A queue of length 0 holds the filler's connection and no other.
    listen(listener, 0);
    socklen_t size = sizeof a;
    getsockname(listener, (struct sockaddr *)&a, &size);
    address.ip = a.sin_addr.s_addr;
    address.port = ntohs(a.sin_port);
    filler = socket(AF_INET, SOCK_STREAM, 0);
    connect(filler, (struct sockaddr *)&a, sizeof a);
  }
  ~FullListener() {
    close(filler);
    close(listener);
  }
};

TEST(SocketWaits, ConnectionThatIsNeverMadeGivesUp) {
  for (const Ending &e : endings) {
    SCOPED_TRACE(e.what);
    ScopedTimeout timeout(e.timeout);
    FullListener full;
    FramedTCPSocket socket(false);
    ASSERT_TRUE(socket.open(0));
    std::unique_ptr<ScopedInterrupt> interrupt;
    if (e.interruptAfterMs >= 0) interrupt.reset(new ScopedInterrupt(e.interruptAfterMs));
    int64_t start = PeerWaitNowUs();
    errno = 0;
    EXPECT_FALSE(socket.connect(&full.address));
    int error = errno;
    double took = SecondsSince(start);
    interrupt.reset();
    EXPECT_EQ(error, e.error);
    expectEndedInTime(took, e);
    expectDownForGood(socket);
  }
}

TEST(SocketWaits, AcceptWithoutCallerGivesUp) {
  ScopedTimeout timeout(0.3);
  TCPSocket listener(false);
  ASSERT_TRUE(listener.open(0));
  int64_t start = PeerWaitNowUs();
  EXPECT_EQ(listener.accept(NULL), nullptr);
  EXPECT_GE(SecondsSince(start), 0.25);
  EXPECT_LT(SecondsSince(start), 2.3);
}

TEST(SocketWaits, AnInterruptAlreadyPendingEndsTheFirstWait) {
  ScopedTimeout timeout(INFINITY);
  ScriptedPeer peer;
  ASSERT_TRUE(peer.listen());
  peer.reply(frame(text("here")));
  peer.readUntilClosed();
  peer.start();
  FramedTCPSocket socket(false);
  HostAddress server = peer.address();
  ASSERT_TRUE(socket.open(0) && socket.connect(&server));
  usleep(100000);  // the frame has come
  ScopedInterrupt now(0);
  // Bytes that have come are read, interrupt or not...
  char buffer[8];
  EXPECT_EQ(socket.receive(buffer, 8, NULL), 9);
  EXPECT_STREQ(buffer, "here");
  // ...but the next frame, which does not come, is not waited for.
  int64_t start = PeerWaitNowUs();
  CaptureStderr();
  EXPECT_LT(socket.receive(buffer, 8, NULL), 0);
  GetCapturedStderr();
  EXPECT_LT(SecondsSince(start), 0.2);
  EXPECT_FALSE(socket.connected());
  peer.finish();
}

}  // namespace
