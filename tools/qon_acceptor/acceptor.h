#pragma once
// qon_acceptor: the reference acceptor of send pipes. It listens, serves
// several senders at once, traces every message they send, can record each
// pipe's data packets into a dataset file, and can send remote function
// requests, events and its close message back.
#include <stdio.h>
#include <time.h>

#include <memory>
#include <string>
#include <vector>

struct Trigger {
  long after_packets;  // sent after this many data packets of a pipe
  int type;            // message type: request, event or close
  std::string text;
};

struct AcceptorOptions {
  std::string bind_address = "127.0.0.1";
  int port = 2050;
  std::string port_file;
  std::string trace_file;
  std::string record_template;
  double record_dt = 0.008;    // the recordings' sample interval, in seconds
  std::vector<Trigger> triggers;
  int exit_after_pipes = 0;  // 0: serve until told to quit
  double timeout_seconds = 0;  // 0: no limit
  int batch_us = 0;            // pause after taking frames; 0: none
  bool read_stdin = true;
  int max_pipes = 256;           // connections beyond are closed as they come
  double client_timeout = 10;    // seconds for a header, a frame begun, or a reply unread; 0: for ever
  long long record_limit = 1LL << 30;  // bytes of samples one recording may hold
};

// Seconds on a clock that only goes forward.
inline double NowSeconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

class Trace {
 public:
  explicit Trace(FILE *out) : out_(out) {}
  void Line(const char *format, ...) __attribute__((format(printf, 2, 3)));

 private:
  FILE *out_;
};

// A pipe's data packets on their way to its recording: frames of floats
// in a temporary file, in the order they came, so that a recording of any
// length holds one small buffer in memory and keeps up with its sender. A
// variable declared after the data began holds its declared value in the
// frames before it.
class Recording {
 public:
  Recording();
  virtual ~Recording();
  // A variable from the next frame on.
  void AddVariable(float value);
  // One frame: a value for every variable declared so far.
  void AddFrame(const std::vector<double> &values);
  long frames() const { return frames_; }
  // Writes the recording as a dataset file that replaces one at `path`
  // whole, or leaves it as it was; 0 on success, else -1 with the reason.
  int Write(const std::string &path, const std::string &model, const std::string &individual,
            const std::vector<std::string> &names, double dt, std::string *why);

 private:
  Recording(const Recording &) = delete;
  Recording &operator=(const Recording &) = delete;

  // Frames from `first` on hold `width` values each, from byte `offset`
  // of the file.
  struct Stretch {
    long first;
    size_t width;
    long long offset;
  };
  bool Flush();
  static int ReadRows(void *user, size_t first, size_t count, float *out);

  FILE *file_;
  bool failed_;
  std::vector<float> buffer_;
  std::vector<float> declared_;
  std::vector<Stretch> stretches_;
  long frames_;
  long long bytes_;
};

// One sender's connection and what it announced.
class AcceptedPipe {
 public:
  AcceptedPipe(int id, int fd, const std::string &peer, const AcceptorOptions &options,
               Trace &trace);
  virtual ~AcceptedPipe();
  int id() const { return id_; }
  int fd() const { return fd_; }
  bool finished() const { return finished_; }

  // Reads what the socket has and handles every complete frame.
  void OnReadable();
  // Handles the bytes as if they had come from the socket.
  void Take(const unsigned char *data, size_t length);
  // Sends what waits to go, as far as the socket takes it.
  void OnWritable();
  bool WantsToWrite() const { return out_.size() > out_start_; }
  // Since when the sender has held the pipe up: its header not yet whole,
  // or a frame begun and not finished; 0 when it holds nothing up.
  double HeldUpSince() const { return !header_ended_ ? connected_at_ : frame_since_; }
  // Ends the pipe when the sender has held it up too long at `now`: its
  // header unfinished, a frame begun, or replies unread.
  void CheckTime(double now);
  // Queues one message of `type` with a text body; traces it.
  void SendText(int type, const std::string &text);
  // Queues the close message and stops sending; reading goes on until the
  // sender hangs up.
  void SendClose();
  // Ends the pipe: writes the recording, closes the socket.
  void Finish(const char *why);

 private:
  void HandleFrame(const unsigned char *body, size_t length);
  void HandleHeader(const std::string &text);
  void HandleVariable(const std::string &text);
  void HandleValue(const std::string &text);
  void HandleData(int type, const unsigned char *body, size_t length);
  void AfterPacket();
  void Record();
  void Queue(const std::vector<unsigned char> &body);

  int id_;
  int fd_;
  std::string peer_;
  const AcceptorOptions &options_;
  Trace &trace_;
  std::vector<unsigned char> input_;
  // Messages on their way out, from out_start_; the socket never blocks.
  std::vector<unsigned char> out_;
  size_t out_start_ = 0;
  bool shut_after_output_ = false;
  double connected_at_;
  double frame_since_ = 0;   // when the frame not yet whole began; 0: none
  double stall_since_ = 0;   // since when output waits unsent; 0: none
  bool finished_ = false;
  bool close_sent_ = false;
  bool header_ended_ = false;
  std::string model_, individual_;
  int announced_vars_ = 0;
  std::vector<std::string> names_;
  std::vector<double> values_;
  std::unique_ptr<Recording> recording_;  // with --record only
  long packets_ = 0;
};
