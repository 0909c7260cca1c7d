#pragma once
// One client connection of the data-log server, as the protocol sees it:
// the bytes the client sent go in, the replies come out. It holds what
// arrived of a message not yet whole and the replies not yet sent, never
// more: no socket, no thread, no clock.

#include <stddef.h>
#include <stdint.h>

#include <chrono>
#include <map>
#include <vector>

#include "served_variables.h"

struct ServerConfig {
  std::vector<ServedVariable> variables;
  std::chrono::steady_clock::time_point started;
  bool verbose;
};

class ServerSession {
 public:
  ServerSession(const ServerConfig &config, int number);
  virtual ~ServerSession();

  // Takes bytes the client sent and answers every message they complete,
  // the replies appended to output(). False once the client has broken
  // the framing (a frame longer than WIRE_MAX_FRAME): drop it then.
  bool receive(const unsigned char *data, size_t length);
  // The replies not sent yet, from the front; the caller removes what it
  // sent with sent().
  const unsigned char *output() const { return out_.data() + outStart_; }
  size_t outputSize() const { return out_.size() - outStart_; }
  void sent(size_t bytes);
  // Whether a message has begun and is not whole: part of a frame, or a
  // selection whose second frame has not come.
  bool midMessage() const { return !in_.empty() || selectionDue_; }
  int number() const { return number_; }

 private:
  ServerSession(const ServerSession &) = delete;
  ServerSession &operator=(const ServerSession &) = delete;

  void answer(const std::vector<unsigned char> &frame);
  void queueFrame(const unsigned char *data, size_t length);
  void queueFrame(const std::vector<unsigned char> &payload) { queueFrame(payload.data(), payload.size()); }
  void sendVariables();
  void storeSelection(const std::vector<unsigned char> &selection);
  void sendData(int32_t param);
  void note(const char *what, int32_t param) const;

  const ServerConfig &config_;
  int number_;
  std::vector<unsigned char> in_;
  std::vector<unsigned char> out_;
  size_t outStart_;
  bool selectionDue_;
  int32_t selectionParam_;
  // A few selections, by set number; a selection for one set more
  // replaces the earliest.
  std::map<int32_t, std::vector<unsigned char>> selections_;
  std::vector<int32_t> selectionOrder_;
  uint64_t replies_;
};
