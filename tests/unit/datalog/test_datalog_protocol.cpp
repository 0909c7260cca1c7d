// The data-log client's conversation, byte for byte, against a peer that
// scripts the server's replies.
#include <errno.h>
#include <gtest/gtest.h>
#include <string.h>

#include <memory>

#include "address_space.h"
#include "datalog_client.h"
#include "datalog_peer.h"
#include "log_capture.h"
#include "wait_settings.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

struct Var {
  int type;
  const char *name;  // none: the record has no name frame
};

// The reply to a variable list request: a header whose count is the number of records, then for
// each variable a record and, if it has a name, a name frame. The announced length includes the
// zero byte, so "bb" announces 3; without a name it is 0.
Bytes varsReply(std::initializer_list<Var> vars) {
  Bytes out = frame(header(MSG_VARS, 0, (uint32_t)vars.size()));
  int tag = 100;
  for (const Var &v : vars) {
    uint32_t length = v.name ? (uint32_t)strlen(v.name) + 1 : 0;
    out = cat({out, frame(nameRecord(tag++, v.type, length))});
    if (v.name) out = cat({out, frame(text(v.name))});
  }
  return out;
}

// The three fixed requests are one header frame of 28 bytes each. The data request asks for set 1,
// so tests that compare against it use that set.
const Bytes setupRequest = frame(header(MSG_SETUP, 10000, 0));
const Bytes varsRequest = frame(header(MSG_REQUEST_VARS, 0, 0));
const Bytes dataRequest = frame(header(MSG_REQUEST_DATA, 1, 0, 24, 1));

// What sendSelection() must put on the wire: a header whose count is the number of variables, then
// a frame with one byte, 0 or 1, per variable in list order. For four variables that is 28 + 4 + 4
// = 36 bytes.
Bytes selection(int set, const Bytes &bytes) {
  return cat({frame(header(MSG_RECORD, set, (uint32_t)bytes.size())), frame(bytes)});
}

Bytes dataReply(const Bytes &payload, int param = 1) {
  return cat({frame(header(MSG_DATA, param, (uint32_t)payload.size())), frame(payload)});
}

// A client connected to a scripted peer. Console and diagnostic output is
// captured so that the tests can check it.
struct Conversation {
  ScriptedPeer peer;
  std::unique_ptr<DataLogClient> client;
  std::string out;
  std::string err;

  Conversation() { EXPECT_TRUE(peer.listen()); }
  // The client goes first: its close is what ends a readUntilClosed step, and without it the join
  // would last until the peer's ten seconds are over. complete() is read only after finish(), when
  // the peer's thread no longer writes it.
  ~Conversation() {
    client.reset();
    peer.finish();
    EXPECT_TRUE(peer.complete()) << "the client sent less than the script expects";
  }
  // The client prints its address when it is built; that text is captured and dropped here. Google
  // Test allows one capture of a stream at a time, so connect() must not be called between
  // capture() and collect().
  void connect() {
    peer.start();
    CaptureStdout();
    client.reset(new DataLogClient(peer.address()));
    EXPECT_EQ(client->connect(), 1);
    fflush(stdout);
    GetCapturedStdout();
  }
  // Flushes first, so that text still buffered from before does not land in the capture. Each
  // capture() needs its collect() before the next one.
  void capture() {
    fflush(stdout);
    CaptureStdout();
    CaptureStderr();
  }
  void collect() {
    fflush(stdout);
    out = GetCapturedStdout();
    err = GetCapturedStderr();
  }
  // Everything the client sent, once it has closed.
  Bytes sent() {
    client.reset();
    return peer.finish();
  }
  // The current value of each ring buffer of the set as a float, whatever the variable's own type.
  // A set without buffers gives an empty vector, the same as a set with none selected.
  std::vector<float> values(int set = 1) {
    RingBufferSet *b = client->buffersOf(set);
    std::vector<float> v(b ? b->bufferCount() : 0);
    if (!v.empty()) b->collectFloats(v.data(), 0);
    return v;
  }
};

std::vector<std::string> names(DataLogClient &client) {
  std::vector<std::string> out;
  std::unique_ptr<qonRTListIterator<DataLogName>> walk(client.newNameIterator());
  for (DataLogName *n = walk->first(); n; n = walk->next()) out.push_back(n->name ? n->name : "<none>");
  return out;
}

TEST(DataLogProtocol, ConnectSetupAndVariableList) {
  Conversation c;
  // Two frames of 28 bytes, the setup and the list request. The peer sends nothing in between, so
  // the client must not wait for an answer to its setup.
  c.peer.expect(56);
  c.peer.reply(varsReply({{0, "a"}, {2, "bb"}, {1, "c"}}));
  c.peer.readUntilClosed();
  c.connect();
  EXPECT_GT(c.client->sendSetup(), 0);
  // Header 28, three records of 20, names of 6, 7 and 6 bytes.
  EXPECT_EQ(c.client->requestVariables(), 28 + 3 * 20 + 6 + 7 + 6);
  EXPECT_EQ(names(*c.client), (std::vector<std::string>{"a", "bb", "c"}));
  // A new list gives all three sets one zero entry per variable, but no ring buffers: those appear
  // with sendSelection().
  for (int set = 0; set < 3; set++) {
    ASSERT_EQ(c.client->selection(set).size(), 3);
    for (int i = 0; i < 3; i++) EXPECT_EQ(c.client->selection(set)[i], 0);
    EXPECT_EQ(c.client->buffersOf(set), nullptr);
  }
  EXPECT_EQ(c.sent(), cat({setupRequest, varsRequest}));
}

TEST(DataLogProtocol, NoVariablesAndRecordsWithoutName) {
  Conversation c;
  c.peer.expect(28);
  c.peer.reply(varsReply({}));
  c.peer.expect(28);
  // A record with no name frame is followed directly by the next record.
  c.peer.reply(varsReply({{0, nullptr}, {1, "n"}}));
  c.connect();
  // The result counts the bytes received, so an empty list is still a success, with the 28 bytes
  // of its header frame.
  EXPECT_EQ(c.client->requestVariables(), 28);
  EXPECT_EQ(c.client->nameCount(), 0);
  EXPECT_EQ(c.client->selection(1).size(), 0);
  // A second request on the same connection replaces the empty list with the new one.
  EXPECT_GT(c.client->requestVariables(), 0);
  EXPECT_EQ(names(*c.client), (std::vector<std::string>{"<none>", "n"}));
}

TEST(DataLogProtocol, NamesEndAtTheirFrame) {
  Conversation c;
  c.peer.expect(28);
  // A name without its zero byte, and a name frame shorter than announced.
  c.peer.reply(cat({frame(header(MSG_VARS, 0, 3)), frame(nameRecord(1, 0, 3)), frame(text("abc", false)),
                    frame(nameRecord(2, 0, 10)), frame(text("de", false)), frame(nameRecord(3, 0, 2)),
                    frame(text("f"))}));
  c.connect();
  EXPECT_GT(c.client->requestVariables(), 0);
  EXPECT_EQ(names(*c.client), (std::vector<std::string>{"abc", "de", "f"}));
}

TEST(DataLogProtocol, SelectionAndDataOfAllThreeTypes) {
  Conversation c;
  c.peer.expect(28);
  c.peer.reply(varsReply({{0, "f"}, {1, "skip"}, {2, "d"}, {1, "i"}}));
  // The selection, 28 + 4 + 4 bytes for four variables, is not answered; the data request that
  // follows it is.
  c.peer.expect(28 + 8);
  c.peer.expect(28);
  // Float, double, int: 16 bytes in list order.
  c.peer.reply(dataReply(cat({floatBytes(1.25f), doubleBytes(-0.5), le32((uint32_t)-42)}), 77));
  c.peer.readUntilClosed();
  c.connect();
  ASSERT_GT(c.client->requestVariables(), 0);
  c.client->select(1, 0, true);
  c.client->select(1, 2, true);
  c.client->select(1, 3, true);
  c.capture();
  EXPECT_EQ(c.client->sendSelection(1), 3);
  c.collect();
  EXPECT_EQ(c.out, "\tadded 3 streams! ");
  // 4 bytes of float, 8 of double and 4 of int. The unselected variable "skip" takes no room in
  // the record, and the values are 0 until data comes.
  EXPECT_EQ(c.client->buffersOf(1)->recordSize(), 16);
  EXPECT_EQ(c.values(), (std::vector<float>{0, 0, 0}));

  EXPECT_GT(c.client->requestData(1), 0);
  int param = 0;
  EXPECT_EQ(c.client->receiveData(1, &param), 1);
  EXPECT_EQ(param, 77);
  EXPECT_EQ(c.values(), (std::vector<float>{1.25f, -0.5f, -42.0f}));
  EXPECT_EQ(c.sent(), cat({varsRequest, selection(1, {1, 0, 1, 1}), dataRequest}));
}

// Follows one value through the exchange: 5 after the first reply, still 5 after a reply without
// data, 0 once the selection is sent again, because that builds new buffers.
TEST(DataLogProtocol, NoDataKeepsValuesAndResendingClearsThem) {
  Conversation c;
  c.peer.expect(28);
  c.peer.reply(varsReply({{0, "a"}, {0, "b"}}));
  // A selection of N variables is 28 + 4 + N bytes.
  c.peer.expect(34 + 28);
  c.peer.reply(dataReply(floatBytes(5)));
  c.peer.expect(28);
  c.peer.reply(frame(header(MSG_NO_DATA, 1, 0)));
  c.peer.expect(34 + 28);
  c.peer.reply(frame(header(MSG_NO_DATA, 1, 0)));
  c.peer.expect(34);
  c.peer.readUntilClosed();
  c.connect();
  ASSERT_GT(c.client->requestVariables(), 0);
  c.client->select(1, 1, true);
  c.capture();
  EXPECT_EQ(c.client->sendSelection(1), 1);
  c.client->requestData(1);
  EXPECT_EQ(c.client->receiveData(1, NULL), 1);
  EXPECT_EQ(c.values(), std::vector<float>{5});
  c.client->requestData(1);
  EXPECT_EQ(c.client->receiveData(1, NULL), 0);
  EXPECT_EQ(c.values(), std::vector<float>{5});
  // The same selection sent again still rebuilds the ring buffers.
  EXPECT_EQ(c.client->sendSelection(1), 1);
  c.client->requestData(1);
  EXPECT_EQ(c.client->receiveData(1, NULL), 0);
  EXPECT_EQ(c.values(), std::vector<float>{0});
  // Nothing selected: the zero selection is sent and the set is empty.
  c.client->clearSelection(1);
  EXPECT_EQ(c.client->sendSelection(1), 0);
  c.collect();
  EXPECT_EQ(c.out, "\tadded 1 streams! \tadded 1 streams! \tadded 0 streams! ");
  EXPECT_EQ(c.err, "");
  // An empty selection leaves a buffer set with no buffers in it, not a null pointer as before the
  // first sendSelection().
  ASSERT_NE(c.client->buffersOf(1), nullptr);
  EXPECT_EQ(c.client->buffersOf(1)->bufferCount(), 0);
  EXPECT_EQ(c.sent(), cat({varsRequest, selection(1, {0, 1}), dataRequest, dataRequest, selection(1, {0, 1}),
                           dataRequest, selection(1, {0, 0})}));
}

// The payload is read in list order over the variables that have a buffer. The one of type 7 has
// none, so the float starts at byte 0 and the double at byte 4.
TEST(DataLogProtocol, UnknownTypeGetsNoBufferAndShortPayloadsStoreWholeValues) {
  Conversation c;
  c.peer.expect(28);
  c.peer.reply(varsReply({{7, "odd"}, {0, "f"}, {2, "d"}}));
  c.peer.expect(35 + 28);
  c.peer.reply(dataReply(cat({floatBytes(2), doubleBytes(4)})));
  c.peer.expect(28);
  // 10 bytes: the float and a part of the double.
  c.peer.reply(dataReply(cat({floatBytes(3), Bytes(6, 0xFF)})));
  c.peer.expect(28);
  c.peer.reply(frame(header(MSG_DATA, 1, 0)));
  c.connect();
  ASSERT_GT(c.client->requestVariables(), 0);
  for (int i = 0; i < 3; i++) c.client->select(1, i, true);
  c.capture();
  // The result counts the selected variables, 3, while the printed line counts the buffers made,
  // 2.
  EXPECT_EQ(c.client->sendSelection(1), 3);
  c.client->requestData(1);
  EXPECT_EQ(c.client->receiveData(1, NULL), 1);
  EXPECT_EQ(c.values(), (std::vector<float>{2, 4}));
  c.client->requestData(1);
  EXPECT_EQ(c.client->receiveData(1, NULL), 1);
  // Of the 10 bytes, the first 4 replace the float with 3. The 6 left are less than a double, so
  // that one keeps its 4.
  EXPECT_EQ(c.values(), (std::vector<float>{3, 4}));
  c.client->requestData(1);
  c.client->receiveData(1, NULL);
  c.collect();
  EXPECT_EQ(c.out, "Unknown type.\n\tadded 2 streams! Len 0!\n");
  EXPECT_EQ(c.values(), (std::vector<float>{3, 4}));
}

// Replies that break off, or that are not what was asked for, fail the
// receive and leave the client as it was.
struct BrokenVars {
  const char *what;
  Bytes reply;
  std::string report;
};

// Lengths so long that a frame's result, counted with its length field and
// the header, would not fit an int: refused before anything is allocated.
const uint32_t pastLargestPayload = 0x7FFFFFFFu - 31;
const std::string tooLarge = strerror(EOVERFLOW);

TEST(DataLogProtocol, BrokenVariableListsFail) {
  const BrokenVars cases[] = {
      {"closed before the reply", Bytes(), "recv1: "},
      {"closed inside the header", cat({le32(24), Bytes(10, 0)}), "recv1: "},
      {"closed after a record", cat({frame(header(MSG_VARS, 0, 2)), frame(nameRecord(0, 0, 0))}), "recv1: "},
      {"closed inside a name", cat({frame(header(MSG_VARS, 0, 1)), frame(nameRecord(0, 0, 5)), le32(5), text("ab", false)}),
       "recv3: "},
      {"a count that cannot be held", cat({frame(header(MSG_VARS, 0, 0xFFFFFFFFu)), frame(nameRecord(0, 0, 0))}), ""},
      {"a name too long to receive", cat({frame(header(MSG_VARS, 0, 1)), frame(nameRecord(0, 0, 0xFFFFFFFFu))}),
       "recv3: "},
      {"a name too long for the result",
       cat({frame(header(MSG_VARS, 0, 1)), frame(nameRecord(0, 0, pastLargestPayload))}), "recv3: " + tooLarge},
      {"another type of reply", frame(header(MSG_NO_DATA, 0, 0)), ""},
      {"an empty header frame", frame(Bytes()), "recv1: "},
  };
  for (const BrokenVars &k : cases) {
    SCOPED_TRACE(k.what);
    Conversation c;
    c.peer.expect(28);
    c.peer.reply(varsReply({{0, "kept"}}));
    c.peer.expect(28);
    // The script ends here and the peer closes, so a reply that breaks off is followed by the end
    // of the connection, not by silence.
    c.peer.reply(k.reply);
    c.connect();
    ASSERT_GT(c.client->requestVariables(), 0);
    c.client->select(1, 0, true);
    c.capture();
    errno = 0;  // a report must not show an earlier case's error
    EXPECT_LE(c.client->requestVariables(), 0);
    c.collect();
    EXPECT_NE(c.out.find("Failed request vars.\n"), std::string::npos);
    // rfind with position 0 tests only the start of the text, so this asks whether the error
    // output begins with the report.
    EXPECT_EQ(c.err.rfind(k.report, 0), 0u) << c.err;
    // The failed request must not have touched the earlier list or its selection, even where some
    // records of the new one had already arrived.
    EXPECT_EQ(names(*c.client), std::vector<std::string>{"kept"});
    EXPECT_EQ(c.client->selection(1)[0], 1);
  }
}

// Each case first stores an 8 through a good reply, then sends a broken one. receiveData() must
// return 0, report the error and leave the 8 in place. The two oversized cases send no payload
// frame at all, so the count in the header alone must be enough to refuse them.
TEST(DataLogProtocol, BrokenDataRepliesKeepTheValues) {
  const struct {
    Bytes reply;
    std::string report;
  } cases[] = {
      {Bytes(), "broken: "},                                                      // closed
      {cat({frame(header(MSG_DATA, 1, 4)), le32(4), Bytes{1, 2}}), "broken: "},  // closed inside the payload
      {frame(header(MSG_DATA, 1, 0x80000000u)), "broken: " + tooLarge},          // a length that cannot be held
      {frame(header(MSG_DATA, 1, pastLargestPayload)), "broken: " + tooLarge},   // nor counted in the result
      {varsReply({{0, "x"}}), "broken: "},                                        // another type of reply
  };
  for (const auto &k : cases) {
    const Bytes &reply = k.reply;
    Conversation c;
    c.peer.expect(28);
    c.peer.reply(varsReply({{0, "a"}}));
    // The selection of one variable, 28 + 4 + 1 bytes, and the data request after it.
    c.peer.expect(33 + 28);
    c.peer.reply(dataReply(floatBytes(8)));
    c.peer.expect(28);
    c.peer.reply(reply);
    c.connect();
    ASSERT_GT(c.client->requestVariables(), 0);
    c.client->select(1, 0, true);
    c.capture();
    c.client->sendSelection(1);
    c.client->requestData(1);
    ASSERT_EQ(c.client->receiveData(1, NULL), 1);
    c.client->requestData(1);
    errno = 0;  // a report must not show an earlier case's error
    EXPECT_EQ(c.client->receiveData(1, NULL), 0);
    c.collect();
    EXPECT_NE(c.err.find(k.report), std::string::npos) << c.err;
    EXPECT_EQ(c.values(), std::vector<float>{8});
  }
}

TEST(DataLogProtocol, AnnouncedLengthsCostMemoryOnlyAsTheyArrive) {
  // Nearly two gigabytes announced for a name and for a data payload, ten
  // bytes sent, then the connection ends.
  const uint32_t huge = 0x70000000u;
  // The peak never falls, so it has to be read before the first of the huge announcements.
  long before = AddressSpacePeakKiB();
  {
    Conversation c;
    c.peer.expect(28);
    c.peer.reply(cat({frame(header(MSG_VARS, 0, 1)), frame(nameRecord(0, 0, huge)), le32(huge), Bytes(10, 'x')}));
    c.connect();
    c.capture();
    EXPECT_LE(c.client->requestVariables(), 0);
    c.collect();
    EXPECT_EQ(c.err.rfind("recv3: ", 0), 0u) << c.err;
  }
  {
    Conversation c;
    c.peer.expect(28);
    c.peer.reply(varsReply({{0, "a"}}));
    c.peer.expect(33 + 28);
    c.peer.reply(dataReply(floatBytes(8)));
    c.peer.expect(28);
    c.peer.reply(cat({frame(header(MSG_DATA, 1, huge)), le32(huge), Bytes(10, 'x')}));
    c.connect();
    ASSERT_GT(c.client->requestVariables(), 0);
    c.client->select(1, 0, true);
    c.capture();
    c.client->sendSelection(1);
    c.client->requestData(1);
    ASSERT_EQ(c.client->receiveData(1, NULL), 1);
    c.client->requestData(1);
    EXPECT_EQ(c.client->receiveData(1, NULL), 0);
    c.collect();
    EXPECT_EQ(c.values(), std::vector<float>{8});
  }
  // The peer thread's stack and allocation arena count too; gigabytes must not.
  EXPECT_LT(AddressSpacePeakKiB() - before, 512 * 1024);
}

// The result and the whole flag answer different questions. The result is 1 for a data reply even
// if its payload is short or empty; whole is true only if the payload covers all 12 bytes of the
// selected values. Extra bytes at the end do no harm.
TEST(DataLogProtocol, ReceiveDataTellsWholeRepliesFromOthers) {
  // A float and a double selected: a whole reply is 12 bytes.
  const struct {
    const char *what;
    Bytes reply;
    int result;
    bool whole;
  } cases[] = {
      {"a whole reply", dataReply(cat({floatBytes(1), doubleBytes(2)})), 1, true},
      {"a longer payload", dataReply(cat({floatBytes(1), doubleBytes(2), Bytes(4, 0)})), 1, true},
      {"a payload too short", dataReply(cat({floatBytes(1), Bytes(4, 0)})), 1, false},
      {"an empty payload", frame(header(MSG_DATA, 1, 0)), 1, false},
      {"no data", frame(header(MSG_NO_DATA, 1, 0)), 0, false},
      {"another type of reply", frame(header(77, 1, 0)), 0, false},
      {"closed inside the reply", cat({frame(header(MSG_DATA, 1, 12)), le32(12), Bytes(3, 0)}), 0, false},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.what);
    Conversation c;
    c.peer.expect(28);
    c.peer.reply(varsReply({{0, "f"}, {2, "d"}}));
    c.peer.expect(34 + 28);
    c.peer.reply(k.reply);
    c.connect();
    ASSERT_GT(c.client->requestVariables(), 0);
    c.client->select(1, 0, true);
    c.client->select(1, 1, true);
    c.capture();
    c.client->sendSelection(1);
    c.client->requestData(1);
    // Starts as the opposite of the expected answer, so the case fails if receiveData() leaves the
    // flag unwritten.
    bool whole = !k.whole;
    EXPECT_EQ(c.client->receiveData(1, NULL, &whole), k.result);
    c.collect();
    EXPECT_EQ(whole, k.whole);
  }
}

// A server that answers the variable list and then falls silent, with a
// time-out short enough for a test.
struct SilentAfterList : Conversation {
  ScopedTimeout timeout;
  // The 0.3 seconds are set before connect() runs in the body, so they hold for the whole
  // conversation. The script gives one good value, 8, and then answers the second data request
  // only with beforeSilence.
  explicit SilentAfterList(const Bytes &beforeSilence) : timeout(0.3) {
    peer.expect(28);
    peer.reply(varsReply({{0, "a"}}));
    peer.expect(33 + 28);
    peer.reply(dataReply(floatBytes(8)));
    peer.expect(28);
    peer.reply(beforeSilence);
    // Keeps the connection open after the last bytes. If the script ended here instead, the client
    // would see a close and not a time-out.
    peer.readUntilClosed();
    connect();
    EXPECT_GT(client->requestVariables(), 0);
    client->select(1, 0, true);
    capture();
    client->sendSelection(1);
    client->requestData(1);
    EXPECT_EQ(client->receiveData(1, NULL), 1);
    collect();
  }
};

TEST(DataLogProtocol, AReplyThatStopsComingIsGivenUp) {
  const struct {
    const char *what;
    Bytes before;
  } cases[] = {
      {"never answered", Bytes()},
      {"inside the header", cat({le32(24), Bytes(8, 0)})},
      {"inside the payload", cat({frame(header(MSG_DATA, 1, 4)), le32(4), Bytes(2, 0)})},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.what);
    SilentAfterList c(k.before);
    // This request lets the peer send the case's partial bytes and then fall silent.
    c.client->requestData(1);
    c.capture();
    int64_t start = PeerWaitNowUs();
    bool whole = true;
    EXPECT_EQ(c.client->receiveData(1, NULL, &whole), 0);
    double took = SecondsSince(start);
    c.collect();
    // The lower bound leaves a little slack under the 0.3 seconds. The upper one is far below the
    // peer's own ten seconds, so it must be the client that gives up.
    EXPECT_GE(took, 0.25);
    EXPECT_LT(took, 2.3);
    EXPECT_FALSE(whole);
    EXPECT_NE(c.err.find(std::string("broken: ") + strerror(ETIMEDOUT)), std::string::npos) << c.err;
    EXPECT_EQ(c.values(), std::vector<float>{8}) << "the values stay as they were";
    EXPECT_FALSE(c.client->connected());

    // Down for good: every later exchange fails at once.
    start = PeerWaitNowUs();
    c.capture();
    EXPECT_LE(c.client->requestData(1), 0);
    EXPECT_EQ(c.client->receiveData(1, NULL), 0);
    EXPECT_LE(c.client->requestVariables(), 0);
    EXPECT_LT(c.client->sendSelection(1), 0);
    c.collect();
    // Four calls in less than a third of one time-out: none of them may wait for the peer again.
    EXPECT_LT(SecondsSince(start), 0.1);
    // The list received before the failure can still be read after the connection is down.
    EXPECT_EQ(names(*c.client), std::vector<std::string>{"a"});
  }
}

// The same time-out while waiting for the list. Here the failure shows on both streams: the
// request's message on stdout and the reason on stderr.
TEST(DataLogProtocol, AVariableListThatNeverComesIsGivenUp) {
  ScopedTimeout timeout(0.3);
  Conversation c;
  c.peer.expect(28);
  c.peer.readUntilClosed();
  c.connect();
  c.capture();
  int64_t start = PeerWaitNowUs();
  EXPECT_LE(c.client->requestVariables(), 0);
  double took = SecondsSince(start);
  c.collect();
  EXPECT_GE(took, 0.25);
  EXPECT_LT(took, 2.3);
  EXPECT_NE(c.out.find("Failed request vars.\n"), std::string::npos);
  EXPECT_EQ(c.err.rfind(std::string(" cannot receive data : ") + strerror(ETIMEDOUT), 0), 0u) << c.err;
  EXPECT_FALSE(c.client->connected());
}

TEST(DataLogProtocol, FailedSendsAreFailures) {
  Conversation c;
  c.peer.expect(28);
  c.peer.reply(varsReply({{0, "a"}}));
  c.connect();
  ASSERT_GT(c.client->requestVariables(), 0);
  c.peer.finish();  // the server is gone
  c.client->select(1, 0, true);
  int r = 1;
  // The first sends after the peer has closed can still succeed, since the system takes the bytes
  // before it learns that the other end is gone. The loop therefore repeats until a send fails, at
  // most 100 times.
  for (int i = 0; i < 100 && r >= 0; i++) r = c.client->sendSelection(1);
  EXPECT_EQ(r, -1);
  c.capture();
  EXPECT_EQ(c.client->receiveData(1, NULL), 0);
  c.collect();
}

TEST(DataLogProtocol, ConnectWhereNothingListens) {
  ScriptedPeer peer;
  // Listening and then closing yields an address whose port was free a moment ago, so the
  // connection is refused at once.
  ASSERT_TRUE(peer.listen());
  HostAddress address = peer.address();
  peer.stopListening();
  CaptureStdout();
  DataLogClient client(address);
  fflush(stdout);
  GetCapturedStdout();
  // Drops what was logged earlier, since the next takeLog() is compared with the exact message.
  // This failure goes to the logger, not to stderr.
  takeLog();
  EXPECT_EQ(client.connect(), 0);
  EXPECT_EQ(takeLog(), std::string("connect error. ") + strerror(ECONNREFUSED) + " \n");
  EXPECT_LE(client.requestVariables(), 0);
}

TEST(HostAddresses, ResolveAndPrint) {
  HostAddress a = resolveHost("127.0.0.1");
  // The address is kept in network byte order, so its first byte in memory is the 127 on any
  // machine.
  const unsigned char *b = (const unsigned char *)&a.ip;
  EXPECT_EQ((int)b[0], 127);
  EXPECT_EQ((int)b[3], 1);
  EXPECT_EQ(a.port, 0);
  EXPECT_EQ(resolveHost("localhost"), a);
  // An address of zero and a failed lookup both count as null, so a caller cannot tell them apart
  // with isNull().
  EXPECT_TRUE(resolveHost("0.0.0.0").isNull());
  EXPECT_TRUE(resolveHost(NULL).isNull());
  // A label of more than 63 characters fails before any resolver is asked.
  EXPECT_TRUE(resolveHost((std::string(70, 'x') + ".invalid").c_str()).isNull());
  // Starting with a digit means no lookup: a malformed address is all ones.
  EXPECT_EQ(resolveHost("1.2.3.x").ip, 0xFFFFFFFFu);
  EXPECT_EQ(resolveHost("9host").ip, 0xFFFFFFFFu);

  a.port = 5050;
  CaptureStdout();
  a.printAddress();
  DataLogClient client(a);
  fflush(stdout);
  // printAddress() writes no line end, so the line that the client's constructor prints follows
  // directly and closes it.
  EXPECT_EQ(GetCapturedStdout(), "addr:127.0.0.1 port:5050addr:127.0.0.1 port:5050\n");
}

}  // namespace
