// The framed TCP socket against a scripted peer on loopback.
#include <gtest/gtest.h>
#include <string.h>

#include <chrono>
#include <memory>
#include <thread>

#include "datalog_peer.h"
#include "framed_tcp_socket.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

struct Connected {
  ScriptedPeer peer;
  FramedTCPSocket socket;
  HostAddress server;
  bool ok;
  Connected() : socket(false) {
    ok = peer.listen();
    server = peer.address();
  }
  // Starts the peer's script and connects as the data-log client does.
  bool go() {
    peer.start();
    return ok && socket.open(0) && socket.connect(&server);
  }
};

Bytes range(size_t n, unsigned char first = 1) {
  Bytes b;
  for (size_t i = 0; i < n; i++) b.push_back((unsigned char)(first + i));
  return b;
}

TEST(FramedSocket, SendsLengthThenPayload) {
  Connected c;
  c.peer.expect(14 + 4);
  ASSERT_TRUE(c.go());
  Bytes payload = range(10);
  EXPECT_EQ(c.socket.send((const char *)payload.data(), 10, NULL), 14);
  // An empty frame is its length field alone.
  EXPECT_EQ(c.socket.send("", 0, NULL), 4);
  c.socket.close();
  EXPECT_EQ(c.peer.finish(), cat({frame(payload), le32(0)}));
}

TEST(FramedSocket, ReceivesAtMostTheBufferAndLeavesTheRest) {
  Connected c;
  // A 30-byte frame read into 24 bytes leaves 6 in the stream, which the
  // next receive takes for the start of the next frame: here a frame "hi".
  Bytes thirty = cat({range(24), le32(2), text("hi", false)});
  c.peer.reply(cat({frame(range(10)), frame(range(10, 50)), frame(thirty), frame(Bytes()), frame(text("ok"))}));
  ASSERT_TRUE(c.go());

  char buffer[32];
  memset(buffer, 0x7F, sizeof buffer);
  EXPECT_EQ(c.socket.receive(buffer, 10, NULL), 14);
  EXPECT_EQ(Bytes(buffer, buffer + 10), range(10));

  memset(buffer, 0x7F, sizeof buffer);
  EXPECT_EQ(c.socket.receive(buffer, 24, NULL), 14);
  EXPECT_EQ(Bytes(buffer, buffer + 10), range(10, 50));
  EXPECT_EQ(buffer[10], 0x7F) << "nothing written past the frame";

  EXPECT_EQ(c.socket.receive(buffer, 24, NULL), 28);
  EXPECT_EQ(Bytes(buffer, buffer + 24), range(24));
  EXPECT_EQ(c.socket.receive(buffer, 24, NULL), 6);
  EXPECT_EQ(std::string(buffer, 2), "hi");

  // An empty frame reads as its length field and keeps the connection.
  EXPECT_EQ(c.socket.receive(buffer, 24, NULL), 4);
  EXPECT_EQ(c.socket.receive(buffer, 24, NULL), 7);
  EXPECT_STREQ(buffer, "ok");
}

TEST(FramedSocket, AssemblesAPayloadArrivingInPieces) {
  Connected c;
  Bytes payload = range(200);
  Bytes wire = frame(payload);
  // Pauses between the pieces let the receive start on a part of the
  // length field and wait for the rest of the payload.
  c.peer.reply(Bytes(wire.begin(), wire.begin() + 2));
  c.peer.pause(30);
  c.peer.reply(Bytes(wire.begin() + 2, wire.begin() + 90));
  c.peer.pause(30);
  c.peer.reply(Bytes(wire.begin() + 90, wire.end()));
  ASSERT_TRUE(c.go());
  char buffer[200];
  EXPECT_EQ(c.socket.receive(buffer, 200, NULL), 204);
  EXPECT_EQ(Bytes(buffer, buffer + 200), payload);
}

// Receives read ahead of the frame asked for; what they hold must come out
// in order across payloads larger and smaller than that read, and must
// not outlive the connection it came from.
TEST(FramedSocket, BytesReadAheadKeepTheirOrderAndTheirConnection) {
  Connected c;
  Bytes large = range(9000);
  c.peer.reply(cat({frame(range(10)), frame(large), frame(text("ok")), frame(text("stale"))}));
  ASSERT_TRUE(c.go());
  std::vector<char> buffer(9000);
  EXPECT_EQ(c.socket.receive(buffer.data(), 10, NULL), 14);
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 10), range(10));
  EXPECT_EQ(c.socket.receive(buffer.data(), 9000, NULL), 9004);
  EXPECT_EQ(Bytes(buffer.begin(), buffer.end()), large);
  EXPECT_EQ(c.socket.receive(buffer.data(), 16, NULL), 7);
  EXPECT_STREQ(buffer.data(), "ok");

  ScriptedPeer second;
  ASSERT_TRUE(second.listen());
  second.reply(frame(text("new")));
  second.start();
  HostAddress there = second.address();
  ASSERT_TRUE(c.socket.connect(&there));
  EXPECT_EQ(c.socket.receive(buffer.data(), 16, NULL), 8);
  EXPECT_STREQ(buffer.data(), "new");
  c.socket.close();
  second.finish();
}

TEST(FramedSocket, PeerClosingIsReportedOnceThenReceivesFail) {
  Connected c;
  c.peer.reply(frame(text("x")));
  ASSERT_TRUE(c.go());
  char buffer[8];
  EXPECT_EQ(c.socket.receive(buffer, 8, NULL), 6);
  CaptureStdout();
  EXPECT_EQ(c.socket.receive(buffer, 8, NULL), 0);
  fflush(stdout);
  EXPECT_EQ(GetCapturedStdout(), " connection closed by client\n");
  CaptureStderr();
  EXPECT_LT(c.socket.receive(buffer, 8, NULL), 0);
  EXPECT_EQ(GetCapturedStderr().rfind(" cannot receive data : ", 0), 0u);
}

TEST(FramedSocket, PeerClosingInsideAFrameFailsIt) {
  Connected c;
  c.peer.reply(cat({le32(24), range(10)}));
  ASSERT_TRUE(c.go());
  char buffer[24];
  CaptureStdout();
  EXPECT_LE(c.socket.receive(buffer, 24, NULL), 4);
  GetCapturedStdout();
}

TEST(FramedSocket, CloseEndsTheConnectionAndMayBeRepeated) {
  FramedTCPSocket never(false);
  EXPECT_TRUE(never.close());

  Connected c;
  c.peer.readUntilClosed();
  ASSERT_TRUE(c.go());
  EXPECT_TRUE(c.socket.close());
  EXPECT_TRUE(c.peer.finish().empty()) << "the peer saw the end";
  EXPECT_TRUE(c.socket.close());
}

TEST(FramedSocket, SendToAClosedPeerFailsWithoutSignal) {
  Connected c;
  ASSERT_TRUE(c.go());
  c.peer.finish();  // the peer has closed its end
  // The first sends may still be taken; the peer's reset, which makes the
  // next one fail, can come late on a busy machine.
  int r = 14;
  for (int i = 0; i < 2000 && r > 0; i++) {
    r = c.socket.send("0123456789", 10, NULL);
    if (r > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(r, 0);
}

TEST(FramedSocket, ConnectWhereNothingListens) {
  ScriptedPeer peer;
  ASSERT_TRUE(peer.listen());
  HostAddress server = peer.address();
  peer.stopListening();
  FramedTCPSocket socket(false);
  ASSERT_TRUE(socket.open(0));
  EXPECT_FALSE(socket.connect(&server));
}

TEST(FramedSocket, BindFailureIsReported) {
  ScriptedPeer peer;
  ASSERT_TRUE(peer.listen());
  FramedTCPSocket socket(false);
  CaptureStderr();
  EXPECT_FALSE(socket.open(peer.address().port));
  EXPECT_EQ(GetCapturedStderr().rfind("cannot bind port : ", 0), 0u);
}

TEST(FramedSocket, AcceptedConnectionEndsOnClose) {
  TCPSocket listener(false);
  ASSERT_TRUE(listener.open(0));
  HostAddress server = resolveHost("127.0.0.1");
  server.port = (uint16_t)listener.localPort();
  // accept starts listening only once it is called, so it runs beside the
  // client, which tries again while it is refused.
  HostAddress peer = {0, 0};
  std::unique_ptr<TCPSocket> accepted;
  std::thread acceptor([&] { accepted.reset(listener.accept(&peer)); });
  FramedTCPSocket client(true);
  ASSERT_TRUE(client.open(0));
  bool connected = false;
  for (int i = 0; i < 5000 && !connected; i++) {
    connected = client.connect(&server);
    if (!connected) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  acceptor.join();
  ASSERT_TRUE(connected);
  ASSERT_TRUE(accepted);
  EXPECT_EQ(peer.ip, server.ip);
  EXPECT_NE(peer.port, 0);

  EXPECT_EQ(client.send("abc", 3, NULL), 7);
  char buffer[8];
  EXPECT_EQ(accepted->receive(buffer, 7, NULL), 7);
  EXPECT_EQ(Bytes(buffer, buffer + 7), cat({le32(3), text("abc", false)}));

  accepted->close();
  CaptureStdout();
  EXPECT_EQ(client.receive(buffer, 8, NULL), 0);
  GetCapturedStdout();
}

}  // namespace
