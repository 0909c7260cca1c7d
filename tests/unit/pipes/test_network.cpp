// The frame writer and the frame reader over a loopback connection.
#include <gtest/gtest.h>

#include <string.h>
#include <sys/ioctl.h>

#include "scoped_log_capture.h"
#include "loopback_peer.h"
#include "network.h"

namespace {

// Checks the frame writer and reader byte for byte over a real loopback connection, and connecting
// itself. The fixture connects a socket to the peer and gives it a NetBuf, whose ring keeps
// received bytes between reads. Tests of the reader let the peer send raw bytes, wait until the
// socket holds them, then compare the result, the body and often the ring's own fields. A read
// gives the body's byte count, 0 for an empty frame, -2 when nothing can be handed out yet and -1
// on failure.
class Network : public ::testing::Test {
 protected:
  void SetUp() override {
    sock = connectNet("127.0.0.1", peer.port());
    ASSERT_GE(sock, 0);
    ASSERT_TRUE(peer.Accept());
    nb = createNetBuf();
    ASSERT_NE(nb, nullptr);
  }
  void TearDown() override {
    destroyNetBuf(nb);
    NetClose(sock);
  }
  // Reads until something other than "nothing yet" comes; the peer's bytes
  // are already on their way, so this ends at once in practice.
  int Read(void *dest, int capacity) {
    for (int i = 0; i < 100000; i++) {
      int r = ReadNetStream(nb, sock, dest, capacity);
      if (r != -2) return r;
    }
    return -2;
  }
  std::vector<unsigned char> Frame(size_t length, int seed) {
    // The length goes high byte first and counts the body only. Body byte i is i * 7 + seed, cut
    // to 8 bits, so a shifted or mixed-up body shows.
    std::vector<unsigned char> f{(unsigned char)(length >> 8), (unsigned char)length};
    for (size_t i = 0; i < length; i++) f.push_back((unsigned char)(i * 7 + seed));
    return f;
  }
  // Waits until the socket reports `n` bytes ready.
  void AwaitReady(int n) {
    // poll returns at the first byte, so the loop then asks for the count, which leaves the bytes
    // unread. If they do not come it gives up silently, and the test's own checks fail.
    pollfd p{sock, POLLIN, 0};
    poll(&p, 1, 5000);
    for (int i = 0; i < 100000; i++) {
      int ready = 0;
      ioctl(sock, FIONREAD, &ready);
      if (ready >= n) return;
      usleep(100);
    }
  }
  LoopbackPeer peer;
  int sock = -1;
  NetBuf *nb = nullptr;
  unsigned char out[40000];
};

TEST_F(Network, WritesFramesByteForByte) {
  // The text's closing zero is sent too, so one character makes a body of 2. Success is 0 here,
  // while WriteNetStream returns the body's size.
  EXPECT_EQ(WriteNetFormatted(nb, sock, "%c", 127), 0);
  EXPECT_EQ(peer.Receive(4), Bytes({0x00, 0x02, 0x7F, 0x00}));

  std::vector<unsigned char> body(300);
  for (size_t i = 0; i < body.size(); i++) body[i] = (unsigned char)i;
  EXPECT_EQ(WriteNetStream(nb, sock, body.data(), 300), 300);
  std::vector<unsigned char> got = peer.Receive(302);
  ASSERT_EQ(got.size(), 302u);
  // 300 is 0x012C.
  EXPECT_EQ(got[0], 0x01);
  EXPECT_EQ(got[1], 0x2C);
  EXPECT_TRUE(std::equal(body.begin(), body.end(), got.begin() + 2));

  // An empty body still sends its two length bytes.
  EXPECT_EQ(WriteNetStream(nb, sock, nullptr, 0), 0);
  EXPECT_EQ(peer.Receive(2), Bytes({0x00, 0x00}));
}

TEST_F(Network, RefusesATextLongerThanItsBuffer) {
  // The closing zero needs room as well, so NET_TEXT_SIZE characters are one too many and one
  // fewer just fits.
  std::string big(NET_TEXT_SIZE, 'x');
  EXPECT_EQ(WriteNetFormatted(nb, sock, "%s", big.c_str()), -1);
  // Nothing went out: the next frame is the first the peer sees.
  big.resize(NET_TEXT_SIZE - 1);
  EXPECT_EQ(WriteNetFormatted(nb, sock, "%s", big.c_str()), 0);
  std::vector<unsigned char> got = peer.Receive(4);
  EXPECT_EQ(got, Bytes({0x80, 0x00, 'x', 'x'}));
}

TEST_F(Network, NothingArrivedIsNotYet) {
  EXPECT_EQ(ReadNetStream(nb, sock, out, 32767), -2);
}

TEST_F(Network, TwoFramesInOneReceive) {
  std::vector<unsigned char> both = Frame(3, 1);
  std::vector<unsigned char> second = Frame(5, 2);
  both.insert(both.end(), second.begin(), second.end());
  peer.Send(both);
  AwaitReady((int)both.size());
  EXPECT_EQ(Read(out, 32767), 3);
  EXPECT_EQ(out[0], 1);
  // The second body is handed out from the ring alone.
  EXPECT_EQ(nb->count, 7);
  EXPECT_EQ(ReadNetStream(nb, sock, out, 32767), 5);
  EXPECT_EQ(out[4], (unsigned char)(4 * 7 + 2));
  EXPECT_EQ(nb->count, 0);
}

TEST_F(Network, LoneHeaderByteWaitsForTheRest) {
  peer.Send(Bytes({0x00}));
  AwaitReady(1);
  EXPECT_EQ(ReadNetStream(nb, sock, out, 32767), -2);
  // The lone byte stays in the ring, so the 0x02 that follows completes the length.
  EXPECT_EQ(nb->count, 1);
  peer.Send(Bytes({0x02, 'h', 'i'}));
  AwaitReady(3);
  EXPECT_EQ(Read(out, 32767), 2);
  EXPECT_EQ(memcmp(out, "hi", 2), 0);
}

TEST_F(Network, HeaderSplitAcrossTheRingsEnd) {
  // Puts the length's high byte in the ring's last slot and its low byte in slot 0. The body fills
  // slots 1 to 4, so both positions end at 5.
  nb->read_pos = nb->write_pos = NET_RING_SIZE - 1;
  peer.Send(Frame(4, 3));
  AwaitReady(6);
  EXPECT_EQ(Read(out, 32767), 4);
  EXPECT_EQ(out[3], (unsigned char)(3 * 7 + 3));
  EXPECT_EQ(nb->read_pos, 5);
  EXPECT_EQ(nb->write_pos, 5);
}

TEST_F(Network, EmptyFrameThenTheNext) {
  std::vector<unsigned char> both = Frame(0, 0);
  std::vector<unsigned char> next = Frame(1, 9);
  both.insert(both.end(), next.begin(), next.end());
  peer.Send(both);
  AwaitReady(5);
  EXPECT_EQ(ReadNetStream(nb, sock, out, 32767), 0);
  EXPECT_EQ(ReadNetStream(nb, sock, out, 32767), 1);
  EXPECT_EQ(out[0], 9);
}

TEST_F(Network, FrameLongerThanTheCapacityComesInPieces) {
  std::vector<unsigned char> f = Frame(40000, 5);
  peer.Send(f);
  AwaitReady(1);
  ASSERT_EQ(Read(out, 32767), 32767);
  EXPECT_TRUE(std::equal(out, out + 32767, f.begin() + 2));
  // The rest of the body, 40000 - 32767 = 7233 bytes, comes without a new header; frame_left
  // carries the count between reads.
  ASSERT_EQ(Read(out, 32767), 7233);
  EXPECT_TRUE(std::equal(out, out + 7233, f.begin() + 2 + 32767));
  EXPECT_EQ(nb->frame_left, 0);
}

TEST_F(Network, FullRingReadsNothingMore) {
  // Sets up a full ring in the middle of a body with one byte to go. The read must be served from
  // the ring and leave the peer's three bytes in the socket, as there is no room for them.
  nb->count = NET_RING_SIZE;
  nb->frame_left = 1;
  peer.Send(Bytes({0x00, 0x01, 'z'}));
  AwaitReady(3);
  EXPECT_EQ(ReadNetStream(nb, sock, out, 1), 1);
  int ready = 0;
  ioctl(sock, FIONREAD, &ready);
  EXPECT_EQ(ready, 3);
  EXPECT_EQ(nb->count, NET_RING_SIZE - 1);
}

TEST_F(Network, PeerClosingInsideABodyEndsTheRead) {
  LogCapture log;
  // The header promises 16 bytes and only two come before the hangup.
  peer.Send(Bytes({0x00, 0x10, 'a', 'b'}));
  AwaitReady(4);
  peer.Hangup();
  EXPECT_EQ(Read(out, 32767), -1);
  EXPECT_NE(log.text().find("libqonpipes: read returned 0 in wait_read()\n"), std::string::npos);
}

TEST(NetworkConnect, RefusedConnectionGivesMinusOne) {
  int port;
  {
    LoopbackPeer gone;
    // The port was just in use by a listener that is gone at the end of this block, so nothing
    // should answer there.
    port = gone.port();
  }
  EXPECT_EQ(connectNet("127.0.0.1", port), -1);
}

TEST(NetworkConnect, ReachesAPeerByNameAndByAddress) {
  LoopbackPeer peer;
  // No accept is needed, as the listener's backlog completes the connection.
  int s = connectNet("localhost", peer.port());
  EXPECT_GE(s, 0);
  NetClose(s);
  s = connectNet("127.0.0.1", peer.port());
  EXPECT_GE(s, 0);
  NetClose(s);
}

}  // namespace
