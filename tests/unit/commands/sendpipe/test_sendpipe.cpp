// The send-pipe command's logic without the host: slot numbers, name
// matrices, the slot table and the request queue.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include "loopback_peer.h"
#include "one_word.h"
#include "send_pipe_open.h"
#include "sendpipe_actions.h"
#include "sendpipe_print.h"
#include "sendpipe_slots.h"

namespace {

std::string printed;
void Capture(const char *text) { printed += text; }
// Keeps only the lines that are not about a received request.
void CaptureNotices(const char *text) {
  if (strncmp(text, "Received ", 9) != 0) printed += text;
}

class SendPipe : public ::testing::Test {
 protected:
  void SetUp() override {
    printed.clear();
    SendPipeSetPrinter(Capture);
  }
  void TearDown() override {
    for (int s = SENDPIPE_SLOTS - 1; s >= 0; s--) SendPipeClose(s);
    ClearRemoteRequests();
    SendPipeSetPrinter(nullptr);
  }
};

TEST_F(SendPipe, SlotNumbers) {
  struct Case {
    double value;
    int result, slot;
  } cases[] = {{0, SENDPIPE_OK, 0},          {99.9, SENDPIPE_OK, 99},       {-0.5, SENDPIPE_OK, 0},
               {100, SENDPIPE_BAD_SLOT, -1}, {-1, SENDPIPE_BAD_SLOT, -1},   {NAN, SENDPIPE_BAD_SLOT, -1},
               {1e300, SENDPIPE_BAD_SLOT, -1}};
  for (const Case &c : cases) {
    int slot = -1;
    EXPECT_EQ(SendPipeSlotNumber(c.value, &slot), c.result) << c.value;
    EXPECT_EQ(slot, c.slot) << c.value;
  }
}

TEST_F(SendPipe, NameMatrixRowsKeepTheirPadding) {
  LoopbackPeer peer;
  // Rows "x  " and "yy ", column by column.
  const char matrix[] = {'x', 'y', ' ', 'y', ' ', ' '};
  ASSERT_EQ(SendPipeOpen(0, peer.hostspec().c_str(), "M", "I", matrix, 2, 3), SENDPIPE_OK);
  Dataset *d = sendpipe_slots[0].dataset;
  ASSERT_EQ(d->stream_count, 2);
  EXPECT_STREQ(DatasetStreamAt(d, 0)->name, "x  ");
  EXPECT_STREQ(DatasetStreamAt(d, 1)->name, "yy ");
  EXPECT_EQ(DatasetStreamAt(d, 1)->value_cell, &sendpipe_slots[0].values[1]);
}

// A name longer than a stream holds would be cut, and two names that
// differ only past it would read as one: refused before anything opens.
TEST_F(SendPipe, LongNamesAreRefused) {
  LoopbackPeer peer;
  std::string a(128, 'n'), b(128, 'n');
  b[127] = 'b';
  std::string matrix;
  for (size_t j = 0; j < a.size(); j++) {
    matrix += a[j];
    matrix += b[j];
  }
  EXPECT_EQ(SendPipeOpen(0, peer.hostspec().c_str(), "M", "I", matrix.data(), 2, 128), SENDPIPE_LONG_NAME);
  EXPECT_FALSE(SlotInUse(0));
  matrix.clear();
  for (size_t j = 0; j < 127; j++) {
    matrix += a[j];
    matrix += j == 126 ? 'b' : b[j];
  }
  ASSERT_EQ(SendPipeOpen(0, peer.hostspec().c_str(), "M", "I", matrix.data(), 2, 127), SENDPIPE_OK);
  EXPECT_EQ(strlen(DatasetStreamAt(sendpipe_slots[0].dataset, 1)->name), 127u);
}

// Only "host" and "host,N" with N a whole number name an acceptor.
TEST_F(SendPipe, HostsWithJunkAfterTheOffsetAreRefused) {
  struct Case {
    const char *host;
    bool valid;
  } cases[] = {{"h", true},        {"h,3", true},  {"h,-1", true},  {"h,+2", true}, {"h,184,5", false},
               {"h,3x", false},    {"h,", false},  {",3", false},   {"h, 3", false}, {"h,-", false}};
  for (const Case &c : cases) EXPECT_EQ(c.valid, SendPipeHostIsValid(c.host)) << c.host;
  EXPECT_EQ(SENDPIPE_BAD_HOST, SendPipeOpenBroadcast(0, "127.0.0.1,1x", "M", "I"));
  EXPECT_FALSE(SlotInUse(0));
}

// A model or individual that the acceptor would not read as one word is
// refused before any connection is made, and the text says why.
TEST_F(SendPipe, ModelAndIndividualAreOneWord) {
  struct Case {
    const char *text;
    const char *problem;
  } cases[] = {
      {"walker", ""},
      {"w\xC3\xA9", ""},  // é: letters of any language
      {"", "The model must be one word, not empty."},
      {"my model", "The model must be one word, without white space: 'my model' has a blank at character 3."},
      {"m ", "The model must be one word, without white space: 'm ' has a blank at character 2."},
      {"a\tb", "The model must be one word, without white space: 'a\\tb' has a tab at character 2."},
      {"a\r\n", "The model must be one word, without white space: 'a\\r\\n' has a line end at character 2."},
      {"a\x1F", "The model must be one word, without white space: 'a\\x1F' has white space at character 2."},
      {"ab\xE2\x80\x83",  // an em space, shown as it is
       "The model must be one word, without white space: 'ab\xE2\x80\x83' has white space at character 3."},
      {"\x01 ", "The model must be one word, without white space: '\\x01 ' has a blank at character 2."},
  };
  for (const Case &c : cases) {
    char text[256];
    SendPipeWordProblem("model", c.text, text, sizeof text);
    EXPECT_STREQ(text, c.problem) << c.text;
    EXPECT_EQ(SendPipeIsOneWord(c.text), !*c.problem) << c.text;
  }
  // A long text is cut in the message.
  std::string long_text = std::string(70, 'x') + " y";
  char text[256];
  SendPipeWordProblem("individual", long_text.c_str(), text, sizeof text);
  EXPECT_EQ(std::string(text), "The individual must be one word, without white space: '" + std::string(63, 'x') +
                                   "...' has a blank at character 71.");

  LoopbackPeer peer;
  std::string host = peer.hostspec();
  const char names[] = {'a'};
  EXPECT_EQ(SendPipeOpen(0, host.c_str(), "my model", "I", names, 1, 1), SENDPIPE_BAD_MODEL);
  EXPECT_EQ(SendPipeOpen(0, host.c_str(), "M", "", names, 1, 1), SENDPIPE_BAD_INDIVIDUAL);
  EXPECT_EQ(SendPipeOpenBroadcast(0, host.c_str(), "M\n", "I"), SENDPIPE_BAD_MODEL);
  EXPECT_EQ(SendPipeOpenBroadcast(0, host.c_str(), "M", "s 01"), SENDPIPE_BAD_INDIVIDUAL);
  EXPECT_FALSE(SlotInUse(0));
  EXPECT_FALSE(peer.Connected()) << "nothing reached the acceptor";
  ASSERT_EQ(SendPipeOpenBroadcast(0, host.c_str(), "M", "I"), SENDPIPE_OK);
  EXPECT_TRUE(peer.Connected());
}

// Names given one by one are taken as they are, neither cut nor padded.
TEST_F(SendPipe, NamesOneByOne) {
  LoopbackPeer peer;
  std::string host = peer.hostspec();
  const char *names[] = {"hip", "knee_angle", "t"};
  ASSERT_EQ(SendPipeOpenNames(0, host.c_str(), "M", "I", names, 3), SENDPIPE_OK);
  Dataset *d = sendpipe_slots[0].dataset;
  ASSERT_EQ(d->stream_count, 3);
  for (int i = 0; i < 3; i++) EXPECT_STREQ(DatasetStreamAt(d, i)->name, names[i]);
  EXPECT_EQ(DatasetStreamAt(d, 2)->value_cell, &sendpipe_slots[0].values[2]);
  EXPECT_EQ(SendPipeOpenNames(0, host.c_str(), "M", "I", names, 3), SENDPIPE_ALREADY_OPEN);
  std::string longest(127, 'n'), longer(128, 'n');
  const char *fit[] = {longest.c_str()}, *too_long[] = {"a", longer.c_str()}, *twice[] = {"a", "b", "a"};
  EXPECT_EQ(SendPipeOpenNames(1, host.c_str(), "M", "I", too_long, 2), SENDPIPE_LONG_NAME);
  EXPECT_EQ(SendPipeOpenNames(1, host.c_str(), "M", "I", twice, 3), SENDPIPE_REPEATED_NAME);
  EXPECT_FALSE(SlotInUse(1));
  ASSERT_EQ(SendPipeOpenNames(1, host.c_str(), "M", "I", fit, 1), SENDPIPE_OK);
  EXPECT_EQ(strlen(DatasetStreamAt(sendpipe_slots[1].dataset, 0)->name), 127u);
}

TEST_F(SendPipe, FailedOpenLeavesTheOtherSlotsInPlace) {
  LoopbackPeer peer;
  int gone_port;
  {
    LoopbackPeer gone;
    gone_port = gone.port();
  }
  std::string nowhere = "127.0.0.1," + std::to_string(gone_port - 2050);
  ASSERT_EQ(SendPipeOpenBroadcast(3, peer.hostspec().c_str(), "M", "I"), SENDPIPE_OK);
  Dataset *third = sendpipe_slots[3].dataset;
  EXPECT_EQ(SendPipeOpenBroadcast(2, nowhere.c_str(), "M", "I"), SENDPIPE_OPEN_FAILED);
  EXPECT_FALSE(SlotInUse(2));
  EXPECT_EQ(sendpipe_slots[3].dataset, third);
  EXPECT_EQ(SendPipeOpenBroadcast(3, peer.hostspec().c_str(), "M", "I"), SENDPIPE_ALREADY_OPEN);
  // Closing a free slot does nothing; closing one in use renumbers the
  // later slots: slot 3 becomes slot 2.
  SendPipeClose(1);
  EXPECT_EQ(sendpipe_slots[3].dataset, third);
  ASSERT_EQ(SendPipeOpenBroadcast(1, peer.hostspec().c_str(), "M", "I"), SENDPIPE_OK);
  SendPipeClose(1);
  EXPECT_EQ(sendpipe_slots[2].dataset, third);
  EXPECT_EQ(SendPipeQuery(2), 1);
  EXPECT_EQ(SendPipeQuery(3), 0);
}

TEST_F(SendPipe, RenumberingAtTheTopSlot) {
  LoopbackPeer peer;
  std::string spec = peer.hostspec();
  ASSERT_EQ(SendPipeOpenBroadcast(98, spec.c_str(), "M", "I"), SENDPIPE_OK);
  ASSERT_EQ(SendPipeOpenBroadcast(99, spec.c_str(), "M", "I"), SENDPIPE_OK);
  Dataset *top = sendpipe_slots[99].dataset;
  double *top_values = sendpipe_slots[99].values;
  // Closing slot 98 moves slot 99 down and leaves 99 free.
  SendPipeClose(98);
  EXPECT_EQ(sendpipe_slots[98].dataset, top);
  EXPECT_EQ(sendpipe_slots[98].values, top_values);
  EXPECT_FALSE(SlotInUse(99));
  EXPECT_EQ(sendpipe_slots[99].values, nullptr);
  EXPECT_EQ(SendPipeQuery(98), 1);
  EXPECT_EQ(SendPipeQuery(99), 0);
  // Slot 99 itself opens and closes; nothing below it moves.
  ASSERT_EQ(SendPipeOpenBroadcast(99, spec.c_str(), "M", "I"), SENDPIPE_OK);
  EXPECT_EQ(SendPipeQuery(99), 1);
  SendPipeClose(99);
  EXPECT_FALSE(SlotInUse(99));
  EXPECT_EQ(sendpipe_slots[98].dataset, top);
}

TEST_F(SendPipe, TimeOutTakesPositiveSecondsOrInfinity) {
  struct Case {
    double seconds;
    int result;
    double after;
  } cases[] = {{2.5, SENDPIPE_OK, 2.5},           {INFINITY, SENDPIPE_OK, INFINITY},
               {0, SENDPIPE_BAD_TIMEOUT, INFINITY}, {-1, SENDPIPE_BAD_TIMEOUT, INFINITY},
               {-INFINITY, SENDPIPE_BAD_TIMEOUT, INFINITY}, {NAN, SENDPIPE_BAD_TIMEOUT, INFINITY},
               {1e-3, SENDPIPE_OK, 1e-3}};
  EXPECT_EQ(SendPipeTimeout(), 10);
  for (const Case &c : cases) {
    EXPECT_EQ(SendPipeSetTimeout(c.seconds), c.result) << c.seconds;
    EXPECT_EQ(SendPipeTimeout(), c.after) << c.seconds;
  }
  EXPECT_STREQ(SendPipeErrorText(SENDPIPE_BAD_TIMEOUT),
               "The time-out is a positive number of seconds, or Inf to wait for ever.");
  SendPipeSetTimeout(10);
}

TEST_F(SendPipe, SendChecksTheSlotAndTheData) {
  LoopbackPeer peer;
  double data[3] = {1, 2, 3};
  EXPECT_EQ(SendPipeSendFrame(0, data, 3), SENDPIPE_NOT_OPEN);
  EXPECT_EQ(SendPipeSendValue(0, 1), SENDPIPE_NOT_OPEN);
  const char names[] = {'a', 'b'};
  ASSERT_EQ(SendPipeOpen(0, peer.hostspec().c_str(), "M", "I", names, 2, 1), SENDPIPE_OK);
  EXPECT_EQ(SendPipeSendFrame(0, data, 3), SENDPIPE_BAD_DATA);
  EXPECT_EQ(SendPipeSendValue(0, 1), SENDPIPE_SEND_FAILED);
  EXPECT_EQ(SendPipeSendFrame(0, data, 2), SENDPIPE_OK);
  EXPECT_EQ(sendpipe_slots[0].values[1], 2);
}

TEST_F(SendPipe, RequestsQueueOldestFirstAndAreCut) {
  // Longer than a printed line's usual buffer: the "Received" line still
  // shows the whole name and ends the line.
  std::string longer(3000, 'r');
  QueueRemoteRequest(0, "one", "1");
  QueueRemoteRequest(0, longer.c_str(), longer.c_str());
  EXPECT_EQ(printed, "Received   remote function request: one\n"
                     "Received   remote function request: " + longer + "\n");
  printed.clear();
  RemoteRequest r;
  int handed = 0;
  ASSERT_EQ(SendPipePoll(&r, &handed), SENDPIPE_OK);
  EXPECT_EQ(handed, 1);
  EXPECT_STREQ(r.name, "one");
  EXPECT_STREQ(r.argument, "1");
  ASSERT_EQ(SendPipePoll(&r, &handed), SENDPIPE_OK);
  EXPECT_EQ(std::string(r.name), longer.substr(0, 1023));
  EXPECT_EQ(std::string(r.argument), longer.substr(0, 1023));
  EXPECT_EQ(printed, "Forwarding remote function request: one\n"
                     "Forwarding remote function request: " + longer.substr(0, 1023) + "\n");
  ASSERT_EQ(SendPipePoll(&r, &handed), SENDPIPE_OK);
  EXPECT_EQ(handed, 0);
}

TEST_F(SendPipe, RequestQueueHoldsWhatArrivedWithinItsBound) {
  // Short requests cost their own bytes, not a fixed record each.
  QueueRemoteRequest(0, "a", "");
  size_t one = RemoteRequestBytes();
  EXPECT_LT(one, 64u);
  // A peer that floods requests fills the queue up to its bound; later
  // ones are dropped, with one line that says so.
  SendPipeSetPrinter(CaptureNotices);
  printed.clear();
  int queued = 1;
  while (queued < 10000000 && QueueRemoteRequest(0, "a", "") == 0) queued++;
  EXPECT_EQ(RemoteRequestCount(), queued);
  EXPECT_LE(RemoteRequestBytes(), (size_t)REMOTE_QUEUE_BYTES);
  EXPECT_GT(RemoteRequestBytes(), (size_t)REMOTE_QUEUE_BYTES - one);
  EXPECT_EQ(QueueRemoteRequest(0, "b", ""), -1);
  EXPECT_EQ(printed, "Remote function request queue full (" + std::to_string(queued) +
                         " requests): later requests are dropped until action 400 takes some.\n");
  // Taking one makes room for one; the oldest come out first.
  RemoteRequest r;
  ASSERT_EQ(TakeRemoteRequest(&r), 1);
  EXPECT_STREQ(r.name, "a");
  EXPECT_EQ(QueueRemoteRequest(0, "last", "x y"), 0);
  EXPECT_EQ(RemoteRequestCount(), queued);
  printed.clear();
  ClearRemoteRequests();
  EXPECT_EQ(RemoteRequestBytes(), 0u);
}

}  // namespace
