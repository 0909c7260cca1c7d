// Writes the seed corpora of the fuzz targets: dataset files written by
// DataFileWrite in every layout, plain and scrambled; pipe streams made by
// the pipe library's own senders; data-log replies made by the reference
// data-log server's session code, and the data-log client's requests.
//   qon_fuzz_seeds <directory>   (makes dataset/, pipe/, datalog/ and datalog_server/ in it)
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "datafile.h"
#include "datafile_write.h"
#include "pipe.h"
#include "server_session.h"
#include "server_wire.h"

typedef std::vector<unsigned char> Bytes;

static std::string root;

static void write_seed(const std::string &dir, const std::string &name, const Bytes &bytes) {
  std::string path = root + "/" + dir + "/" + name;
  FILE *f = fopen(path.c_str(), "wb");
  if (!f || fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || fclose(f) != 0) {
    fprintf(stderr, "qon_fuzz_seeds: cannot write %s\n", path.c_str());
    exit(1);
  }
}

// Everything that has arrived on `fd` and can be read without waiting.
static Bytes drain(int fd) {
  Bytes out;
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  unsigned char buffer[65536];
  for (;;) {
    ssize_t r = recv(fd, buffer, sizeof buffer, 0);
    if (r <= 0) break;
    out.insert(out.end(), buffer, buffer + r);
  }
  return out;
}

static float *samples(std::initializer_list<float> values) {
  float *s = (float *)malloc(values.size() * sizeof(float));
  size_t i = 0;
  for (float v : values) s[i++] = v;
  return s;
}

static void dataset_seeds() {
  DataFile *file = DataFileCreate();
  file->title = strdup("walk seed");
  file->model = strdup("walker");
  file->individual = strdup("subject 1");
  file->source = strdup("fuzz");
  file->dt = 0.01f;
  DataFileAddVariable(file, "hip_rz", "rad", -3.25, 3.25, samples({0.1f, -0.2f, 0.3f, 1e-7f}));
  DataFileAddVariable(file, "knee", "", 0, 0, samples({1, 2, 3, 4}));
  DataFileAddVariable(file, "force", "N", 0, 1000, samples({7.5f, -0.0f, 100, 2.5e6f}));
  DataFileAddParam(file, "mass", 71.5, "kg");
  DataFileAddComment(file, strdup("recorded for the fuzzer"));
  file->frames_read = 4;
  file->frames_declared = 4;
  const char *names[] = {"ascii_columns", "ascii_rows", "binary_columns", "binary_rows"};
  for (int layout = 0; layout < 4; layout++) {
    for (int scrambled = 0; scrambled < 2; scrambled++) {
      char *text = NULL;
      size_t size = 0;
      FILE *out = open_memstream(&text, &size);
      DataFileWriteOptions options = {};
      options.layout = layout;
      options.scrambled = scrambled;
      if (DataFileWrite(file, out, &options) != 0) {
        fprintf(stderr, "qon_fuzz_seeds: DataFileWrite failed\n");
        exit(1);
      }
      fclose(out);
      std::string name = std::string(scrambled ? "scrambled_" : "") + names[layout];
      write_seed("dataset", name, Bytes(text, text + size));
      free(text);
    }
  }
  DataFileDestroy(file);
}

// What an acceptor sends, made by the pipe library's own writers on one end
// of a socket pair; the seed is the harness's flags and ring position, then
// those bytes.
struct PipeStream {
  int fds[2];
  Pipe *sender;
  PipeStream() {
    socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
    sender = PipeAttach(fds[0], NULL, NULL, NULL, 0);
    sender->flags |= PIPE_DOUBLE;
  }
  void text(const char *format, int type, const char *body) { WriteNetFormatted(sender->net, fds[0], format, type, body); }
  Bytes finish(unsigned char flags, unsigned offset) {
    PipeClose(sender);  // ends the stream with the close message
    Bytes out{flags, (unsigned char)(offset >> 8), (unsigned char)offset};
    Bytes stream = drain(fds[1]);
    out.insert(out.end(), stream.begin(), stream.end());
    close(fds[1]);
    return out;
  }
};

static void pipe_seeds() {
  double a = 1.5, b = 0.0, p = 2.0;
  const char *outs[] = {"a", "b", NULL};
  void *out_values[] = {&a, &b, NULL};
  const char *params[] = {"p", NULL};
  void *param_values[] = {&p, NULL};
  for (unsigned char flags : {0x0F, 0x1E, 0x0D, 0x07}) {
    PipeStream s;
    PipeSendHeader(s.sender, "M1", "I7", outs, out_values, params, param_values);
    for (int type : {PIPE_MSG_DATA_FLOAT, PIPE_MSG_DATA_DOUBLE, PIPE_MSG_DATA_TEXT}) {
      s.sender->packet_type = type;
      a += 0.25;
      PipeSendData(s.sender, out_values);
    }
    PipeSendValue(s.sender, "b", -2.5);
    s.text("%c%s", PIPE_MSG_EVENT, "MODEL other");
    s.text("%c%s", PIPE_MSG_REQUEST, "doit  a b");
    s.text("%c%s", PIPE_MSG_IGNORED, "");
    char name[32];
    snprintf(name, sizeof name, "session_%02x", flags);
    write_seed("pipe", name, s.finish(flags, flags == 0x1E ? 32760 : 0));
  }
  {
    // The older header form without an individual, and requests only.
    PipeStream s;
    WriteNetFormatted(s.sender->net, s.fds[0], "%c%s %d %d", PIPE_MSG_HEADER, "M", 3, 0);
    s.text("%c%s", PIPE_MSG_VARIABLE, "x 1");
    s.text("%c%s", PIPE_MSG_VARIABLE, "y 2");
    s.text("%c%s", PIPE_MSG_REQUEST, "noargs");
    s.text("%c%s", PIPE_MSG_REQUEST, "run 1 2 3");
    write_seed("pipe", "old_header", s.finish(0x1C, 32766));
  }
}

// What the data-log client sends to list the variables, select `pattern`
// of `count` variables in set 1 and ask for data `requests` times.
static Bytes datalog_requests(size_t count, unsigned char pattern, int requests) {
  Bytes in;
  appendFrame(in, encodeHeader(WIRE_SETUP, 10000, 0));
  appendFrame(in, encodeHeader(WIRE_REQUEST_VARS, 0, 0));
  Bytes selection;
  for (size_t i = 0; i < count; i++) selection.push_back((pattern >> (i % 8)) & 1);
  appendFrame(in, encodeHeader(WIRE_RECORD, 1, (uint32_t)selection.size()));
  appendFrame(in, selection);
  for (int i = 0; i < requests; i++) appendFrame(in, encodeHeader(WIRE_REQUEST_DATA, 1, 0));
  return in;
}

// The reference server's replies to a client that asks for the variable
// list, selects `selection` in set 1 and asks for data `requests` times; the
// seed is the harness's selection and request bytes, then those replies.
static Bytes datalog_replies(const std::vector<std::string> &specs, unsigned char pattern, int requests) {
  ServerConfig config;
  for (const std::string &spec : specs) {
    ServedVariable v;
    std::string reason;
    if (!parseVariable(spec, v, reason)) {
      fprintf(stderr, "qon_fuzz_seeds: %s: %s\n", spec.c_str(), reason.c_str());
      exit(1);
    }
    config.variables.push_back(v);
  }
  config.started = std::chrono::steady_clock::now();
  config.verbose = false;
  Bytes in = datalog_requests(specs.size(), pattern, requests);
  ServerSession session(config, 1);
  session.receive(in.data(), in.size());
  Bytes out(2 + session.outputSize());
  out[0] = pattern;
  out[1] = (unsigned char)requests;
  if (session.outputSize()) memcpy(out.data() + 2, session.output(), session.outputSize());
  return out;
}

static void datalog_seeds() {
  std::vector<std::string> vars = {"hip:float", "knee:double:1.5", "count:int:count", ":float", "odd:7"};
  write_seed("datalog", "all_selected", datalog_replies(vars, 0xFF, 2));
  write_seed("datalog", "some_selected", datalog_replies(vars, 0x05, 3));
  write_seed("datalog", "none_selected", datalog_replies(vars, 0x00, 1));
  write_seed("datalog", "no_variables", datalog_replies({}, 0x00, 1));
  // The server's seeds: the piece size and whether replies are taken, then
  // the client's requests.
  struct {
    const char *name;
    unsigned char piece, takes, pattern;
    int requests;
  } sessions[] = {{"whole", 0, 1, 0xFF, 2}, {"bytewise", 1, 1, 0x05, 3}, {"unread", 7, 0, 0x1F, 4}};
  for (const auto &s : sessions) {
    Bytes seed{s.piece, s.takes};
    Bytes in = datalog_requests(5, s.pattern, s.requests);
    seed.insert(seed.end(), in.begin(), in.end());
    write_seed("datalog_server", s.name, seed);
  }
}

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: qon_fuzz_seeds <directory>\n");
    return 2;
  }
  root = argv[1];
  for (const char *dir : {"", "/dataset", "/pipe", "/datalog", "/datalog_server"}) {
    std::string path = root + dir;
    if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
      perror(path.c_str());
      return 1;
    }
  }
  dataset_seeds();
  pipe_seeds();
  datalog_seeds();
  return 0;
}
