// One sender's pipe: framing, decoding and tracing of what it sends.
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include "acceptor.h"
#include "datafile.h"
#include "pipe.h"

// What one pipe may hold of messages on their way out before its sender
// is taken not to read them; and the variables a data packet can carry.
enum { OUTPUT_LIMIT = 1 << 20, MAX_VARIABLES = PIPE_BUFFER_SIZE / 4 };

AcceptedPipe::AcceptedPipe(int id, int fd, const std::string &peer, const AcceptorOptions &options,
                           Trace &trace)
    : id_(id), fd_(fd), peer_(peer), options_(options), trace_(trace), connected_at_(NowSeconds()) {
  trace_.Line("pipe %d: connected from %s", id_, peer_.c_str());
}

// Finish sets fd_ to -1, so the descriptor is not closed twice.
AcceptedPipe::~AcceptedPipe() {
  if (fd_ >= 0) close(fd_);
}

void AcceptedPipe::OnReadable() {
  unsigned char buffer[65536];
  ssize_t r = recv(fd_, buffer, sizeof buffer, 0);
  if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
  if (r <= 0) {
    Finish(r == 0 ? "disconnected" : "receive failed");
    return;
  }
  Take(buffer, (size_t)r);
}

// The input holds at most one frame not yet whole: what it holds is
// bounded by a frame's largest size and the bytes of one receive.
void AcceptedPipe::Take(const unsigned char *data, size_t length) {
  input_.insert(input_.end(), data, data + length);
  size_t used = 0;
  while (!finished_ && input_.size() - used >= 2) {
    size_t frame = ((size_t)input_[used] << 8) | input_[used + 1];
    if (input_.size() - used - 2 < frame) break;
    HandleFrame(input_.data() + used + 2, frame);
    used += 2 + frame;
  }
  input_.erase(input_.begin(), input_.begin() + (long)used);
  frame_since_ = input_.empty() ? 0 : frame_since_ ? frame_since_ : NowSeconds();
}

void AcceptedPipe::OnWritable() {
  while (!finished_ && WantsToWrite()) {
    ssize_t r = send(fd_, out_.data() + out_start_, out_.size() - out_start_, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (r > 0) {
      out_start_ += (size_t)r;
      stall_since_ = 0;
      continue;
    }
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) break;
    Finish("send failed");
    return;
  }
  if (finished_) return;
  if (WantsToWrite()) {
    if (!stall_since_) stall_since_ = NowSeconds();
    return;
  }
  out_.clear();
  out_start_ = 0;
  if (shut_after_output_) {
    shutdown(fd_, SHUT_WR);
    shut_after_output_ = false;
  }
}

void AcceptedPipe::CheckTime(double now) {
  double limit = options_.client_timeout;
  if (finished_ || limit <= 0) return;
  char why[128];
  if (!header_ended_ && now - connected_at_ > limit)
    snprintf(why, sizeof why, "dropped: no whole header within %g s (--client-timeout)", limit);
  else if (frame_since_ && now - frame_since_ > limit)
    snprintf(why, sizeof why, "dropped: a frame left unfinished for %g s (--client-timeout)", limit);
  else if (stall_since_ && now - stall_since_ > limit)
    snprintf(why, sizeof why, "dropped: messages left unread for %g s (--client-timeout)", limit);
  else
    return;
  Finish(why);
}

// A message goes out as far as the socket takes it now; the rest waits
// for the loop. A sender that lets more than OUTPUT_LIMIT pile up is not
// reading, and is dropped.
void AcceptedPipe::Queue(const std::vector<unsigned char> &body) {
  if (out_.size() - out_start_ + body.size() + 2 > OUTPUT_LIMIT) {
    Finish("dropped: more than 1 MiB of messages unread");
    return;
  }
  out_.push_back((unsigned char)(body.size() >> 8));
  out_.push_back((unsigned char)body.size());
  out_.insert(out_.end(), body.begin(), body.end());
  OnWritable();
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
  trace_.Line("pipe %d: sent %s %s", id_, what, text.c_str());
  Queue(body);
}

void AcceptedPipe::SendClose() {
  if (finished_ || close_sent_) return;
  close_sent_ = true;
  trace_.Line("pipe %d: sent close", id_);
  shut_after_output_ = true;
  Queue({PIPE_MSG_CLOSE, 0});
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
  // The limit keeps the search for the zero inside this frame, as bytes of the next one may follow
  // in the same buffer. A frame of just the type byte gives an empty text.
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
  // More variables than a data packet can carry can never all be sent.
  if (names_.size() >= MAX_VARIABLES) {
    Finish("dropped: more variables than a data packet carries");
    return;
  }
  // A name is kept as a recording holds it.
  if (name.size() > FILE_NAME_SIZE - 1) name.resize(FILE_NAME_SIZE - 1);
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
  // The recording keeps within its limit: the packet that would pass it
  // ends the pipe, and the recording holds what came before.
  if (recording_ && (long long)(recording_->frames() + 1) * (long long)n * 4 > options_.record_limit) {
    trace_.Line("pipe %d: recording full: %ld frames of %zu variables reach --record-limit", id_,
                recording_->frames(), n);
    Finish("dropped");
    return;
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
    // A new header sets the count back to 0, so a trigger can fire again. Triggers with the same
    // count go out in option order, and those after a close are dropped by SendText.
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
  std::string why;
  if (recording_->Write(path, model_, individual_, names_, options_.record_dt, &why) == 0)
    trace_.Line("pipe %d: recorded %ld frames of %zu variables to %s", id_, packets_,
                names_.size(), path.c_str());
  else
    trace_.Line("pipe %d: could not record to %s: %s (a file there is left as it was)", id_, path.c_str(),
                why.c_str());
}
