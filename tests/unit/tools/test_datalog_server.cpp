// The reference data-log server, started as a program, with two clients of
// the library talking to it at once.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>

#include <memory>
#include <string>

#include "datalog_client.h"
#include "datalog_peer.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Starts the server in the background on a loopback address of its own;
// its process id, or 0.
int startServer(const std::string &args, HostAddress *where) {
  for (int attempt = 0; attempt < 20; attempt++) {
    std::string host = randomLoopback();
    std::string command = std::string("'") + QON_DATALOG_SERVER + "' --background --lifetime 60 --port 5050 --bind " +
                          host + " " + args + " 2>/dev/null";
    FILE *p = popen(command.c_str(), "r");
    int pid = 0;
    if (p && fscanf(p, "%d", &pid) != 1) pid = 0;
    if (p) pclose(p);
    if (pid > 0) {
      *where = resolveHost(host.c_str());
      where->port = 5050;
      return pid;
    }
  }
  return 0;
}

struct Quiet {
  Quiet() { CaptureStdout(); }
  ~Quiet() {
    fflush(stdout);
    GetCapturedStdout();
  }
};

std::unique_ptr<DataLogClient> connected(const HostAddress &where) {
  std::unique_ptr<DataLogClient> c(new DataLogClient(where));
  EXPECT_EQ(c->connect(), 1);
  EXPECT_GT(c->sendSetup(), 0);
  EXPECT_GT(c->requestVariables(), 0);
  return c;
}

std::vector<float> fetch(DataLogClient &c) {
  EXPECT_GT(c.requestData(1), 0);
  EXPECT_EQ(c.receiveData(1, NULL), 1);
  RingBufferSet *set = c.buffersOf(1);
  std::vector<float> v(set->bufferCount());
  if (!v.empty()) set->collectFloats(v.data(), 0);
  return v;
}

TEST(ReferenceServer, ServesClientsSideBySide) {
  HostAddress where;
  int pid = startServer("a:float:1.5 n:int:count d:double:-3 u:9:1", &where);
  ASSERT_GT(pid, 0);
  Quiet quiet;
  std::unique_ptr<DataLogClient> one = connected(where);
  std::unique_ptr<DataLogClient> two = connected(where);
  ASSERT_EQ(one->nameCount(), 4);

  // Nothing selected yet: no data.
  one->sendSelection(1);
  EXPECT_GT(one->requestData(1), 0);
  EXPECT_EQ(one->receiveData(1, NULL), 0);

  for (int i = 0; i < 4; i++) one->select(1, i, true);
  one->sendSelection(1);
  two->select(1, 1, true);
  two->sendSelection(1);
  // The first client's request waits while the second one is served.
  EXPECT_GT(one->requestData(1), 0);
  EXPECT_EQ(fetch(*two), std::vector<float>{1});
  EXPECT_EQ(fetch(*two), std::vector<float>{2});
  int param = -1;
  EXPECT_EQ(one->receiveData(1, &param), 1);
  EXPECT_EQ(param, 1);
  // Each connection counts its own replies; the unknown type sends nothing.
  EXPECT_EQ(fetch(*one), (std::vector<float>{1.5f, 2, -3}));
  kill(pid, SIGTERM);
}

}  // namespace
