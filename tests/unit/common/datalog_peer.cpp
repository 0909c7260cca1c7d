/*
 * Builds the little-endian byte strings of the data-log wire format and plays a queued list of
 * steps against one client on a thread of its own. The caller listens first, queues the steps,
 * then calls start(); run() walks the steps and appends what it reads to received. The steps,
 * received and allRead have no lock, so steps are queued before start() and results are read after
 * finish() has joined the thread.
 */
#include "datalog_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <random>

enum { STEP_EXPECT, STEP_REPLY, STEP_UNTIL_CLOSED, STEP_PAUSE };

Bytes le32(uint32_t value) {
  return Bytes{(unsigned char)value, (unsigned char)(value >> 8), (unsigned char)(value >> 16),
               (unsigned char)(value >> 24)};
}

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The 4-byte length does not count itself: a 24-byte header becomes a frame of 28 bytes, the
// figure the tests' expect() sums are built from.
Bytes frame(const Bytes &payload) { return cat({le32((uint32_t)payload.size()), payload}); }

// Six 32-bit words in the order type, size, param, count, 0, option, which is not the order of the
// arguments.
Bytes header(int32_t type, int32_t param, uint32_t count, int32_t size, int32_t option) {
  return cat({le32((uint32_t)type), le32((uint32_t)size), le32((uint32_t)param), le32(count), le32(0),
              le32((uint32_t)option)});
}

// A record is 16 bytes, 20 once framed. nameLength is only announced; nothing here ties it to the
// name frame that follows, so a test can make the two disagree.
Bytes nameRecord(int32_t tag, int32_t type, uint32_t nameLength) {
  return cat({le32((uint32_t)tag), le32((uint32_t)type), le32(nameLength), le32(0xDEADBEEF)});
}

Bytes text(const std::string &s, bool withZero) {
  Bytes b(s.begin(), s.end());
  if (withZero) b.push_back(0);
  return b;
}

Bytes floatBytes(float value) {
  uint32_t bits;
  memcpy(&bits, &value, 4);
  return le32(bits);
}

Bytes doubleBytes(double value) {
  uint64_t bits;
  memcpy(&bits, &value, 8);
  return cat({le32((uint32_t)bits), le32((uint32_t)(bits >> 32))});
}

std::string randomLoopback() {
  std::random_device seed;
  std::mt19937 pick(seed());
  std::uniform_int_distribution<int> byte(1, 254);
  return "127." + std::to_string(byte(pick)) + "." + std::to_string(byte(pick)) + "." +
         std::to_string(byte(pick));
}

ScriptedPeer::ScriptedPeer() : listener(-1), ip(0), port(0), allRead(true) {}

// Joins before closing, because run() may still be polling or accepting on listener.
ScriptedPeer::~ScriptedPeer() {
  if (worker.joinable()) worker.join();
  if (listener >= 0) close(listener);
}

bool ScriptedPeer::listen(const char *dotted, int wanted) {
  listener = socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  struct sockaddr_in a;
  memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  a.sin_port = htons((uint16_t)wanted);
  inet_pton(AF_INET, dotted, &a.sin_addr);
  if (bind(listener, (struct sockaddr *)&a, sizeof a) != 0 || ::listen(listener, 4) != 0) {
    close(listener);
    listener = -1;
    return false;
  }
  socklen_t size = sizeof a;
  // With port 0 the system picks one, so the real port is read back. ip stays in network byte
  // order, port is turned into host order.
  getsockname(listener, (struct sockaddr *)&a, &size);
  ip = a.sin_addr.s_addr;
  port = ntohs(a.sin_port);
  return true;
}

HostAddress ScriptedPeer::address() const {
  HostAddress h = {ip, (uint16_t)port};
  return h;
}

void ScriptedPeer::expect(size_t bytes) { steps.push_back(Step{STEP_EXPECT, bytes, Bytes()}); }
void ScriptedPeer::reply(const Bytes &bytes) { steps.push_back(Step{STEP_REPLY, 0, bytes}); }
void ScriptedPeer::readUntilClosed() { steps.push_back(Step{STEP_UNTIL_CLOSED, 0, Bytes()}); }

void ScriptedPeer::pause(int milliseconds) { steps.push_back(Step{STEP_PAUSE, (size_t)milliseconds, Bytes()}); }

void ScriptedPeer::stopListening() {
  if (listener >= 0) close(listener);
  listener = -1;
}

void ScriptedPeer::start() { worker = std::thread(&ScriptedPeer::run, this); }

Bytes ScriptedPeer::finish() {
  if (worker.joinable()) worker.join();
  return received;
}

static bool readSome(int fd, Bytes &into, size_t limit) {
  unsigned char buffer[4096];
  size_t want = limit < sizeof buffer ? limit : sizeof buffer;
  ssize_t n = recv(fd, buffer, want, 0);
  if (n <= 0) return false;
  into.insert(into.end(), buffer, buffer + n);
  return true;
}

void ScriptedPeer::run() {
  struct pollfd waiting = {listener, POLLIN, 0};
  int fd = poll(&waiting, 1, 10000) == 1 ? accept(listener, NULL, NULL) : -1;
  if (fd < 0) {
    allRead = false;
    return;
  }
  struct timeval patience = {10, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  for (const Step &step : steps) {
    if (step.kind == STEP_EXPECT) {
      // The target limits each read to this step's bytes, so bytes sent early for a later step
      // stay in the socket and are counted there.
      size_t target = received.size() + step.count;
      while (received.size() < target)
        if (!readSome(fd, received, target - received.size())) break;
      if (received.size() < target) allRead = false;
    } else if (step.kind == STEP_REPLY) {
      // MSG_NOSIGNAL keeps a client that has already closed from ending the test program with
      // SIGPIPE.
      if (!step.bytes.empty()) send(fd, step.bytes.data(), step.bytes.size(), MSG_NOSIGNAL);
    } else if (step.kind == STEP_PAUSE) {
      std::this_thread::sleep_for(std::chrono::milliseconds(step.count));
    } else {
      while (readSome(fd, received, 4096)) {
      }
    }
  }
  close(fd);
}
