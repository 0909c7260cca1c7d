// The pipe protocol: what a sender puts on the wire and what it does with
// the messages its peer sends back.
#include <gtest/gtest.h>

#include <errno.h>
#include <math.h>
#include <string.h>
#include <sys/ioctl.h>

#include <map>
#include <string>
#include <vector>

#include "address_space.h"
#include "peer_wait.h"
#include "scoped_log_capture.h"
#include "loopback_peer.h"
#include "pipe.h"

namespace {

// Drives one end of a pipe against a loopback peer and checks the exact bytes sent and the state
// left by bytes received. A fixture connects the pipe to the peer, and the callbacks it registers
// write into one shared record through a global pointer. Sending tests call the pipe and compare
// what the peer reads; receiving tests queue frames at the peer and poll until each is handled. A
// poll that returns -1 has taken the pipe down, so those tests clear the pointer before teardown
// would close it again.
struct Received {
  std::vector<std::pair<std::string, std::string>> events, requests;
  std::map<std::string, double> storage;
};
// The callbacks get no user pointer, so they find the current test's record here. It is set before
// the connection is made and is null between tests.
Received *received = nullptr;

// Gives the pipe the address of a map cell. A std::map keeps its cells in place while others are
// added, so an address handed out stays good until that entry is erased or the map cleared. An
// unknown name yields null: the variable then has no storage.
void *Lookup(int, const char *name) {
  auto it = received->storage.find(name);
  return it == received->storage.end() ? nullptr : &it->second;
}
void OnEvent(int, const char *key, const char *value) { received->events.push_back({key, value}); }
int OnRequest(int, const char *name, const char *argument) {
  received->requests.push_back({name, argument});
  return 0;
}

// The number after the comma is an offset from 2050: "hostA,3" gives 2053 and "host,-1" gives
// 2049. Text that is no number counts as 0, and "a,7,9" stops at the second comma. Without a comma
// the port passed in stays, here 1234.
TEST(PipeHost, PortFromTheHostSpecification) {
  struct Case {
    const char *spec;
    const char *host;
    int port;
  } cases[] = {{"hostA,3", "hostA", 2053}, {"host,0", "host", 2050}, {"host,-1", "host", 2049},
               {"host,x", "host", 2050},   {"hostA", "hostA", 1234}, {"a,7,9", "a", 2057}};
  for (const Case &c : cases) {
    char host[PIPE_HOST_SIZE];
    int port = 1234;
    ASSERT_EQ(PipeParseHost(c.spec, &port, host, sizeof host), 0) << c.spec;
    EXPECT_STREQ(host, c.host);
    EXPECT_EQ(port, c.port) << c.spec;
  }
  // A name of PIPE_HOST_SIZE characters leaves no room for its terminating zero and must be
  // refused, not cut.
  std::string longer(PIPE_HOST_SIZE, 'h');
  char host[PIPE_HOST_SIZE];
  int port = 1;
  EXPECT_EQ(PipeParseHost(longer.c_str(), &port, host, sizeof host), -1);
}

TEST(PipeConnectTest, FailureNamesTheWholeSpecification) {
  int port;
  {
    // The peer lives just long enough to be given a port. Once it is destroyed nothing listens
    // there, so the connection below is refused.
    LoopbackPeer gone;
    port = gone.port();
  }
  LogCapture log;
  // Undoes the offset rule of the host specification: a port of 40000 is written as 37950, which
  // the parser turns back into 40000. The message must show this text, not the computed port.
  std::string spec = "127.0.0.1," + std::to_string(port - 2050);
  EXPECT_EQ(PipeConnect(2050, spec.c_str(), nullptr, nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(log.text(), "libqonpipes: Pipe: Can't initiate pipe (no acceptor at " + spec + "?)\n");
}

class PipeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    received = &got;
    pipe = PipeConnect(0, peer.hostspec().c_str(), Lookup, OnEvent, OnRequest, 0);
    // A fatal assertion here keeps the test body from running with a null pipe.
    ASSERT_NE(pipe, nullptr);
    ASSERT_TRUE(peer.Accept());
  }
  void TearDown() override {
    if (pipe) PipeClose(pipe);
    received = nullptr;
  }
  // Polls until a message is handled (the peer's bytes are under way).
  int Poll() {
    // PipePoll returns 0 when it handled nothing, which may just mean that the bytes have not
    // arrived. The bound turns a message that never comes into a result of 0 instead of a hang.
    for (int i = 0; i < 200000; i++) {
      int r = PipePoll(pipe);
      if (r != 0) return r;
    }
    return 0;
  }
  LoopbackPeer peer;
  Pipe *pipe = nullptr;
  Received got;
};

// Each message is a two-byte big-endian length, a type byte, text and a zero; the length counts
// all but itself. "M1 I7 2 0" has 9 characters, so its length is 11. The four messages take 13 + 9
// + 7 + 4 = 33 bytes: header, one type 3 declaration per variable, and an end mark of type 2.
TEST_F(PipeTest, HeaderOfDoublesOnTheWire) {
  pipe->flags |= PIPE_DOUBLE;
  double a = 1.5, b = 0;
  const char *names[] = {"a", "b", nullptr};
  void *values[] = {&a, &b, nullptr};
  ASSERT_EQ(PipeSendHeader(pipe, "M1", "I7", names, values, nullptr, nullptr), 0);
  EXPECT_EQ(peer.Receive(33),
            Bytes({0x00, 0x0B, 0x01, 0x4D, 0x31, 0x20, 0x49, 0x37, 0x20, 0x32, 0x20, 0x30, 0x00,
                   0x00, 0x07, 0x03, 0x61, 0x20, 0x31, 0x2E, 0x35, 0x00,
                   0x00, 0x05, 0x03, 0x62, 0x20, 0x30, 0x00,
                   0x00, 0x02, 0x02, 0x00}));
  EXPECT_EQ(pipe->tx_var_count, 2);
}

TEST_F(PipeTest, EmptyHeaderAndParameters) {
  ASSERT_EQ(PipeSendHeader(pipe, "M", "N", nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(peer.Receive(15), Bytes({0x00, 0x09, 0x01, 0x4D, 0x20, 0x4E, 0x20, 0x30, 0x20, 0x30,
                                     0x00, 0x00, 0x02, 0x02, 0x00}));
  // Without PIPE_DOUBLE the values are read as floats, so the cell must be a float. Parameters
  // travel as type 5, where variables use type 3.
  float p = 2.5f;
  const char *params[] = {"p", nullptr};
  void *pvalues[] = {&p, nullptr};
  ASSERT_EQ(PipeSendHeader(pipe, "M", "N", nullptr, nullptr, params, pvalues), 0);
  std::vector<unsigned char> got = peer.Receive(11 + 9 + 4);
  ASSERT_EQ(got.size(), 24u);
  // Skips the 11 bytes of the header message and takes the 9 of the parameter. This header's text
  // also carries the parameter count, so only the parameter message is compared.
  std::vector<unsigned char> value(got.begin() + 11, got.begin() + 20);
  EXPECT_EQ(value, Bytes({0x00, 0x07, 0x05, 'p', ' ', '2', '.', '5', 0x00}));
}

TEST_F(PipeTest, DataPacketsOfEachType) {
  pipe->flags |= PIPE_DOUBLE;
  pipe->tx_var_count = 2;
  double v[2] = {1.0, -2.5};
  void *values[] = {&v[0], &v[1], nullptr};

  // Three zero bytes follow the type, so two floats make a length of 1 + 3 + 2 * 4 = 12.
  pipe->packet_type = PIPE_MSG_DATA_FLOAT;
  EXPECT_EQ(PipeSendData(pipe, values), 2);
  EXPECT_EQ(peer.Receive(14), Bytes({0x00, 0x0C, 0x0B, 0x00, 0x00, 0x00, 0x3F, 0x80, 0x00, 0x00,
                                     0xC0, 0x20, 0x00, 0x00}));
  // The count alone limits what is sent: the table still holds two values, but one goes out.
  pipe->tx_var_count = 1;
  pipe->packet_type = PIPE_MSG_DATA_DOUBLE;
  EXPECT_EQ(PipeSendData(pipe, values), 1);
  // Seven zero bytes follow the type, giving 1 + 7 + 8 = 16. A double goes out as two big-endian
  // 32-bit words, low word first: 1.0 is 3FF00000 00000000, so the zero word comes before 3F F0 00
  // 00.
  EXPECT_EQ(peer.Receive(18), Bytes({0x00, 0x10, 0x0C, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x00,
                                     0x00, 0x3F, 0xF0, 0x00, 0x00}));
  v[0] = 0.1;
  pipe->packet_type = PIPE_MSG_DATA_FLOAT;
  PipeSendData(pipe, values);
  EXPECT_EQ(peer.Receive(10), Bytes({0x00, 0x08, 0x0B, 0, 0, 0, 0x3D, 0xCC, 0xCC, 0xCD}));

  pipe->packet_type = PIPE_MSG_DATA_TEXT;
  pipe->tx_var_count = 2;
  PipeSendData(pipe, values);
  // Text data puts a blank before each number, the first included, and prints six decimals.
  std::string text = " 0.100000 -2.500000";
  std::vector<unsigned char> want{0x00, (unsigned char)(text.size() + 2), 0x04};
  want.insert(want.end(), text.begin(), text.end());
  want.push_back(0);
  EXPECT_EQ(peer.Receive(want.size()), want);
}

TEST_F(PipeTest, DebugBitLogsEachPacket) {
  LogCapture log;
  pipe->debug = PIPE_DEBUG_PACKETS;
  PipeSendData(pipe, nullptr);
  EXPECT_EQ(log.text(), "QONPIPE: Pipe: sending data packet.\n");
}

TEST_F(PipeTest, PacketTooLargeForTheBufferFailsThePipe) {
  // Floats take 4 bytes after a 4-byte start: 8191 of them need 32768 bytes and are refused, while
  // 8190 need 32764, which is 0x7FFC, and still fit.
  pipe->tx_var_count = 8191;
  std::vector<float> v(8191, 1.0f);
  std::vector<void *> values;
  for (float &f : v) values.push_back(&f);
  pipe->packet_type = PIPE_MSG_DATA_FLOAT;
  EXPECT_EQ(PipeSendData(pipe, values.data()), -1);
  EXPECT_TRUE(pipe->flags & PIPE_FAILED);
  // A failed pipe refuses further sends, so the flag is cleared to try the largest packet that
  // fits.
  pipe->flags &= ~(unsigned)PIPE_FAILED;
  pipe->tx_var_count = 8190;
  EXPECT_EQ(PipeSendData(pipe, values.data()), 8190);
  EXPECT_EQ(peer.Receive(2), Bytes({0x7F, 0xFC}));
}

TEST_F(PipeTest, ValueKeepsSixSignificantDigits) {
  EXPECT_EQ(PipeSendValue(pipe, "t_broadcast", 1.234567), 0);
  // Six significant digits, not six decimals: 1.234567 becomes 1.23457.
  std::string text = "t_broadcast 1.23457";
  std::vector<unsigned char> want{0x00, (unsigned char)(text.size() + 2), 0x05};
  want.insert(want.end(), text.begin(), text.end());
  want.push_back(0);
  EXPECT_EQ(peer.Receive(want.size()), want);
}

TEST_F(PipeTest, RequestsAndEventsSplitAtTheFirstBlank) {
  // Only the first blank separates. The second one belongs to the argument, and a message without
  // a blank gives an empty argument.
  peer.SendText(8, "doit  a b");
  peer.SendText(8, "doit ");
  peer.SendText(8, "plot");
  peer.SendText(7, "key some value");
  EXPECT_EQ(Poll(), 8);
  EXPECT_EQ(Poll(), 8);
  EXPECT_EQ(Poll(), 8);
  EXPECT_EQ(Poll(), 7);
  using P = std::pair<std::string, std::string>;
  EXPECT_EQ(got.requests, (std::vector<P>{{"doit", " a b"}, {"doit", ""}, {"plot", ""}}));
  EXPECT_EQ(got.events, (std::vector<P>{{"key", "some value"}}));
}

TEST_F(PipeTest, TextWithoutItsZeroEndsAtTheFrame) {
  // The text has no closing zero, so reading must stop at the frame's length instead of running on
  // into whatever the buffer holds next.
  peer.SendFrame(Bytes({8, 'r', 'u', 'n', ' ', 'x'}));
  EXPECT_EQ(Poll(), 8);
  ASSERT_EQ(got.requests.size(), 1u);
  EXPECT_EQ(got.requests[0].second, "x");
}

TEST_F(PipeTest, ReceivedHeaderForms) {
  LogCapture log;
  peer.SendText(1, "M1 I7 2 1");
  EXPECT_EQ(Poll(), 1);
  EXPECT_EQ(pipe->rx_var_count, 2);
  EXPECT_EQ(pipe->rx_param_count, 1);
  // With three fields the individual is missing and is reported as "Anonymous"; the last two
  // fields are still the counts.
  peer.SendText(1, "M 3 0");
  EXPECT_EQ(Poll(), 1);
  EXPECT_EQ(pipe->rx_var_count, 3);
  using P = std::pair<std::string, std::string>;
  EXPECT_EQ(got.events, (std::vector<P>{{"MODEL", "M1"}, {"INDIVIDUAL", "I7"},
                                        {"MODEL", "M"}, {"INDIVIDUAL", "Anonymous"}}));
  EXPECT_EQ(log.text(), "");
  // A malformed header still counts as handled, so the poll returns 1, but the variable count
  // falls from 3 to 0 and no event is raised.
  peer.SendText(1, "M");
  EXPECT_EQ(Poll(), 1);
  EXPECT_EQ(pipe->rx_var_count, 0);
  EXPECT_EQ(log.text(), "libqonpipes: Pipe: header protocol error\n");
  // A model name too long for its field is refused the same way.
  log.text().clear();
  peer.SendText(1, std::string(64, 'm') + " I 1 0");
  EXPECT_EQ(Poll(), 1);
  EXPECT_EQ(log.text(), "libqonpipes: Pipe: header protocol error\n");
  EXPECT_EQ(got.events.size(), 4u);
}

TEST_F(PipeTest, DeclaredVariablesReceiveData) {
  pipe->flags |= PIPE_DOUBLE;
  got.storage = {{"a", -1}, {"c", -1}};
  peer.SendText(1, "M I 3 0");
  peer.SendText(3, "a 4");
  // Were this declaration skipped, c would move up to second place and take 2.5 from the packet
  // below instead of 3.5.
  peer.SendText(3, std::string(128, 'n') + " 9");  // keeps its place, no storage
  peer.SendText(3, "c 6");
  peer.SendText(3, "d 7");                         // beyond the announced count
  for (int i = 0; i < 5; i++) Poll();
  EXPECT_EQ(pipe->rx_declared, 3);
  EXPECT_EQ(got.storage["a"], 4);
  EXPECT_EQ(got.storage["c"], 6);

  std::vector<unsigned char> packet{11, 0, 0, 0};
  for (float f : {1.5f, 2.5f, 3.5f}) {
    unsigned char b[4];
    PipePutFloat(b, f);
    packet.insert(packet.end(), b, b + 4);
  }
  peer.SendFrame(packet);
  EXPECT_EQ(Poll(), 4);
  EXPECT_EQ(got.storage["a"], 1.5);
  EXPECT_EQ(got.storage["c"], 3.5);

  // One type byte and seven zeros, then a single double for three declared variables. Variables
  // past the end of the packet keep their values.
  std::vector<unsigned char> doubles(8, 0);
  doubles[0] = 12;
  unsigned char b[8];
  PipePutDouble(b, 0.1);
  doubles.insert(doubles.end(), b, b + 8);  // only the first value came
  peer.SendFrame(doubles);
  EXPECT_EQ(Poll(), 4);
  EXPECT_EQ(got.storage["a"], 0.1);
  EXPECT_EQ(got.storage["c"], 3.5);

  // Numbers are matched by position. The "x" falls to the variable without storage and is passed
  // over, so 8 still reaches c.
  peer.SendText(4, " 7.25 x 8");
  EXPECT_EQ(Poll(), 4);
  EXPECT_EQ(got.storage["a"], 7.25);
  EXPECT_EQ(got.storage["c"], 8);
  peer.SendText(4, " 9.5  ");  // the text ends before c's number
  EXPECT_EQ(Poll(), 4);
  EXPECT_EQ(got.storage["a"], 9.5);
  EXPECT_EQ(got.storage["c"], 8);
  // Type 5 finds its variable by name, not by position.
  peer.SendText(5, "c 11");
  EXPECT_EQ(Poll(), 5);
  EXPECT_EQ(got.storage["c"], 11);
}

TEST_F(PipeTest, AnnouncedCountsAllocateOnlyWhatIsDeclared) {
  // Counts that would need gigabytes for the table of declared variables.
  pipe->flags |= PIPE_DOUBLE;
  got.storage = {{"a", -1}, {"b", -1}};
  long before = AddressSpacePeakKiB();
  // Both counts are the largest int. A table of 8-byte pointers sized from one of them would take
  // about 16 GiB, so the table may grow only with declarations that arrive. The peak may rise by
  // less than 64 MiB.
  peer.SendText(1, "M I 2147483647 2147483647");
  peer.SendText(3, "a 4");
  peer.SendText(3, "b 5");
  // Three values for two declared variables: the 9 has no place and is dropped.
  peer.SendText(4, " 7 8 9");
  for (int i = 0; i < 4; i++) Poll();
  EXPECT_EQ(pipe->rx_var_count, 2147483647);
  EXPECT_EQ(pipe->rx_declared, 2);
  EXPECT_EQ(got.storage["a"], 7);
  EXPECT_EQ(got.storage["b"], 8);
  EXPECT_LT(AddressSpacePeakKiB() - before, 64 * 1024);
  // Many declarations still land in order.
  got.storage.clear();
  std::string batch;
  peer.SendText(1, "M I 2147483647 0");
  for (int i = 0; i < 100; i++) {
    got.storage["v" + std::to_string(i)] = -1;
    peer.SendText(3, "v" + std::to_string(i) + " 0");
    batch += " " + std::to_string(i);
  }
  peer.SendText(4, batch);
  // One header, 100 declarations and one data message make 102.
  for (int i = 0; i < 102; i++) Poll();
  EXPECT_EQ(pipe->rx_declared, 100);
  EXPECT_EQ(got.storage["v0"], 0);
  EXPECT_EQ(got.storage["v99"], 99);
}

TEST_F(PipeTest, UnknownTypeIsDroppedAndTheNextIsHandled) {
  // Both frames in one send, so that both are buffered by the first poll.
  peer.Send(Bytes({0x00, 0x02, 6, 0, 0x00, 0x02, 9, 0}));
  pollfd p{pipe->socket, POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 5000), 1);
  int ready = 0;
  // The socket is readable as soon as some bytes are there, so this waits for all 8. PipePoll is
  // then called directly, since the Poll helper would skip the 0 that the dropped message gives.
  for (int i = 0; i < 100000 && ready < 8; i++) ioctl(pipe->socket, FIONREAD, &ready);
  ASSERT_EQ(ready, 8);
  EXPECT_EQ(PipePoll(pipe), 0);
  EXPECT_EQ(PipePoll(pipe), 9);
}

TEST_F(PipeTest, CloseFromThePeerTakesThePipeDown) {
  peer.SendText(127, "");
  EXPECT_EQ(Poll(), -1);
  pipe = nullptr;
  // 0x7F is 127: the pipe answers a close message with one of its own before it goes.
  EXPECT_EQ(peer.ReceiveAll(), Bytes({0x00, 0x02, 0x7F, 0x00}));
}

TEST_F(PipeTest, SendThatGivesUpResetsTheConnection) {
  // The peer reads nothing: the socket buffers fill, then a packet finds
  // no room within the time-out.
  PeerWaitSetTimeout(0.2);
  pipe->packet_type = PIPE_MSG_DATA_FLOAT;
  pipe->tx_var_count = 8000;
  std::vector<float> v(8000, 1.0f);
  std::vector<void *> values;
  for (float &f : v) values.push_back(&f);
  int sent = 0;
  while (sent < 100000 && PipeSendData(pipe, values.data()) == 8000) sent++;
  // The time-out is not tied to one pipe, so it is put back for the tests that follow.
  PeerWaitSetTimeout(PEER_WAIT_DEFAULT_SECONDS);
  EXPECT_GT(sent, 0);
  EXPECT_TRUE(pipe->flags & PIPE_FAILED);
  EXPECT_EQ(pipe->socket, -1);
  // Later sends fail at once; the next poll takes the pipe down.
  EXPECT_EQ(PipeSendValue(pipe, "v", 1), -1);
  EXPECT_EQ(PipePoll(pipe), -1);
  pipe = nullptr;
  // Bytes still unsent were dropped, not held for a peer that may never
  // read them: the peer sees a reset.
  EXPECT_EQ(peer.End(), ECONNRESET);
}

TEST_F(PipeTest, HeaderStopsAtTheFirstMessageThatCannotGo) {
  // Some 8000 declarations of 100 characters each: more than the socket
  // buffers hold for a peer that reads nothing.
  std::vector<std::string> names;
  for (int i = 0; i < 8000; i++) names.push_back(std::to_string(i) + std::string(100, 'n'));
  // Built only once the list of names is complete, because a growing vector may move its strings
  // and leave the pointers dangling.
  std::vector<const char *> name_table;
  for (const std::string &n : names) name_table.push_back(n.c_str());
  name_table.push_back(nullptr);
  double cell = 0;
  std::vector<void *> values(names.size(), &cell);
  values.push_back(nullptr);
  PeerWaitSetTimeout(0.2);
  int64_t start = PeerWaitNowUs();
  // The call returns 0 although the pipe failed midway; the flag is what tells. If each remaining
  // message waited its own 0.2 seconds, a thousand of them would take 200 seconds, hence the limit
  // of 2.
  EXPECT_EQ(PipeSendHeader(pipe, "M", "I", name_table.data(), values.data(), nullptr, nullptr), 0);
  double took = (PeerWaitNowUs() - start) / 1e6;
  PeerWaitSetTimeout(PEER_WAIT_DEFAULT_SECONDS);
  EXPECT_TRUE(pipe->flags & PIPE_FAILED);
  EXPECT_LT(took, 2.0);
}

TEST_F(PipeTest, CloseMessageDoesNotWaitForRoom) {
  PeerWaitSetTimeout(INFINITY);
  std::vector<unsigned char> body(32000, 'x');
  // Writes without waiting until the socket takes no more. With the time-out infinite, a close
  // that waited for room would then never return.
  while (NetWriteStreamNow(pipe->net, pipe->socket, body.data(), (int)body.size()) >= 0) {
  }
  int64_t start = PeerWaitNowUs();
  PipeClose(pipe);
  pipe = nullptr;
  EXPECT_LT((PeerWaitNowUs() - start) / 1e6, 1.0);
  PeerWaitSetTimeout(PEER_WAIT_DEFAULT_SECONDS);
  // What could not go is not kept for the peer: it sees a reset.
  EXPECT_EQ(peer.End(), ECONNRESET);
}

TEST_F(PipeTest, FailedFlagTakesThePipeDownAtThePoll) {
  pipe->flags |= PIPE_FAILED;
  EXPECT_EQ(PipePoll(pipe), -1);
  pipe = nullptr;
  EXPECT_EQ(PipePoll(nullptr), -4);
  EXPECT_EQ(PipeSendHeader(nullptr, "M", "I", nullptr, nullptr, nullptr, nullptr), -4);
}

}  // namespace
