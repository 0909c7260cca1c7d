// A dataset's send pipe: what its header and packets announce, draining,
// losing the pipe and closing it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "dataset_pipe.h"
#include "loopback_peer.h"
#include "peer_wait.h"

namespace {

// Drives a dataset's send pipe against a loopback peer in the same process, comparing the raw
// bytes that go out and the requests that come in with exact expectations. A typical test adds
// streams, opens the pipe and lets the peer accept. The header goes out during the open, so
// streams and their marks have to be set before it. Messages from the peer are taken in by polls
// and by data packets, which report requests through OnRequest; it appends them to this shared
// list, which SetUp empties so that order and count can be checked.
std::vector<std::pair<std::string, std::string>> requests;
int OnRequest(int, const char *name, const char *argument) {
  requests.push_back({name, argument});
  return 0;
}

// Builds a frame as it looks on the wire: two length bytes, a type byte, the text and a closing
// zero. The length counts the type and the zero, so "a 1" gives 3 + 2 = 5 and the whole frame
// takes 7 bytes. The high length byte is fixed at 0, which limits the text to 253 characters.
std::vector<unsigned char> TextFrame(int type, const std::string &text) {
  std::vector<unsigned char> f{0, (unsigned char)(text.size() + 2), (unsigned char)type};
  for (char c : text) f.push_back((unsigned char)c);
  f.push_back(0);
  return f;
}

std::vector<unsigned char> Concat(std::initializer_list<std::vector<unsigned char>> parts) {
  std::vector<unsigned char> all;
  for (const auto &p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

class DatasetPipe : public ::testing::Test {
 protected:
  void SetUp() override { requests.clear(); }
  void TearDown() override {
    // A test that destroys the dataset itself must set the pointer to null, or it would be
    // destroyed twice.
    if (dataset) DatasetDestroy(dataset, 1);
  }
  void Open(int send_all = 1) {
    // The kernel completes a loopback connection from the listener's backlog, so one thread can
    // open first and accept afterwards. A failed assertion here returns from Open only; the
    // calling test goes on.
    ASSERT_EQ(DatasetOpenPipe(dataset, peer.hostspec().c_str(), send_all, nullptr, OnRequest, 0), 0);
    ASSERT_TRUE(peer.Accept());
  }
  LoopbackPeer peer;
  Dataset *dataset = DatasetCreate(1, 1);
};

TEST_F(DatasetPipe, ParametersGoInTheHeaderOutputsInEveryPacket) {
  double cells[3] = {1.5, 3, -2};
  DatasetAddNamedStream(dataset, "a", &cells[0], STREAM_VALUE_DOUBLE);
  DatasetAddNamedStream(dataset, "p", &cells[1], STREAM_VALUE_DOUBLE);
  DatasetAddNamedStream(dataset, "b", &cells[2], STREAM_VALUE_DOUBLE);
  DatasetFindStream(dataset, "p")->is_param = 1;
  DatasetSetModel(dataset, "M1");
  DatasetSetIndividual(dataset, "I7");
  Open();
  // The first frame names the model and the individual, then counts two outputs and one parameter.
  // The outputs keep the order they were added in, and p follows them although it was added
  // between a and b.
  std::vector<unsigned char> header =
      Concat({TextFrame(1, "M1 I7 2 1"), TextFrame(3, "a 1.5"), TextFrame(3, "b -2"),
              TextFrame(5, "p 3"), TextFrame(2, "")});
  EXPECT_EQ(peer.Receive(header.size()), header);

  cells[0] = 1.0;
  cells[2] = -2.5;
  EXPECT_EQ(DatasetSendFrame(dataset), 0);
  // Length 12 is the type byte 11, three zero bytes and two 4-byte floats, high byte first: the
  // double 1.0 goes as 3F800000 and -2.5 as C0200000. The parameter p takes no room in the packet.
  EXPECT_EQ(peer.Receive(14), Bytes({0x00, 0x0C, 0x0B, 0x00, 0x00, 0x00, 0x3F, 0x80, 0x00, 0x00,
                                     0xC0, 0x20, 0x00, 0x00}));
  // A single value goes as text in a type 5 frame, the same form as a parameter in the header,
  // even though a is an output.
  EXPECT_EQ(DatasetSendValue(dataset, DatasetFindStream(dataset, "a")), 0);
  EXPECT_EQ(peer.Receive(7), TextFrame(5, "a 1"));
}

TEST_F(DatasetPipe, OnlyMarkedStreamsAreSentWithoutSendAll) {
  DatasetAddNamedStream(dataset, "skip", nullptr, STREAM_VALUE_DOUBLE);
  DatasetAddNamedStream(dataset, "out", nullptr, STREAM_VALUE_DOUBLE);
  DatasetFindStream(dataset, "out")->is_output = 1;
  Open(0);
  // The unmarked stream is neither counted nor declared. With no model or individual set the
  // header says UNKNOWN and ANONYMOUS, and a stream without a cell is announced as 0.
  std::vector<unsigned char> header = Concat(
      {TextFrame(1, "UNKNOWN ANONYMOUS 1 0"), TextFrame(3, "out 0"), TextFrame(2, "")});
  EXPECT_EQ(peer.Receive(header.size()), header);
}

TEST_F(DatasetPipe, FloatStreamsTravelBitForBit) {
  float cells[2] = {0.1f, 3.0f};
  DatasetAddNamedStream(dataset, "f", &cells[0], STREAM_VALUE_FLOAT);
  DatasetAddNamedStream(dataset, "g", &cells[1], STREAM_VALUE_FLOAT);
  Open();
  EXPECT_FALSE(dataset->pipe->flags & PIPE_DOUBLE);
  std::vector<unsigned char> header = Concat({TextFrame(1, "UNKNOWN ANONYMOUS 2 0"),
                                              TextFrame(3, "f 0.1"), TextFrame(3, "g 3"),
                                              TextFrame(2, "")});
  EXPECT_EQ(peer.Receive(header.size()), header);
  EXPECT_EQ(DatasetSendFrame(dataset), 0);
  // 0.1f has the bits 3DCCCCCD and 3.0f has 40400000.
  EXPECT_EQ(peer.Receive(14), Bytes({0, 12, 11, 0, 0, 0, 0x3D, 0xCC, 0xCC, 0xCD, 0x40, 0x40, 0, 0}));
}

TEST_F(DatasetPipe, MixedValueTypesAreRefused) {
  DatasetAddNamedStream(dataset, "d", nullptr, STREAM_VALUE_DOUBLE);
  DatasetAddNamedStream(dataset, "f", nullptr, STREAM_VALUE_FLOAT);
  EXPECT_EQ(DatasetOpenPipe(dataset, peer.hostspec().c_str(), 1, nullptr, nullptr, 0), -1);
  EXPECT_EQ(DatasetHasPipe(dataset), 0);
  // An integer stream is refused even when nothing is mixed; showing that takes a second dataset,
  // as the fixture's already holds two types.
  Dataset *ints = DatasetCreate(1, 1);
  DatasetAddNamedStream(ints, "i", nullptr, STREAM_VALUE_INT);
  EXPECT_EQ(DatasetOpenPipe(ints, peer.hostspec().c_str(), 1, nullptr, nullptr, 0), -1);
  DatasetDestroy(ints, 1);
}

TEST_F(DatasetPipe, NoPipeNoHost) {
  EXPECT_EQ(DatasetSendFrame(dataset), -1);
  EXPECT_EQ(DatasetPollPipe(dataset), -1);
  EXPECT_EQ(DatasetSendValue(dataset, nullptr), -1);
  EXPECT_EQ(DatasetOpenPipe(dataset, "", 1, nullptr, nullptr, 0), -1);
  EXPECT_EQ(DatasetHasPipe(dataset), 0);
}

TEST_F(DatasetPipe, OneDrainHandsOverEveryQueuedRequest) {
  Open();
  peer.Receive(27);  // the header of an empty dataset
  peer.Send(Concat({TextFrame(8, "one 1"), TextFrame(8, "two"), TextFrame(8, "three a b")}));
  // Poll until the first arrives; the rest came in the same send.
  for (int i = 0; i < 100000 && requests.empty(); i++) ASSERT_EQ(DatasetPollPipe(dataset), 0);
  using P = std::pair<std::string, std::string>;
  // The name ends at the first space and the rest is the argument, so "three a b" gives "a b".
  // Without a space the argument is an empty string.
  EXPECT_EQ(requests, (std::vector<P>{{"one", "1"}, {"two", ""}, {"three", "a b"}}));
}

// Whether a data packet's own drain hands over what has arrived depends on
// how long ago the socket was last asked; the poll that follows a stream
// of quick packets hands over every message in order, once each, however
// the packets' drains went.
TEST_F(DatasetPipe, APollAfterQuickPacketsHandsOverEveryArrivedMessage) {
  using P = std::pair<std::string, std::string>;
  const std::vector<P> sent{{"one", "1"}, {"two", ""}, {"three", "a b"}};
  struct Case {
    const char *what;
    bool close_after;
    int poll_result;  // of the poll after the packets, or of the packet that met the close
  };
  const Case cases[] = {{"requests", false, 0}, {"requests, then the close", true, -1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    requests.clear();
    // Each case starts with a fresh dataset, because the close in the second one ends the pipe.
    // The last one made is left to TearDown.
    if (dataset) DatasetDestroy(dataset, 1);
    dataset = DatasetCreate(1, 1);
    double cell = 1;
    DatasetAddNamedStream(dataset, "x", &cell, STREAM_VALUE_DOUBLE);
    LoopbackPeer acceptor;
    ASSERT_EQ(DatasetOpenPipe(dataset, acceptor.hostspec().c_str(), 1, nullptr, OnRequest, 0), 0);
    ASSERT_TRUE(acceptor.Accept());
    ASSERT_EQ(DatasetSendFrame(dataset), 0);
    std::vector<unsigned char> replies;
    for (const P &r : sent)
      replies = Concat({replies, TextFrame(8, r.first + (r.second.empty() ? "" : " " + r.second))});
    if (c.close_after) replies = Concat({replies, TextFrame(127, "")});
    acceptor.Send(replies);
    pollfd arrived{dataset->pipe->socket, POLLIN, 0};
    // The replies must have reached the socket before the packets start, or the packets and the
    // poll could all run too early and find nothing.
    ASSERT_EQ(poll(&arrived, 1, 5000), 1);
    int r = 0;
    // Stops at the first failure: a packet may meet the close itself, and the poll is then skipped
    // so that r keeps that packet's -1.
    for (int k = 0; k < 5 && r == 0; k++) r = DatasetSendFrame(dataset);
    if (r == 0) r = DatasetPollPipe(dataset);
    EXPECT_EQ(r, c.poll_result);
    EXPECT_EQ(DatasetHasPipe(dataset), c.poll_result == 0);
    // The close comes behind the requests in the stream, so all three are still expected when the
    // pipe is gone.
    EXPECT_EQ(requests, sent);
  }
}

// A sender slower than the reply check's interval meets every reply at its
// next packet, as when every packet asked the socket.
TEST_F(DatasetPipe, APacketAfterAPauseHandsOverWhatArrived) {
  double cell = 1;
  DatasetAddNamedStream(dataset, "x", &cell, STREAM_VALUE_DOUBLE);
  Open();
  ASSERT_EQ(DatasetSendFrame(dataset), 0);
  peer.Send(Concat({TextFrame(8, "one 1"), TextFrame(8, "two")}));
  pollfd arrived{dataset->pipe->socket, POLLIN, 0};
  ASSERT_EQ(poll(&arrived, 1, 5000), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(DatasetSendFrame(dataset), 0);
  using P = std::pair<std::string, std::string>;
  EXPECT_EQ(requests, (std::vector<P>{{"one", "1"}, {"two", ""}}));
}

TEST_F(DatasetPipe, AFloodHoldsNoDrain) {
  Open();
  peer.Receive(27);
  // The peer sends without pause: thousands of ignored messages, then a
  // numbered request, again and again, until the pipe is closed.
  std::atomic<bool> stop{false};
  std::thread flood([&] {
    std::vector<unsigned char> ignored;
    // An ignored message is four bytes (length 2, type 9, closing zero), so 4096 of them put 16384
    // bytes between two requests.
    for (int i = 0; i < 4096; i++) ignored.insert(ignored.end(), {0, 2, 9, 0});
    for (int n = 1; !stop; n++) peer.Send(Concat({ignored, TextFrame(8, "flood " + std::to_string(n))}));
  });
  pollfd arrived{dataset->pipe->socket, POLLIN, 0};
  // Kept in a flag and asserted only after the join: an early return here would destroy a running
  // thread object, which ends the program.
  bool came = poll(&arrived, 1, 5000) == 1;
  double slowest = 0;
  for (int k = 0; came && k < 20; k++) {
    int64_t start = PeerWaitNowUs();
    EXPECT_EQ(DatasetPollPipe(dataset), 0);
    slowest = std::max(slowest, (PeerWaitNowUs() - start) / 1e6);
  }
  stop = true;
  // Closing comes before the join because the flood may be blocked in a send that nobody reads;
  // with the pipe gone that send can end.
  DatasetClosePipe(dataset);
  flood.join();
  ASSERT_TRUE(came);
  EXPECT_LT(slowest, 2.0);
  // Every request that was handled came in order, none missing.
  ASSERT_FALSE(requests.empty());
  for (size_t i = 0; i < requests.size(); i++)
    EXPECT_EQ(requests[i], std::make_pair(std::string("flood"), std::to_string(i + 1)));
}

TEST_F(DatasetPipe, HeaderThatCannotGoFailsTheOpen) {
  // Declarations that the socket buffers of a peer that reads nothing
  // cannot hold.
  std::vector<double> cells(8000);
  // The names alone come to more than 800,000 characters, 8000 of at least 101 each. The peer does
  // not accept or read.
  for (int i = 0; i < 8000; i++)
    DatasetAddNamedStream(dataset, (std::to_string(i) + std::string(100, 'n')).c_str(), &cells[i],
                          STREAM_VALUE_DOUBLE);
  PeerWaitSetTimeout(0.2);
  EXPECT_EQ(DatasetOpenPipe(dataset, peer.hostspec().c_str(), 1, nullptr, OnRequest, 0), -1);
  // The time-out outlives the test, so it is put back for the ones that follow. The check above is
  // an EXPECT so that a failure still reaches this line.
  PeerWaitSetTimeout(PEER_WAIT_DEFAULT_SECONDS);
  EXPECT_EQ(DatasetHasPipe(dataset), 0);
  EXPECT_EQ(dataset->out_names, nullptr);
}

TEST_F(DatasetPipe, CloseFromThePeerLeavesNoPipe) {
  Open();
  peer.Receive(27);
  peer.Send(TextFrame(127, ""));
  int r = 0;
  // The close may still be on its way, so a poll that returns 0 is repeated.
  for (int i = 0; i < 100000 && r == 0; i++) r = DatasetPollPipe(dataset);
  EXPECT_EQ(r, -1);
  EXPECT_EQ(DatasetHasPipe(dataset), 0);
  EXPECT_EQ(dataset->out_names, nullptr);
  EXPECT_EQ(DatasetSendFrame(dataset), -1);
}

TEST_F(DatasetPipe, LostPeerFailsTheSend) {
  double cell = 1;
  DatasetAddNamedStream(dataset, "x", &cell, STREAM_VALUE_DOUBLE);
  Open();
  peer.Hangup();
  int r = 0;
  // The first sends after a hangup can still succeed, since the kernel takes the bytes before it
  // learns that the peer is gone.
  for (int i = 0; i < 1000 && r == 0; i++) r = DatasetSendFrame(dataset);
  EXPECT_EQ(r, -1);
  EXPECT_EQ(DatasetHasPipe(dataset), 0);
}

TEST_F(DatasetPipe, ReopeningAndDestroyingSendTheClose) {
  Open();
  LoopbackPeer second;
  ASSERT_EQ(DatasetOpenPipe(dataset, second.hostspec().c_str(), 1, nullptr, nullptr, 0), 0);
  ASSERT_TRUE(second.Accept());
  std::vector<unsigned char> first = peer.ReceiveAll();
  ASSERT_GE(first.size(), 4u);
  // The last four bytes are the close message: length 2, type 127 and the closing zero.
  EXPECT_EQ(std::vector<unsigned char>(first.end() - 4, first.end()), Bytes({0, 2, 127, 0}));
  DatasetDestroy(dataset, 1);
  dataset = nullptr;
  std::vector<unsigned char> rest = second.ReceiveAll();
  ASSERT_GE(rest.size(), 4u);
  EXPECT_EQ(std::vector<unsigned char>(rest.end() - 4, rest.end()), Bytes({0, 2, 127, 0}));
}

}  // namespace
