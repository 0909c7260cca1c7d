// The reference acceptor, driven by the pipe library as a sender: it must
// decode every message a sender sends, answer with what its options ask
// for, and record the data packets as a dataset file.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "datafile.h"
#include "pipe.h"

// POSIX leaves the declaration of environ to the program. It is handed to posix_spawn so that the
// acceptor inherits this process's environment.
extern char **environ;

namespace {

// A missing file gives an empty string, just as an empty one does. SetUp relies on this while it
// waits for the port file to appear.
std::string ReadFile(const std::string &path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs one acceptor process per test in a temporary folder of its own. A test connects to port,
// sends, closes its pipe, and then calls Finish, after which the trace and the recording can be
// read. Googletest builds a new fixture for each test, so no process or folder is shared.
class Acceptor : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir_template[] = "/tmp/qon_acceptor_XXXXXX";
    dir = mkdtemp(dir_template);
    // Port 0 lets the system choose a free port, which the acceptor reports through the port file.
    // Exiting after one pipe is what lets Finish wait for the process, and the %d in the
    // recording's name becomes the pipe's number, hence rec1.dat in Recorded.
    std::vector<std::string> args = {QON_ACCEPTOR, "--port", "0", "--port-file", dir + "/port",
                                     "--trace", dir + "/trace", "--record", dir + "/rec%d.dat",
                                     "--event-after", "1:key some value", "--no-stdin",
                                     "--exit-after-pipes", "1", "--timeout", "30"};
    args.insert(args.end(), extra.begin(), extra.end());
    // The pointers refer to the strings inside args, so args must not change from here until the
    // spawn. The closing null is the end mark that posix_spawn requires.
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    ASSERT_EQ(posix_spawn(&pid, QON_ACCEPTOR, nullptr, nullptr, argv.data(), environ), 0);
    // Waits at most 2000 times 5 ms, about ten seconds. The port stays 0 while the file is missing
    // or empty, and the loop ends as soon as a number has been read.
    for (int i = 0; i < 2000 && port == 0; i++) {
      std::string text = ReadFile(dir + "/port");
      if (!text.empty()) port = atoi(text.c_str());
      else usleep(5000);
    }
    ASSERT_GT(port, 0);
  }
  void TearDown() override {
    // This also runs after a failed SetUp or an early return from a test, when the acceptor may
    // still be alive. After Finish the pid is 0 and there is nothing left to stop.
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    std::string rm = "rm -rf " + dir;
    if (system(rm.c_str()) != 0) ADD_FAILURE() << rm;
  }
  // Call this after PipeClose: the acceptor exits only once its pipe has ended, and waitpid blocks
  // until then. Reading the trace after the exit makes sure that its last lines are there.
  std::string Finish() {
    int status = 0;
    waitpid(pid, &status, 0);
    // Marks the process as reaped. TearDown would otherwise signal a process id that the system
    // may have given to another process.
    pid = 0;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return ReadFile(dir + "/trace");
  }
  // The first pipe's recording, read back; none when there is none.
  DataFile *Recorded() {
    // The caller owns the record returned and releases it with DataFileDestroy.
    FILE *in = fopen((dir + "/rec1.dat").c_str(), "rb");
    if (!in) return NULL;
    DataFile *file = NULL;
    DataFileRead(in, NULL, &file, NULL);
    fclose(in);
    return file;
  }
  std::string dir;
  pid_t pid = 0;
  int port = 0;
  std::vector<std::string> extra;  // more options, set before SetUp runs
};

std::vector<std::pair<std::string, std::string>> events;
void OnEvent(int, const char *key, const char *value) { events.push_back({key, value}); }

TEST_F(Acceptor, DecodesEverythingASenderSendsAndRecordsThePackets) {
  std::string host = "127.0.0.1," + std::to_string(port - 2050);
  Pipe *pipe = PipeConnect(0, host.c_str(), nullptr, OnEvent, nullptr, 0);
  ASSERT_NE(pipe, nullptr);
  // The values are passed as void pointers, which do not tell their type. The flag says that they
  // point to doubles, and it has to be set before the header sends the first values.
  pipe->flags |= PIPE_DOUBLE;
  double a = 0.5, b = -1, gain = 2;
  const char *names[] = {"a", "b", nullptr};
  void *values[] = {&a, &b, nullptr};
  const char *params[] = {"gain", nullptr};
  void *pvalues[] = {&gain, nullptr};
  ASSERT_EQ(PipeSendHeader(pipe, "M1", "I7", names, values, params, pvalues), 0);
  int types[] = {PIPE_MSG_DATA_FLOAT, PIPE_MSG_DATA_TEXT, PIPE_MSG_DATA_DOUBLE};
  for (int k = 0; k < 3; k++) {
    pipe->packet_type = types[k];
    // values holds the addresses of a and b, so assigning them is enough to change the next
    // packet. The three packets carry 0.25 and 0, 1.25 and -1.5, 2.25 and -3. As k is an int, -k
    // is plain 0 in the first round and the trace shows "0", not "-0".
    a = k + 0.25;
    b = -k * 1.5;
    ASSERT_EQ(PipeSendData(pipe, values), 2);
  }
  ASSERT_EQ(PipeSendValue(pipe, "a", 9.5), 0);
  // The event the acceptor sends after the first packet.
  for (int i = 0; i < 1000000 && events.empty(); i++) ASSERT_NE(PipePoll(pipe), -1);
  // The pipe may be closed only after the polling above has brought the event in, since nothing is
  // received through it afterwards.
  PipeClose(pipe);
  ASSERT_EQ(events.size(), 1u);
  // The option's text is split at its first space: "key" is the key, and the rest, with its own
  // space, is the value.
  EXPECT_EQ(events[0], std::make_pair(std::string("key"), std::string("some value")));

  std::string trace = Finish();
  for (const char *line : {
           "pipe 1: header model=M1 individual=I7 variables=2 parameters=1\n",
           "pipe 1: variable 0 'a' = 0.5\n", "pipe 1: variable 1 'b' = -1\n",
           "pipe 1: parameter 'gain' = 2\n", "pipe 1: header end\n",
           "pipe 1: data 1 (type 11, 12 bytes): 0.25 0\n",
           "pipe 1: sent event key some value\n",
           "pipe 1: data 2 (type 4, 21 bytes): 1.25 -1.5\n",
           "pipe 1: data 3 (type 12, 24 bytes): 2.25 -3\n", "pipe 1: value 'a' = 9.5\n",
           "pipe 1: close received\n", "pipe 1: closed after 3 data packets\n"}) {
    // Each line is looked for separately, so this checks that the lines are present but not their
    // order.
    EXPECT_NE(trace.find(line), std::string::npos) << line << "in\n" << trace;
  }

  DataFile *file = Recorded();
  ASSERT_NE(file, nullptr);
  EXPECT_STREQ(file->model, "M1");
  EXPECT_STREQ(file->individual, "I7");
  EXPECT_EQ(file->dt, 0.008f) << "the dt of a recording without --dt";
  ASSERT_EQ(file->var_count, 2);
  ASSERT_EQ(file->frames_read, 3);
  EXPECT_STREQ(file->vars[0]->name, "a");
  std::vector<float> got_a(file->vars[0]->samples, file->vars[0]->samples + 3);
  std::vector<float> got_b(file->vars[1]->samples, file->vars[1]->samples + 3);
  // The single value 9.5 sent after the last packet makes no frame and does not alter one: the
  // last sample of a is still 2.25.
  EXPECT_EQ(got_a, (std::vector<float>{0.25f, 1.25f, 2.25f}));
  EXPECT_EQ(got_b, (std::vector<float>{0.0f, -1.5f, -3.0f}));
  DataFileDestroy(file);
}

TEST_F(Acceptor, RecordsAVariableDeclaredAfterTheFirstPackets) {
  std::string host = "127.0.0.1," + std::to_string(port - 2050);
  Pipe *pipe = PipeConnect(0, host.c_str(), nullptr, nullptr, nullptr, 0);
  ASSERT_NE(pipe, nullptr);
  pipe->flags |= PIPE_DOUBLE;
  pipe->packet_type = PIPE_MSG_DATA_FLOAT;
  double a = 1;
  const char *names[] = {"a", nullptr};
  void *values[] = {&a, nullptr};
  ASSERT_EQ(PipeSendHeader(pipe, "M", "I", names, values, nullptr, nullptr), 0);
  ASSERT_EQ(PipeSendData(pipe, values), 1);
  // Writes the declaration straight to the connection, as type byte, name, space and value. The
  // pipe's own variable count is not touched, so the next PipeSendData still sends one value.
  ASSERT_EQ(WriteNetFormatted(pipe->net, pipe->socket, "%c%s %g", PIPE_MSG_VARIABLE, "late", 7.0), 0);
  a = 2;
  ASSERT_EQ(PipeSendData(pipe, values), 1);
  PipeClose(pipe);

  std::string trace = Finish();
  EXPECT_NE(trace.find("pipe 1: recorded 2 frames of 2 variables"), std::string::npos) << trace;
  DataFile *file = Recorded();
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(file->var_count, 2);
  ASSERT_EQ(file->frames_read, 2);
  std::vector<float> got_a(file->vars[0]->samples, file->vars[0]->samples + 2);
  std::vector<float> got_late(file->vars[1]->samples, file->vars[1]->samples + 2);
  EXPECT_EQ(got_a, (std::vector<float>{1.0f, 2.0f}));
  // The first frame came before the declaration and is given the declared value, 7. The second
  // packet carries only a, so late keeps 7 there as well.
  EXPECT_EQ(got_late, (std::vector<float>{7.0f, 7.0f}));
  DataFileDestroy(file);
}

// The pipe does not tell its sender's rate; --dt gives the recordings'.
class AcceptorWithDt : public Acceptor {
 protected:
  // The constructor runs before SetUp, which builds the command line from extra; setting it in a
  // test body would be too late.
  AcceptorWithDt() { extra = {"--dt", "0.01"}; }
};

TEST_F(AcceptorWithDt, WritesTheGivenDt) {
  std::string host = "127.0.0.1," + std::to_string(port - 2050);
  Pipe *pipe = PipeConnect(0, host.c_str(), nullptr, nullptr, nullptr, 0);
  ASSERT_NE(pipe, nullptr);
  pipe->flags |= PIPE_DOUBLE;
  double a = 1;
  const char *names[] = {"a", nullptr};
  void *values[] = {&a, nullptr};
  ASSERT_EQ(PipeSendHeader(pipe, "M", "I", names, values, nullptr, nullptr), 0);
  ASSERT_EQ(PipeSendData(pipe, values), 1);
  PipeClose(pipe);
  std::string trace = Finish();
  EXPECT_NE(trace.find("pipe 1: recorded 1 frames of 1 variables"), std::string::npos) << trace;
  DataFile *file = Recorded();
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->dt, 0.01f);
  EXPECT_EQ(file->frames_read, 1);
  DataFileDestroy(file);
}

std::vector<std::pair<std::string, std::string>> requests;
int OnRequest(int, const char *name, const char *argument) {
  requests.push_back({name, argument});
  return 0;
}

class AcceptorWithLongRequest : public Acceptor {
 protected:
  AcceptorWithLongRequest() {
    // Both requests are due after packet 1. The second one shows that the acceptor carries on
    // after refusing the first.
    extra = {"--request-after", "1:" + std::string(70000, 'x'), "--request-after", "1:after it"};
  }
};

TEST_F(AcceptorWithLongRequest, RefusesARequestTooLongForOneMessage) {
  std::string host = "127.0.0.1," + std::to_string(port - 2050);
  Pipe *pipe = PipeConnect(0, host.c_str(), nullptr, nullptr, OnRequest, 0);
  ASSERT_NE(pipe, nullptr);
  // The list is shared by several tests, and an entry left by an earlier one would end the polling
  // loop at once.
  requests.clear();
  ASSERT_EQ(PipeSendHeader(pipe, "M", "I", nullptr, nullptr, nullptr, nullptr), 0);
  // A pipe without variables sends a packet with no values, hence the result 0. It still counts as
  // packet 1 and sets off the requests.
  ASSERT_EQ(PipeSendData(pipe, nullptr), 0);
  for (int i = 0; i < 1000000 && requests.empty(); i++) ASSERT_NE(PipePoll(pipe), -1);
  PipeClose(pipe);
  using P = std::pair<std::string, std::string>;
  EXPECT_EQ(requests, (std::vector<P>{{"after", "it"}}));
  std::string trace = Finish();
  EXPECT_NE(trace.find("pipe 1: request of 70000 characters too long, not sent\n"), std::string::npos)
      << trace;
}

// A recording longer than the acceptor keeps in memory, with a variable
// declared in the middle: every frame comes back, in order, the late
// variable's declared value in the frames before it.
// The acceptor asks for "done" once it has every packet, so that the
// sender closes only then.
class AcceptorOfManyFrames : public Acceptor {
 protected:
  // 70000 is the sum of before and after in the test below. If it were larger than the number of
  // packets sent, the request would never come.
  AcceptorOfManyFrames() { extra = {"--request-after", "70000:done now"}; }
};

TEST_F(AcceptorOfManyFrames, RecordsMoreFramesThanItHoldsInMemory) {
  std::string host = "127.0.0.1," + std::to_string(port - 2050);
  Pipe *pipe = PipeConnect(0, host.c_str(), nullptr, nullptr, OnRequest, 0);
  ASSERT_NE(pipe, nullptr);
  requests.clear();
  pipe->flags |= PIPE_DOUBLE;
  pipe->packet_type = PIPE_MSG_DATA_FLOAT;
  double a = 0, b = 0, late = 0;
  const char *names[] = {"a", "b", nullptr};
  // Two lists over the same variables: two is used until late is declared, values from then on.
  void *values[] = {&a, &b, &late, nullptr};
  void *two[] = {&a, &b, nullptr};
  ASSERT_EQ(PipeSendHeader(pipe, "M", "I", names, two, nullptr, nullptr), 0);
  const int before = 40000, after = 30000;
  for (int f = 0; f < before; f++) {
    a = f, b = -f;
    ASSERT_EQ(PipeSendData(pipe, two), 2);
  }
  ASSERT_EQ(WriteNetFormatted(pipe->net, pipe->socket, "%c%s %g", PIPE_MSG_VARIABLE, "late", 5.5), 0);
  // The declaration above went past the pipe's bookkeeping, so the count is raised by hand. With 2
  // left here, PipeSendData would go on sending only a and b.
  pipe->tx_var_count = 3;
  for (int f = before; f < before + after; f++) {
    a = f, b = -f, late = 0.5 * f;
    ASSERT_EQ(PipeSendData(pipe, values), 3);
  }
  for (int i = 0; i < 10000000 && requests.empty(); i++) ASSERT_NE(PipePoll(pipe), -1);
  PipeClose(pipe);

  std::string trace = Finish();
  EXPECT_NE(trace.find("pipe 1: recorded 70000 frames of 3 variables"), std::string::npos);
  DataFile *file = Recorded();
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(file->var_count, 3);
  ASSERT_EQ(file->frames_read, before + after);
  // Mismatches are counted and checked once, so a shifted recording gives one failure instead of
  // tens of thousands.
  int wrong = 0;
  for (int f = 0; f < before + after; f++) {
    // Frames 0 to 39999 expect the declared 5.5, and frame 40000 is the first with a sent value,
    // 20000. Whole and half numbers of this size are exact in a float, so the comparison needs no
    // tolerance.
    float want_late = f < before ? 5.5f : (float)(0.5 * f);
    wrong += file->vars[0]->samples[f] != (float)f || file->vars[1]->samples[f] != (float)-f ||
             file->vars[2]->samples[f] != want_late;
  }
  EXPECT_EQ(0, wrong);
  DataFileDestroy(file);
}

}  // namespace
