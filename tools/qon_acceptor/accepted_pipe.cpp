// One sender's pipe: framing, decoding and tracing of what it sends.
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include "acceptor.h"
#include "pipe.h"

AcceptedPipe::AcceptedPipe(int id, int fd, const std::string &peer, const AcceptorOptions &options,
                           Trace &trace)
    : id_(id), fd_(fd), peer_(peer), options_(options), trace_(trace) {
  trace_.Line("pipe %d: connected from %s", id_, peer_.c_str());
}

AcceptedPipe::~AcceptedPipe() {
  if (fd_ >= 0) close(fd_);
}

void AcceptedPipe::OnReadable() {
  unsigned char buffer[65536];
  ssize_t r = recv(fd_, buffer, sizeof buffer, 0);
  if (r <= 0) {
    Finish(r == 0 ? "disconnected" : "receive failed");
    return;
  }
  input_.insert(input_.end(), buffer, buffer + r);
  size_t used = 0;
  while (!finished_ && input_.size() - used >= 2) {
    size_t length = ((size_t)input_[used] << 8) | input_[used + 1];
    if (input_.size() - used - 2 < length) break;
    HandleFrame(input_.data() + used + 2, length);
    used += 2 + length;
  }
  input_.erase(input_.begin(), input_.begin() + (long)used);
}

static void send_frame(int fd, const std::vector<unsigned char> &body) {
  std::vector<unsigned char> frame{(unsigned char)(body.size() >> 8), (unsigned char)body.size()};
  frame.insert(frame.end(), body.begin(), body.end());
  size_t sent = 0;
  while (sent < frame.size()) {
    ssize_t r = send(fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
    if (r <= 0) return;
    sent += (size_t)r;
  }
}

void AcceptedPipe::SendText(int type, const std::string &text) {
  if (finished_ || close_sent_) return;
  const char *what = type == PIPE_MSG_REQUEST ? "request" : type == PIPE_MSG_EVENT ? "event" : "message";
  // The type byte, the text and its zero must fit the sender's message
  // buffer, and the frame's 16-bit length.
  if (text.size() + 2 > PIPE_BUFFER_SIZE) {
    trace_.Line("pipe %d: %s of %zu characters too long, not sent", id_, what, text.size());
    return;
  }
  std::vector<unsigned char> body{(unsigned char)type};
  for (char c : text) body.push_back((unsigned char)c);
  body.push_back(0);
  send_frame(fd_, body);
  trace_.Line("pipe %d: sent %s %s", id_, what, text.c_str());
}

void AcceptedPipe::SendClose() {
  if (finished_ || close_sent_) return;
  send_frame(fd_, {PIPE_MSG_CLOSE, 0});
  close_sent_ = true;
  trace_.Line("pipe %d: sent close", id_);
  shutdown(fd_, SHUT_WR);
}

void AcceptedPipe::Finish(const char *why) {
  if (finished_) return;
  finished_ = true;
  trace_.Line("pipe %d: %s after %ld data packets", id_, why, packets_);
  Record();
  close(fd_);
  fd_ = -1;
}

// The text of a text message: after the type byte, up to its zero byte or
// the frame's end.
static std::string body_text(const unsigned char *body, size_t length) {
  const char *text = (const char *)body + 1;
  size_t n = length > 1 ? strnlen(text, length - 1) : 0;
  return std::string(text, n);
}

void AcceptedPipe::HandleFrame(const unsigned char *body, size_t length) {
  if (length == 0) {
    trace_.Line("pipe %d: empty frame", id_);
    return;
  }
  int type = body[0];
  std::string text = body_text(body, length);
  switch (type) {
    case PIPE_MSG_HEADER:
      HandleHeader(text);
      break;
    case PIPE_MSG_HEADER_END:
      header_ended_ = true;
      trace_.Line("pipe %d: header end", id_);
      break;
    case PIPE_MSG_VARIABLE:
      HandleVariable(text);
      break;
    case PIPE_MSG_VALUE:
      HandleValue(text);
      break;
    case PIPE_MSG_DATA_TEXT:
    case PIPE_MSG_DATA_FLOAT:
    case PIPE_MSG_DATA_DOUBLE:
      HandleData(type, body, length);
      break;
    case PIPE_MSG_EVENT:
      trace_.Line("pipe %d: event %s", id_, text.c_str());
      break;
    case PIPE_MSG_REQUEST:
      trace_.Line("pipe %d: request %s", id_, text.c_str());
      break;
    case PIPE_MSG_CLOSE:
      trace_.Line("pipe %d: close received", id_);
      Finish("closed");
      break;
    default:
      trace_.Line("pipe %d: message of type %d, %zu bytes, ignored", id_, type, length);
  }
}

void AcceptedPipe::HandleHeader(const std::string &text) {
  char model[256], individual[256];
  int nvar = 0, nparam = 0;
  bool ok = sscanf(text.c_str(), "%255s %255s %d %d", model, individual, &nvar, &nparam) == 4;
  if (!ok) {
    strcpy(individual, "Anonymous");
    ok = sscanf(text.c_str(), "%255s %d %d", model, &nvar, &nparam) == 3;
  }
  if (!ok) {
    trace_.Line("pipe %d: header not understood: %s", id_, text.c_str());
    return;
  }
  model_ = model;
  individual_ = individual;
  announced_vars_ = nvar < 0 ? 0 : nvar;
  header_ended_ = false;
  names_.clear();
  values_.clear();
  // A new header begins a new recording.
  recording_.reset(options_.record_template.empty() ? nullptr : new Recording());
  packets_ = 0;
  trace_.Line("pipe %d: header model=%s individual=%s variables=%d parameters=%d", id_, model,
              individual, nvar, nparam);
}

// "name value": the value follows the last blank, the name (which may hold
// blanks of its own) comes before it.
static bool split_named_value(const std::string &text, std::string *name, double *value) {
  size_t blank = text.rfind(' ');
  if (blank == std::string::npos) return false;
  *name = text.substr(0, blank);
  char *end = nullptr;
  *value = strtod(text.c_str() + blank + 1, &end);
  return end != text.c_str() + blank + 1;
}

void AcceptedPipe::HandleVariable(const std::string &text) {
  std::string name;
  double value = 0;
  if (!split_named_value(text, &name, &value)) {
    trace_.Line("pipe %d: variable not understood: %s", id_, text.c_str());
    return;
  }
  names_.push_back(name);
  values_.push_back(value);
  // A variable declared after data packets began held its declared value
  // in the frames before.
  if (recording_) recording_->AddVariable((float)value);
  trace_.Line("pipe %d: variable %zu '%s' = %g", id_, names_.size() - 1, name.c_str(), value);
}

void AcceptedPipe::HandleValue(const std::string &text) {
  std::string name;
  double value = 0;
  if (!split_named_value(text, &name, &value)) {
    trace_.Line("pipe %d: value not understood: %s", id_, text.c_str());
    return;
  }
  trace_.Line("pipe %d: %s '%s' = %g", id_, header_ended_ ? "value" : "parameter", name.c_str(),
              value);
}

void AcceptedPipe::HandleData(int type, const unsigned char *body, size_t length) {
  size_t n = names_.size();
  std::vector<double> v(n, 0.0);
  size_t got = 0;
  if (type == PIPE_MSG_DATA_TEXT) {
    std::string text = body_text(body, length);
    const char *p = text.c_str();
    for (; got < n; got++) {
      char *end = nullptr;
      v[got] = strtod(p, &end);
      if (end == p) break;
      p = end;
    }
  } else {
    size_t width = type == PIPE_MSG_DATA_FLOAT ? 4 : 8;
    for (; got < n && width + (got + 1) * width <= length; got++) {
      const unsigned char *at = body + width + got * width;
      v[got] = width == 4 ? (double)PipeGetFloat(at) : PipeGetDouble(at);
    }
  }
  packets_++;
  std::string line;
  char number[64];
  for (size_t i = 0; i < n; i++) {
    // A value missing from a short packet keeps its previous value.
    if (i < got) values_[i] = v[i];
    snprintf(number, sizeof number, " %g", values_[i]);
    line += number;
  }
  if (recording_) recording_->AddFrame(values_);
  trace_.Line("pipe %d: data %ld (type %d, %zu bytes):%s", id_, packets_, type, length, line.c_str());
  if (got < n) trace_.Line("pipe %d: data %ld carried %zu of %zu values", id_, packets_, got, n);
  AfterPacket();
}

void AcceptedPipe::AfterPacket() {
  for (const Trigger &t : options_.triggers) {
    if (t.after_packets != packets_) continue;
    if (t.type == PIPE_MSG_CLOSE)
      SendClose();
    else
      SendText(t.type, t.text);
  }
}

void AcceptedPipe::Record() {
  if (!recording_ || names_.empty()) return;
  std::string path = options_.record_template;
  size_t mark = path.find("%d");
  if (mark != std::string::npos)
    path.replace(mark, 2, std::to_string(id_));
  else if (id_ > 1)
    path += "." + std::to_string(id_);
  if (recording_->Write(path, model_, individual_, names_) == 0)
    trace_.Line("pipe %d: recorded %ld frames of %zu variables to %s", id_, packets_,
                names_.size(), path.c_str());
  else
    trace_.Line("pipe %d: could not record to %s", id_, path.c_str());
}
