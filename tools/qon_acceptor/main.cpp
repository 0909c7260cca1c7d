// qon_acceptor: options, the listening socket and the event loop.
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <math.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "acceptor.h"
#include "pipe.h"
#include "tool_options.h"

// Turns the command line into AcceptorOptions, opens a listening TCP socket and serves its senders
// from a single thread. Acceptor::Run polls the listener, standard input and the pipes' sockets in
// rounds, and hands each pipe's events to its AcceptedPipe, which does the framing, tracing and
// recording. A pipe that finishes during a round stays in pipes_ until the sweep at the round's
// end, so pointers taken for polling hold until then. A signal, the quit command, the deadline or
// the count of ended pipes leaves the loop, after which the open pipes are closed.
static const char usage[] =
    "usage: qon_acceptor [options]\n"
    "  --port P            listen on port P (0: any free port; default 2050)\n"
    "  --offset N          listen on port 2050 + N (what a sender reaches as \"host,N\")\n"
    "  --bind ADDRESS      listen on ADDRESS (default 127.0.0.1)\n"
    "  --port-file FILE    write the port to FILE once listening\n"
    "  --trace FILE        write the trace to FILE (default: standard output)\n"
    "  --record TEMPLATE   record each pipe's data packets into a dataset file;\n"
    "                      %d in TEMPLATE becomes the pipe number (pipes count from 1;\n"
    "                      without %d, pipes after the first add .N)\n"
    "  --dt SECONDS        the sample interval the recordings give (default 0.008)\n"
    "  --request-after N:TEXT  send the remote function request TEXT (\"name argument\")\n"
    "                      after the Nth data packet of each pipe (repeatable)\n"
    "  --event-after N:TEXT    send the event TEXT (\"key value\") likewise\n"
    "  --close-after N     send the close message after the Nth data packet\n"
    "  --exit-after-pipes N  end once N pipes have ended\n"
    "  --timeout SECONDS   end after SECONDS at the latest\n"
    "  --batch-us N        after taking what has arrived, pause N microseconds so\n"
    "                      that frames are taken in batches, as a program that\n"
    "                      reads once per display refresh would (default 0)\n"
    "  --no-stdin          do not read commands from standard input\n"
    "  --max-pipes N       serve at most N pipes at once (256); one more takes the\n"
    "                      place of the pipe that has held its header or a frame\n"
    "                      unfinished longest, or is closed when none has\n"
    "  --client-timeout S  drop a pipe that has not sent its whole header S seconds\n"
    "                      after connecting, leaves a frame unfinished or its\n"
    "                      messages unread for S seconds (10; 0: never)\n"
    "  --record-limit MB   end a pipe whose recording would hold more than MB\n"
    "                      megabytes of samples (1024)\n"
    "  --help              print this and end\n"
    "A value follows its option, or is given as --option=VALUE; a value that\n"
    "begins with -- must be given so.\n"
    "Commands on standard input, one a line, to every open pipe or, with a\n"
    "leading @N, to pipe N: \"request TEXT\", \"event TEXT\", \"close\"; \"quit\" ends.\n"
    "On ending, every open pipe is sent the close message.\n";

// The handler only sets this flag, because little else is allowed inside a signal handler; Run
// tests it before each round. volatile sig_atomic_t lets the loop see a write made by the handler.
static volatile sig_atomic_t stop_signal = 0;
static void on_signal(int) { stop_signal = 1; }

enum {
  // Ids begin at 1 because a plain argument comes back from ReadOptions with id 0, which must not
  // match an option here; take_option reports it in its default case.
  OPT_PORT = 1,
  OPT_OFFSET,
  OPT_BIND,
  OPT_PORT_FILE,
  OPT_TRACE,
  OPT_RECORD,
  OPT_REQUEST_AFTER,
  OPT_EVENT_AFTER,
  OPT_CLOSE_AFTER,
  OPT_EXIT_AFTER_PIPES,
  OPT_TIMEOUT,
  OPT_BATCH_US,
  OPT_NO_STDIN,
  OPT_MAX_PIPES,
  OPT_CLIENT_TIMEOUT,
  OPT_RECORD_LIMIT,
  OPT_DT,
};

// These bounds are also what lets take_option cast to int without loss. --offset stops at 63485
// because 2050 + 63485 = 65535, and its lowest value, -2050, gives port 0, which means any free
// port.
static const OptionSpec option_specs[] = {
    {"--port", OPT_PORT, OPTION_INTEGER, 0, 65535, NULL},
    // Any offset whose port exists; a sender's "host,-1" reaches 2049.
    {"--offset", OPT_OFFSET, OPTION_INTEGER, -2050, 65535 - 2050, NULL},
    {"--bind", OPT_BIND, OPTION_TEXT, 0, 0, NULL},
    {"--port-file", OPT_PORT_FILE, OPTION_TEXT, 0, 0, NULL},
    {"--trace", OPT_TRACE, OPTION_TEXT, 0, 0, NULL},
    {"--record", OPT_RECORD, OPTION_TEXT, 0, 0, NULL},
    {"--request-after", OPT_REQUEST_AFTER, OPTION_TEXT, 0, 0, NULL},
    {"--event-after", OPT_EVENT_AFTER, OPTION_TEXT, 0, 0, NULL},
    {"--close-after", OPT_CLOSE_AFTER, OPTION_INTEGER, 1, INT_MAX, NULL},
    {"--exit-after-pipes", OPT_EXIT_AFTER_PIPES, OPTION_INTEGER, 0, INT_MAX, NULL},
    {"--timeout", OPT_TIMEOUT, OPTION_SECONDS, 0, 0, NULL},
    {"--batch-us", OPT_BATCH_US, OPTION_INTEGER, 0, INT_MAX, NULL},
    {"--no-stdin", OPT_NO_STDIN, OPTION_FLAG, 0, 0, NULL},
    {"--max-pipes", OPT_MAX_PIPES, OPTION_INTEGER, 1, 100000, NULL},
    {"--client-timeout", OPT_CLIENT_TIMEOUT, OPTION_SECONDS, 0, 0, NULL},
    {"--record-limit", OPT_RECORD_LIMIT, OPTION_INTEGER, 1, 1 << 30, NULL},
    {"--dt", OPT_DT, OPTION_SECONDS, 0, 0, NULL},
};

static const OptionTable option_table = {"qon_acceptor", option_specs,
                                         (int)(sizeof option_specs / sizeof option_specs[0])};

// N:TEXT, N a count of data packets from 1.
static int read_trigger(const OptionValue &v, int type, AcceptorOptions *o) {
  // The first colon splits the value, so the text may hold colons of its own: "3:key a:b" gives n
  // = 3 and "key a:b". The count goes through ReadInteger, so "3x:key" and "0:key" are both
  // refused.
  size_t colon = v.text.find(':');
  long long n = 0;
  if (colon == std::string::npos || !ReadInteger(v.text.substr(0, colon).c_str(), 1, INT_MAX, &n))
    return ReportBadValue(stderr, option_table.tool, v.name.c_str(), v.text.c_str(),
                          "N:TEXT, a count of data packets from 1, a colon and the text");
  o->triggers.push_back({(long)n, type, v.text.substr(colon + 1)});
  return OPTIONS_OK;
}

// A recording holds its dt as a 32-bit float.
static int read_dt(const OptionValue &v, AcceptorOptions *o) {
  // The option reader has only checked that the number is finite as a double. 1e39 passes there
  // but becomes infinite as a float, so it is refused here, before any recording is made with it.
  if (!isfinite((float)v.seconds))
    return ReportBadValue(stderr, option_table.tool, v.name.c_str(), v.text.c_str(),
                          "a number of seconds that fits a 32-bit float");
  o->record_dt = v.seconds;
  return OPTIONS_OK;
}

// Values are applied in command-line order, so the last of a repeated option wins; --port and
// --offset write the same field and override each other. The triggers add up instead, and those
// with the same packet count go out in the order given.
static int take_option(const OptionValue &v, AcceptorOptions *o) {
  switch (v.id) {
    case OPT_PORT: o->port = (int)v.integer; break;
    case OPT_OFFSET: o->port = 2050 + (int)v.integer; break;
    case OPT_BIND: o->bind_address = v.text; break;
    case OPT_PORT_FILE: o->port_file = v.text; break;
    case OPT_TRACE: o->trace_file = v.text; break;
    case OPT_RECORD: o->record_template = v.text; break;
    case OPT_REQUEST_AFTER: return read_trigger(v, PIPE_MSG_REQUEST, o);
    case OPT_EVENT_AFTER: return read_trigger(v, PIPE_MSG_EVENT, o);
    case OPT_CLOSE_AFTER: o->triggers.push_back({(long)v.integer, PIPE_MSG_CLOSE, ""}); break;
    case OPT_EXIT_AFTER_PIPES: o->exit_after_pipes = (int)v.integer; break;
    case OPT_TIMEOUT: o->timeout_seconds = v.seconds; break;
    case OPT_BATCH_US: o->batch_us = (int)v.integer; break;
    case OPT_NO_STDIN: o->read_stdin = false; break;
    case OPT_MAX_PIPES: o->max_pipes = (int)v.integer; break;
    case OPT_CLIENT_TIMEOUT: o->client_timeout = v.seconds; break;
    // Megabytes become bytes: 1024 << 20 is 1073741824, equal to the default. The table's largest
    // value, 1 << 30, shifts to 1 << 50, which a long long holds.
    case OPT_RECORD_LIMIT: o->record_limit = v.integer << 20; break;
    case OPT_DT: return read_dt(v, o);
    default:
      return ReportUsageError(stderr, option_table.tool, "unexpected argument '" + v.text + "'");
  }
  return OPTIONS_OK;
}

static int parse_options(int argc, char **argv, AcceptorOptions *o) {
  std::vector<OptionValue> values;
  int r = ReadOptions(option_table, argc, argv, 1, &values, stderr);
  // r is tested before each value, so OPTIONS_HELP or OPTIONS_BAD from ReadOptions passes through
  // with nothing applied, and the first value refused ends the loop.
  for (size_t i = 0; r == OPTIONS_OK && i < values.size(); i++) r = take_option(values[i], o);
  return r;
}

static int listen_on(const AcceptorOptions &o, int *port) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return -1;
  int one = 1;
  // Without this, bind can fail for a while after a restart on the same port, as long as old
  // connections linger in TIME_WAIT.
  setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons((unsigned short)o.port);
  if (inet_pton(AF_INET, o.bind_address.c_str(), &a.sin_addr) != 1 ||
      bind(s, (sockaddr *)&a, sizeof a) != 0 || listen(s, 16) != 0) {
    close(s);
    return -1;
  }
  socklen_t n = sizeof a;
  // With port 0 the system picks the port at bind, so the real number has to be asked for; the
  // trace and the port file give this one.
  getsockname(s, (sockaddr *)&a, &n);
  *port = ntohs(a.sin_port);
  return s;
}

// Written whole under a temporary name, so a reader never sees half of it.
static bool write_port_file(const std::string &path, int port) {
  std::string temporary = path + ".tmp";
  FILE *f = fopen(temporary.c_str(), "w");
  if (!f) return false;
  fprintf(f, "%d\n", port);
  // Buffered output may fail to reach the disk only at fclose, so its result is checked before the
  // rename makes the file visible. The temporary name lies beside the final one, which keeps both
  // on one file system as rename needs.
  if (fclose(f) != 0) return false;
  return rename(temporary.c_str(), path.c_str()) == 0;
}

// Owns the pipes but only borrows the options, the trace and the listener; main must keep those
// alive until Run has returned. The pipes hold references to the same options and trace.
class Acceptor {
 public:
  Acceptor(const AcceptorOptions &o, Trace &trace, int listener)
      : options_(o), trace_(trace), listener_(listener) {}
  int Run();

 private:
  void AcceptOne();
  int Serving() const;
  bool MakeRoom();
  bool ServePipe(AcceptedPipe *p, short events, double now);
  void OnCommand(const std::string &line);
  void ReadStdin();
  void EndAll();
  const AcceptorOptions &options_;
  Trace &trace_;
  int listener_;
  std::vector<std::unique_ptr<AcceptedPipe>> pipes_;
  int next_id_ = 1;
  int ended_ = 0;
  double accept_paused_until_ = 0;
  bool quit_ = false;
  bool stdin_open_ = true;
  std::string stdin_line_;
};

int Acceptor::Serving() const {
  // Finished pipes can still sit in pipes_ until the end of the round, so its size would count too
  // many against --max-pipes.
  int n = 0;
  for (const auto &p : pipes_) n += !p->finished();
  return n;
}

// A new connection may take the place of the pipe that has held things up
// longest (its header unfinished, or a frame): senders that never finish
// cannot keep the others out.
bool Acceptor::MakeRoom() {
  // HeldUpSince gives 0 for a pipe that holds nothing up, which rules it out; among the others the
  // smallest time is the oldest. Finish only marks the pipe: erasing it here would leave Run's
  // polled list with a dangling pointer.
  AcceptedPipe *oldest = NULL;
  for (auto &p : pipes_)
    if (!p->finished() && p->HeldUpSince() && (!oldest || p->HeldUpSince() < oldest->HeldUpSince()))
      oldest = p.get();
  if (!oldest) return false;
  oldest->Finish("dropped: it held its header or a frame unfinished longest, for a new connection (--max-pipes)");
  return true;
}

// A connection past --max-pipes takes the place of a pipe held up, or is
// closed at once; descriptors running out
// pause accepting briefly, so that the loop does not spin on a listener
// that stays readable.
void Acceptor::AcceptOne() {
  sockaddr_in from{};
  socklen_t n = sizeof from;
  int fd = accept(listener_, (sockaddr *)&from, &n);
  if (fd < 0) {
    if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
      trace_.Line("cannot take a connection (%s); accepting again in 0.1 s", strerror(errno));
      // The connection not taken keeps the listener readable. Run leaves the listener out of poll
      // until this time has passed, while the open pipes are served as usual.
      accept_paused_until_ = NowSeconds() + 0.1;
    }
    return;
  }
  char address[INET_ADDRSTRLEN] = "?";
  inet_ntop(AF_INET, &from.sin_addr, address, sizeof address);
  std::string peer = std::string(address) + ":" + std::to_string(ntohs(from.sin_port));
  if (Serving() >= options_.max_pipes && !MakeRoom()) {
    trace_.Line("connection from %s refused: %d pipes are served at most (--max-pipes)", peer.c_str(),
                options_.max_pipes);
    close(fd);
    return;
  }
  // OnReadable calls recv without MSG_DONTWAIT, so the socket itself must not block, or one silent
  // sender could stop the loop for everyone.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  try {
    // Numbers count up from 1 and are not reused, so "@2" and a recording's %d keep meaning the
    // same connection. A refused connection uses up no number.
    pipes_.push_back(std::make_unique<AcceptedPipe>(next_id_++, fd, peer, options_, trace_));
  } catch (const std::exception &) {
    close(fd);
  }
}

void Acceptor::OnCommand(const std::string &input) {
  std::string line = input;
  int target = 0;
  // "@3 request foo 1" gives target 3 and leaves "request foo 1", which then splits into the word
  // "request" and the rest "foo 1". Target 0 stands for every open pipe.
  if (!line.empty() && line[0] == '@') {
    size_t blank = line.find(' ');
    target = atoi(line.c_str() + 1);
    line = blank == std::string::npos ? "" : line.substr(blank + 1);
  }
  std::string word = line.substr(0, line.find(' '));
  std::string rest = line.size() > word.size() ? line.substr(word.size() + 1) : "";
  if (word == "quit") {
    quit_ = true;
    return;
  }
  int type = word == "request" ? PIPE_MSG_REQUEST
             : word == "event" ? PIPE_MSG_EVENT
             : word == "close" ? PIPE_MSG_CLOSE
                               : 0;
  if (!type) {
    if (!line.empty()) trace_.Line("unknown command: %s", input.c_str());
    return;
  }
  for (auto &p : pipes_) {
    if (p->finished() || (target && p->id() != target)) continue;
    if (type == PIPE_MSG_CLOSE)
      p->SendClose();
    else
      p->SendText(type, rest);
  }
}

void Acceptor::ReadStdin() {
  char buffer[4096];
  ssize_t r = read(0, buffer, sizeof buffer);
  if (r <= 0) {
    stdin_open_ = false;
    return;
  }
  // One read may bring several lines or part of one. Whole lines are run in order, and the
  // remainder waits here for the next read.
  stdin_line_.append(buffer, (size_t)r);
  size_t end;
  while ((end = stdin_line_.find('\n')) != std::string::npos) {
    std::string line = stdin_line_.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    stdin_line_.erase(0, end + 1);
    OnCommand(line);
  }
}

// The close message goes out as far as each socket takes it at once: no
// sender can hold the ending up.
void Acceptor::EndAll() {
  for (auto &p : pipes_) {
    if (p->finished()) continue;
    // SendClose must come first, since Finish closes the socket and a finished pipe sends nothing
    // more. Finish also writes the recording.
    p->SendClose();
    p->Finish("ended");
  }
  pipes_.clear();
}

// True when the pipe was read. A pipe whose messages find no memory is
// ended alone; the others go on.
bool Acceptor::ServePipe(AcceptedPipe *p, short events, double now) {
  bool took = false;
  try {
    if (!p->finished() && (events & POLLOUT)) p->OnWritable();
    // OnWritable can finish the pipe when a send fails, so finished() is asked again before
    // reading. Hang-ups and errors go to OnReadable as well, where recv reports them and the pipe
    // is ended.
    if (!p->finished() && (events & (POLLIN | POLLHUP | POLLERR))) {
      p->OnReadable();
      took = true;
    }
    // Runs on rounds without events too, as a sender that has gone quiet causes none.
    p->CheckTime(now);
  } catch (const std::exception &) {
    try {
      p->Finish("dropped: no memory for its messages");
    } catch (const std::exception &) {
      // Finished all the same, without its recording: it is erased and
      // its socket closed.
    }
  }
  return took;
}

int Acceptor::Run() {
  // 0 means no deadline. The clock is monotonic, so setting the system time neither shortens nor
  // stretches the limit.
  double deadline = options_.timeout_seconds > 0 ? NowSeconds() + options_.timeout_seconds : 0;
  while (!quit_ && !stop_signal) {
    if (deadline && NowSeconds() >= deadline) {
      trace_.Line("timeout");
      break;
    }
    std::vector<pollfd> fds;
    // poll skips a negative descriptor and reports no events for it. Keeping the entry during a
    // pause leaves the listener at index 0 and standard input, when watched, at index 1.
    fds.push_back({NowSeconds() >= accept_paused_until_ ? listener_ : -1, POLLIN, 0});
    bool watch_stdin = options_.read_stdin && stdin_open_;
    if (watch_stdin) fds.push_back({0, POLLIN, 0});
    size_t first_pipe = fds.size();
    // polled[i] belongs to fds[first_pipe + i]. AcceptOne may grow pipes_ during the round, but
    // the pipes themselves do not move, so these pointers stay good; a pipe just accepted is first
    // polled in the next round.
    std::vector<AcceptedPipe *> polled;
    for (auto &p : pipes_) {
      fds.push_back({p->fd(), (short)(POLLIN | (p->WantsToWrite() ? POLLOUT : 0)), 0});
      polled.push_back(p.get());
    }
    // The wait of at most 100 ms bounds how late the deadline, the client timeouts and the end of
    // an accept pause are noticed when no traffic comes. A signal may interrupt it with -1, and
    // then no revents are used.
    int ready = poll(fds.data(), fds.size(), 100);
    if (ready > 0 && (fds[0].revents & POLLIN)) AcceptOne();
    if (ready > 0 && watch_stdin && fds[1].revents) ReadStdin();
    bool took = false;
    double now = NowSeconds();
    for (size_t i = 0; i < polled.size(); i++) {
      took |= ServePipe(polled[i], ready > 0 ? fds[first_pipe + i].revents : 0, now);
    }
    // A finished pipe's recording is written: nothing of it is kept.
    for (size_t i = 0; i < pipes_.size();) {
      if (!pipes_[i]->finished()) {
        i++;
        continue;
      }
      // Counts pipes however they ended, dropped ones included; a refused connection never became
      // a pipe and is not counted.
      ended_++;
      pipes_.erase(pipes_.begin() + (long)i);
    }
    // A sender whose peer waits in poll pays for waking it on every frame.
    if (took && options_.batch_us > 0) usleep((useconds_t)options_.batch_us);
    if (options_.exit_after_pipes > 0 && ended_ >= options_.exit_after_pipes) break;
  }
  EndAll();
  trace_.Line("acceptor ends");
  return 0;
}

int main(int argc, char **argv) {
  AcceptorOptions options;
  int parsed = parse_options(argc, argv, &options);
  if (parsed == OPTIONS_HELP) {
    fputs(usage, stdout);
    return 0;
  }
  // Exit status 2 is for a faulty command line, whose message is already on stderr; failures to
  // open, listen or write the port file give 1.
  if (parsed != OPTIONS_OK) return 2;
  FILE *out = stdout;
  if (!options.trace_file.empty() && !(out = fopen(options.trace_file.c_str(), "w"))) {
    fprintf(stderr, "qon_acceptor: cannot write %s\n", options.trace_file.c_str());
    return 1;
  }
  Trace trace(out);
  // Writing to a pipe whose reader has gone, such as a trace sent to another program, then fails
  // with an error rather than killing the process.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGTERM, on_signal);
  signal(SIGINT, on_signal);

  int port = 0;
  int listener = listen_on(options, &port);
  if (listener < 0) {
    fprintf(stderr, "qon_acceptor: cannot listen on %s port %d\n", options.bind_address.c_str(),
            options.port);
    return 1;
  }
  trace.Line("listening on %s port %d", options.bind_address.c_str(), port);
  // Written only after listen has succeeded, so a program that waits for this file can connect as
  // soon as it appears.
  if (!options.port_file.empty() && !write_port_file(options.port_file, port)) {
    fprintf(stderr, "qon_acceptor: cannot write %s\n", options.port_file.c_str());
    return 1;
  }
  // The temporary Acceptor is gone by the end of this statement, before the listener and the trace
  // file it refers to are closed.
  int rc = Acceptor(options, trace, listener).Run();
  close(listener);
  if (out != stdout) fclose(out);
  return rc;
}
