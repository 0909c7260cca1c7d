#pragma once
// A scripted peer for the data-log tests: it listens on a loopback address,
// accepts one connection and plays a script of reads and replies, recording
// every byte the client sends. It closes the connection when the script
// ends; a peer that waits longer than ten seconds gives up, so that a wrong
// script fails its test instead of hanging it.

#include <stdint.h>

#include <string>
#include <thread>
#include <vector>

#include "host_address.h"

typedef std::vector<unsigned char> Bytes;

// Wire pieces, little-endian.
Bytes le32(uint32_t value);
Bytes frame(const Bytes &payload);
Bytes header(int32_t type, int32_t param, uint32_t count, int32_t size = 24, int32_t option = 0);
Bytes nameRecord(int32_t tag, int32_t type, uint32_t nameLength);
Bytes text(const std::string &s, bool withZero = true);
Bytes cat(std::initializer_list<Bytes> parts);
Bytes floatBytes(float value);
Bytes doubleBytes(double value);

class ScriptedPeer {
 public:
  ScriptedPeer();
  ~ScriptedPeer();

  // Listens on `ip` (dotted) and `port`, 0 for a free one; false when the
  // address is taken.
  bool listen(const char *ip = "127.0.0.1", int port = 0);
  HostAddress address() const;
  // Closes the listening socket before any script started: from then on
  // nothing listens at address().
  void stopListening();

  // Steps, run in order once start() has been called.
  void expect(size_t bytes);  // reads exactly that many bytes
  void reply(const Bytes &bytes);
  void readUntilClosed();      // reads until the client closes
  void pause(int milliseconds);

  void start();
  // Waits for the script to end; every byte read from the client.
  Bytes finish();
  // Whether every expected byte arrived.
  bool complete() const { return allRead; }

 private:
  struct Step {
    int kind;
    size_t count;
    Bytes bytes;
  };
  void run();

  int listener;
  uint32_t ip;
  int port;
  std::vector<Step> steps;
  Bytes received;
  bool allRead;
  std::thread worker;
};

// A loopback address of the form 127.x.y.z chosen at random, so that tests
// that need a fixed port can run side by side.
std::string randomLoopback();
